// The group and point front: objects, accessors and the dispatch to the
// arithmetic method's slots.
#include <cstring>

#include "crypto/ec/ec_local.h"
#include "crypto/ec/ecp_fixed.h"

namespace {

// Creates, copies, compares and frees curve groups and points, and forwards arithmetic and
// coordinate calls to the function table that the group carries. A typical call checks that the
// table fills the needed slot and that its points fit the group, raises an error on a mismatch,
// and then goes through ec_call. A curve must be set before EC_GROUP_set_generator, which rejects
// a group whose field is empty and derives the cofactor and the Montgomery data for the order.
// Groups and points own the numbers and buffers they hold, while method tables are shared and
// never freed here.
constexpr const char* source_path = "crypto/ec/ec_lib";

// The default argument is evaluated where raise is called, so the recorded line is the caller's.
// It is passed on explicitly because the default of ec_raise would otherwise record a line inside
// this helper.
void raise(int func, int reason, int line = static_cast<int>(std::source_location::current().line())) {
  ec_raise(func, reason, source_path, line);
}

// The front's common test: the slot exists and every point fits the group.
template <class Slot, class... P>
bool slot_and_fit(const EC_GROUP* group, Slot slot, int func, const P*... points) {
  // The slot is tested before the points, so a method that lacks the operation is reported as such
  // whatever the points are. The func code identifies the entry, since the recorded line is this
  // helper's own.
  if (slot == nullptr) {
    raise(func, ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED);
    return false;
  }
  // The fold stops at the first point that does not fit: for EC_POINT_add it checks r, then a,
  // then b. The points are dereferenced here, so none of them may be null.
  if (!(ec_point_fits(group, points) && ...)) {
    raise(func, EC_R_INCOMPATIBLE_OBJECTS);
    return false;
  }
  return true;
}

}  // namespace

extern "C" {

// The memory is zeroed, so a field that is set neither here nor by group_init starts as null or 0:
// no generator, no seed, no curve name. The caller owns the result and releases it with
// EC_GROUP_free or EC_GROUP_clear_free.
EC_GROUP* EC_GROUP_new(const EC_METHOD* meth) {
  if (meth == nullptr) {
    raise(EC_F_EC_GROUP_NEW, EC_R_SLOT_FULL);
    return nullptr;
  }
  if (meth->group_init == nullptr) {
    raise(EC_F_EC_GROUP_NEW, ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED);
    return nullptr;
  }
  auto* group = static_cast<EC_GROUP*>(CRYPTO_zalloc(sizeof(EC_GROUP), source_path, __LINE__));
  if (group == nullptr) {
    raise(EC_F_EC_GROUP_NEW, ERR_R_MALLOC_FAILURE);
    return nullptr;
  }
  group->method = meth;
  // A method flagged EC_FLAGS_CUSTOM_CURVE gets no order or cofactor here, so both pointers stay
  // null unless group_init fills them. EC_GROUP_copy tests the same flag before it copies the two.
  if (!(meth->flags & EC_FLAGS_CUSTOM_CURVE)) {
    group->order = BN_new();
    group->cofactor = BN_new();
    // One allocation may have succeeded while the other failed. Both can be passed on because
    // BN_free ignores null.
    if (group->order == nullptr || group->cofactor == nullptr) {
      BN_free(group->order);
      BN_free(group->cofactor);
      CRYPTO_free(group, source_path, __LINE__);
      return nullptr;
    }
  }
  // Set before group_init runs, so a method's initialiser can still replace these defaults.
  group->asn1_flag = TOLVANE_EC_NAMED_CURVE;
  group->point_conversion_form = POINT_CONVERSION_UNCOMPRESSED;
  // A failed group_init is expected to have released what it allocated itself: only the
  // allocations made above are undone, and group_finish is not called.
  if (!ec_call(meth->group_init, group)) {
    BN_free(group->order);
    BN_free(group->cofactor);
    CRYPTO_free(group, source_path, __LINE__);
    return nullptr;
  }
  return group;
}

// Accepts null. The method's hook runs first, while the group is still whole, and the record goes
// last because the other calls read their pointers from it.
void EC_GROUP_free(EC_GROUP* group) {
  if (group == nullptr) return;
  if (group->method->group_finish != nullptr) ec_call(group->method->group_finish, group);
  ec_group_precomp_free(group);
  BN_MONT_CTX_free(group->order_mont);
  EC_POINT_free(group->generator);
  BN_free(group->order);
  BN_free(group->cofactor);
  CRYPTO_free(group->seed, source_path, __LINE__);
  CRYPTO_free(group, source_path, __LINE__);
}

void EC_GROUP_clear_free(EC_GROUP* group) {
  if (group == nullptr) return;
  // Only one of the two hooks runs. The plain one stands in when the method has no clearing hook,
  // so the method's own data is released either way.
  if (group->method->group_clear_finish != nullptr) {
    ec_call(group->method->group_clear_finish, group);
  } else if (group->method->group_finish != nullptr) {
    ec_call(group->method->group_finish, group);
  }
  ec_group_precomp_free(group);
  BN_MONT_CTX_free(group->order_mont);
  EC_POINT_clear_free(group->generator);
  BN_clear_free(group->order);
  BN_clear_free(group->cofactor);
  CRYPTO_clear_free(group->seed, group->seed_len, source_path, __LINE__);
  CRYPTO_clear_free(group, sizeof(*group), source_path, __LINE__);
}

// Both groups must use the same method record, which is why EC_GROUP_dup creates its target from
// src->method. A failure partway returns 0 with dest partly rewritten; EC_GROUP_dup then frees it.
int EC_GROUP_copy(EC_GROUP* dest, const EC_GROUP* src) {
  if (dest->method->group_copy == nullptr) {
    raise(EC_F_EC_GROUP_COPY, ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED);
    return 0;
  }
  if (dest->method != src->method) {
    raise(EC_F_EC_GROUP_COPY, EC_R_INCOMPATIBLE_OBJECTS);
    return 0;
  }
  // A self-copy has to end here, because the steps below free dest's table and seed before they
  // read those of src.
  if (dest == src) return 1;
  // Must precede the generator step: EC_POINT_new stamps the group's curve_name on a new point,
  // and EC_POINT_copy refuses two different nonzero names.
  dest->curve_name = src->curve_name;
  // The old table holds multiples of dest's previous generator, so it is dropped before src's kind
  // and table are taken over.
  ec_group_precomp_free(dest);
  dest->precomp_kind = src->precomp_kind;
  if (src->precomp_kind == EC_PRECOMP_KIND_WNAF) dest->precomp = ec_precomp_dup(src->precomp);

  // An existing context is reused and a missing one is made. When src has none, dest's must go
  // too, or ec_group_inverse_mod_order would compute with data for the old order.
  if (src->order_mont != nullptr) {
    if (dest->order_mont == nullptr && (dest->order_mont = BN_MONT_CTX_new()) == nullptr) return 0;
    if (BN_MONT_CTX_copy(dest->order_mont, src->order_mont) == nullptr) return 0;
  } else {
    BN_MONT_CTX_free(dest->order_mont);
    dest->order_mont = nullptr;
  }

  if (src->generator != nullptr) {
    if (dest->generator == nullptr && (dest->generator = EC_POINT_new(dest)) == nullptr) return 0;
    if (!EC_POINT_copy(dest->generator, src->generator)) return 0;
  } else {
    EC_POINT_clear_free(dest->generator);
    dest->generator = nullptr;
  }

  // Custom-curve groups may hold null in these two fields, so BN_copy is not tried on them.
  if (!(src->method->flags & EC_FLAGS_CUSTOM_CURVE)) {
    if (BN_copy(dest->order, src->order) == nullptr) return 0;
    if (BN_copy(dest->cofactor, src->cofactor) == nullptr) return 0;
  }
  dest->asn1_flag = src->asn1_flag;
  dest->from_explicit_params = src->from_explicit_params;
  dest->point_conversion_form = src->point_conversion_form;

  // The old seed is dropped and its length zeroed before the allocation, so a failure leaves null
  // with length 0 and not a dangling pointer.
  CRYPTO_free(dest->seed, source_path, __LINE__);
  dest->seed = nullptr;
  dest->seed_len = 0;
  if (src->seed != nullptr) {
    dest->seed = static_cast<unsigned char*>(CRYPTO_malloc(src->seed_len, source_path, __LINE__));
    if (dest->seed == nullptr) {
      raise(EC_F_EC_GROUP_COPY, ERR_R_MALLOC_FAILURE);
      return 0;
    }
    std::memcpy(dest->seed, src->seed, src->seed_len);
    dest->seed_len = src->seed_len;
  }
  // Fields such as field and a_is_minus3 are not copied above; they are left to the method's hook,
  // whose result becomes the result of the whole copy.
  return ec_call(dest->method->group_copy, dest, src);
}

EC_GROUP* EC_GROUP_dup(const EC_GROUP* src) {
  if (src == nullptr) return nullptr;
  EC_GROUP* group = EC_GROUP_new(src->method);
  if (group == nullptr) return nullptr;
  if (!EC_GROUP_copy(group, src)) {
    EC_GROUP_free(group);
    return nullptr;
  }
  return group;
}

const EC_METHOD* EC_GROUP_method_of(const EC_GROUP* group) { return group->method; }
int EC_METHOD_get_field_type(const EC_METHOD* meth) { return meth->field_type; }

// The arguments are all checked before the group is changed, and the order is copied, so the
// caller keeps its own numbers. A failure after the checks can leave the new generator or order in
// place without a cofactor or Montgomery data to match.
int EC_GROUP_set_generator(EC_GROUP* group, const EC_POINT* generator, const BIGNUM* order,
                           const BIGNUM* cofactor) {
  if (generator == nullptr) {
    raise(EC_F_EC_GROUP_SET_GENERATOR, ERR_R_PASSED_NULL_PARAMETER);
    return 0;
  }
  if (group->field == nullptr || BN_is_zero(group->field) || BN_is_negative(group->field)) {
    raise(EC_F_EC_GROUP_SET_GENERATOR, EC_R_INVALID_FIELD);
    return 0;
  }
  const int field_bits = BN_num_bits(group->field);
  // By Hasse's theorem a curve over q elements has at most q + 1 + 2*sqrt(q) points, so an order
  // can be only one bit longer than the field. For a 256-bit prime, 257 bits pass and 258 are
  // rejected.
  if (order == nullptr || BN_is_zero(order) || BN_is_negative(order) ||
      BN_num_bits(order) > field_bits + 1) {
    raise(EC_F_EC_GROUP_SET_GENERATOR, EC_R_INVALID_GROUP_ORDER);
    return 0;
  }
  // Null and zero are both accepted and mean that the cofactor is not known; only a negative value
  // is refused.
  if (cofactor != nullptr && BN_is_negative(cofactor)) {
    raise(EC_F_EC_GROUP_SET_GENERATOR, EC_R_UNKNOWN_COFACTOR);
    return 0;
  }
  if (group->generator == nullptr && (group->generator = EC_POINT_new(group)) == nullptr) return 0;
  if (!EC_POINT_copy(group->generator, generator)) return 0;
  if (BN_copy(group->order, order) == nullptr) return 0;

  // A nonzero cofactor from the caller is stored as given and is not compared with the value that
  // the formula below would yield.
  if (cofactor != nullptr && !BN_is_zero(cofactor)) {
    if (BN_copy(group->cofactor, cofactor) == nullptr) return 0;
  } else if (BN_num_bits(group->order) > (field_bits + 1) / 2 + 3) {
    // h = floor((q + 1 + n/2) / n), q the field size.
    BN_CTX* ctx = BN_CTX_new();
    // Example with the prime field q = 251 and n = 131: both have 8 bits, and 8 exceeds (8 + 1) /
    // 2 + 3 = 7, so the formula applies. n/2 is 65, 251 + 65 + 1 is 317, and 317 / 131 gives a
    // cofactor of 2.
    bool done = false;
    if (ctx != nullptr) {
      BN_CTX_start(ctx);
      BIGNUM* q = BN_CTX_get(ctx);
      if (q != nullptr) {
        // For a prime field, q is the modulus itself. Otherwise field holds a polynomial whose top
        // bit marks the degree: 164 bits mean degree 163, so setting bit 163 gives q = 2^163.
        const bool prime = group->method->field_type == NID_X9_62_prime_field;
        done = (prime ? BN_copy(q, group->field) != nullptr
                      : (BN_zero_ex(q), BN_set_bit(q, field_bits - 1) == 1)) &&
               BN_rshift1(group->cofactor, group->order) && BN_add(q, q, group->cofactor) &&
               BN_add(q, q, BN_value_one()) &&
               BN_div(group->cofactor, nullptr, q, group->order, ctx);
      }
      BN_CTX_end(ctx);
      BN_CTX_free(ctx);
    }
    // The cofactor also serves as scratch for n/2, so a chain that broke off may have left a
    // partial value there. Zero marks it as unknown again.
    if (!done) {
      BN_zero_ex(group->cofactor);
      return 0;
    }
  } else {
    // The order is too short beside the square root of the field to single out one multiple within
    // Hasse's bounds. For a 256-bit field that means up to 257 / 2 + 3 = 131 bits. The cofactor is
    // recorded as 0, unknown, and the setup goes on.
    BN_zero_ex(group->cofactor);
  }

  // The old context belongs to the previous order, so it must go before the early return for even
  // orders as well.
  BN_MONT_CTX_free(group->order_mont);
  group->order_mont = nullptr;
  // Montgomery reduction needs an odd modulus. An even order still counts as success, but
  // order_mont stays null and the general route of ec_group_inverse_mod_order is then closed.
  if (!BN_is_odd(group->order)) return 1;
  BN_CTX* ctx = BN_CTX_new();
  BN_MONT_CTX* mont = ctx == nullptr ? nullptr : BN_MONT_CTX_new();
  // On success the group takes ownership and mont is cleared, so the free below releases the
  // context only when its setup failed.
  if (mont != nullptr && BN_MONT_CTX_set(mont, group->order, ctx)) {
    group->order_mont = mont;
    mont = nullptr;
  }
  BN_MONT_CTX_free(mont);
  BN_CTX_free(ctx);
  return group->order_mont != nullptr;
}

// The get0 accessors and EC_GROUP_get_mont_data lend the group's own pointer. The caller must not
// free it, and it ends with the group; the Montgomery context is also replaced by each
// EC_GROUP_set_generator that passes its checks and copies.
const EC_POINT* EC_GROUP_get0_generator(const EC_GROUP* group) { return group->generator; }
BN_MONT_CTX* EC_GROUP_get_mont_data(const EC_GROUP* group) { return group->order_mont; }

// A zero order means that none has been set, so the result is 0 even though the zero has been
// copied out. The context parameter is unused.
int EC_GROUP_get_order(const EC_GROUP* group, BIGNUM* order, BN_CTX*) {
  if (group->order == nullptr || BN_copy(order, group->order) == nullptr) return 0;
  return !BN_is_zero(order);
}

// Asks the method instead of reading order, so a custom-curve group that keeps no order number can
// still answer.
int EC_GROUP_order_bits(const EC_GROUP* group) {
  return ec_call(group->method->group_order_bits, group);
}

const BIGNUM* EC_GROUP_get0_order(const EC_GROUP* group) { return group->order; }

// As with the order, a zero is copied out but reported as 0, because a zero cofactor stands for
// unknown.
int EC_GROUP_get_cofactor(const EC_GROUP* group, BIGNUM* cofactor, BN_CTX*) {
  if (group->cofactor == nullptr || BN_copy(cofactor, group->cofactor) == nullptr) return 0;
  return !BN_is_zero(group->cofactor);
}

const BIGNUM* EC_GROUP_get0_cofactor(const EC_GROUP* group) { return group->cofactor; }
void EC_GROUP_set_curve_name(EC_GROUP* group, int nid) { group->curve_name = nid; }
int EC_GROUP_get_curve_name(const EC_GROUP* group) { return group->curve_name; }
void EC_GROUP_set_asn1_flag(EC_GROUP* group, int flag) { group->asn1_flag = flag; }
int EC_GROUP_get_asn1_flag(const EC_GROUP* group) { return group->asn1_flag; }

void EC_GROUP_set_point_conversion_form(EC_GROUP* group, point_conversion_form_t form) {
  group->point_conversion_form = form;
}

point_conversion_form_t EC_GROUP_get_point_conversion_form(const EC_GROUP* group) {
  return group->point_conversion_form;
}

// Returns len when a seed is stored, 1 when a null or empty seed just clears the old one, and 0
// when the allocation fails. In that last case the old seed is already gone.
size_t EC_GROUP_set_seed(EC_GROUP* group, const unsigned char* seed, size_t len) {
  CRYPTO_free(group->seed, source_path, __LINE__);
  group->seed = nullptr;
  group->seed_len = 0;
  if (len == 0 || seed == nullptr) return 1;
  group->seed = static_cast<unsigned char*>(CRYPTO_malloc(len, source_path, __LINE__));
  if (group->seed == nullptr) {
    raise(EC_F_EC_GROUP_SET_SEED, ERR_R_MALLOC_FAILURE);
    return 0;
  }
  std::memcpy(group->seed, seed, len);
  group->seed_len = len;
  return len;
}

unsigned char* EC_GROUP_get0_seed(const EC_GROUP* group) { return group->seed; }
size_t EC_GROUP_get_seed_len(const EC_GROUP* group) { return group->seed_len; }

// What p, a and b mean is up to the method, so one entry serves both kinds of field. The _GFp and
// _GF2m names forward here without checking the field type.
int EC_GROUP_set_curve(EC_GROUP* group, const BIGNUM* p, const BIGNUM* a, const BIGNUM* b,
                       BN_CTX* ctx) {
  if (group->method->group_set_curve == nullptr) {
    raise(EC_F_EC_GROUP_SET_CURVE, ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED);
    return 0;
  }
  return ec_call(group->method->group_set_curve, group, p, a, b, ctx);
}

int EC_GROUP_get_curve(const EC_GROUP* group, BIGNUM* p, BIGNUM* a, BIGNUM* b, BN_CTX* ctx) {
  if (group->method->group_get_curve == nullptr) {
    raise(EC_F_EC_GROUP_GET_CURVE, ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED);
    return 0;
  }
  return ec_call(group->method->group_get_curve, group, p, a, b, ctx);
}

int EC_GROUP_set_curve_GFp(EC_GROUP* group, const BIGNUM* p, const BIGNUM* a, const BIGNUM* b,
                           BN_CTX* ctx) {
  return EC_GROUP_set_curve(group, p, a, b, ctx);
}

int EC_GROUP_get_curve_GFp(const EC_GROUP* group, BIGNUM* p, BIGNUM* a, BIGNUM* b, BN_CTX* ctx) {
  return EC_GROUP_get_curve(group, p, a, b, ctx);
}

int EC_GROUP_set_curve_GF2m(EC_GROUP* group, const BIGNUM* p, const BIGNUM* a, const BIGNUM* b,
                            BN_CTX* ctx) {
  return EC_GROUP_set_curve(group, p, a, b, ctx);
}

int EC_GROUP_get_curve_GF2m(const EC_GROUP* group, BIGNUM* p, BIGNUM* a, BIGNUM* b,
                            BN_CTX* ctx) {
  return EC_GROUP_get_curve(group, p, a, b, ctx);
}

int EC_GROUP_get_degree(const EC_GROUP* group) {
  if (group->method->group_get_degree == nullptr) {
    raise(EC_F_EC_GROUP_GET_DEGREE, ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED);
    return 0;
  }
  return ec_call(group->method->group_get_degree, group);
}

int EC_GROUP_check_discriminant(const EC_GROUP* group, BN_CTX* ctx) {
  if (group->method->group_check_discriminant == nullptr) {
    raise(EC_F_EC_GROUP_CHECK_DISCRIMINANT, ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED);
    return 0;
  }
  return ec_call(group->method->group_check_discriminant, group, ctx);
}

// Returns 0 for equal, 1 for different and -1 when no answer can be given, so a caller must not
// read a nonzero result as proof of a difference.
int EC_GROUP_cmp(const EC_GROUP* a, const EC_GROUP* b, BN_CTX* ctx) {
  if (a->method->field_type != b->method->field_type) return 1;
  // Names settle the matter only when both are set and differ: 5 against 7 ends here, while 5
  // against 0, or 5 against 5, goes on to the parameters.
  if (a->curve_name != 0 && b->curve_name != 0 && a->curve_name != b->curve_name) return 1;
  // For a custom curve in a, the same field type and names that do not conflict are enough to
  // count as equal.
  if (a->method->flags & EC_FLAGS_CUSTOM_CURVE) return 0;
  // Declared before the frame so that it is destroyed after it: BN_CTX_end has to run before the
  // context is freed.
  ec_scratch scratch(ctx);
  if (!scratch) return -1;
  ec_frame frame(scratch.get());
  BIGNUM* a1 = frame.get();
  BIGNUM* a2 = frame.get();
  BIGNUM* a3 = frame.get();
  BIGNUM* b1 = frame.get();
  BIGNUM* b2 = frame.get();
  BIGNUM* b3 = frame.get();
  // Once BN_CTX_get fails, later calls in that frame fail too, so testing the last number covers
  // all six.
  if (b3 == nullptr) return -1;
  // The parameters are fetched through the slots and not read from the records, because the two
  // groups can have different methods and a method may store its coefficients in an encoded form.
  if (!ec_call(a->method->group_get_curve, a, a1, a2, a3, scratch.get()) ||
      !ec_call(b->method->group_get_curve, b, b1, b2, b3, scratch.get()) || BN_cmp(a1, b1) != 0 ||
      BN_cmp(a2, b2) != 0 || BN_cmp(a3, b3) != 0) {
    return 1;
  }
  // Without both generators there is nothing to compare them by.
  if (a->generator == nullptr || b->generator == nullptr) {
    raise(0, EC_R_UNDEFINED_GENERATOR);
    return -1;
  }
  if (EC_POINT_cmp(a, a->generator, b->generator, scratch.get()) != 0) return 1;
  if (a->order == nullptr || b->order == nullptr) return -1;
  if (BN_cmp(a->order, b->order) != 0 || BN_cmp(a->cofactor, b->cofactor) != 0) return 1;
  return 0;
}

// The point remembers the group's method and curve name but not the group itself. Later calls
// match those two against whatever group they are given.
EC_POINT* EC_POINT_new(const EC_GROUP* group) {
  if (group == nullptr) {
    raise(EC_F_EC_POINT_NEW, ERR_R_PASSED_NULL_PARAMETER);
    return nullptr;
  }
  if (group->method->point_init == nullptr) {
    raise(EC_F_EC_POINT_NEW, ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED);
    return nullptr;
  }
  auto* point = static_cast<EC_POINT*>(CRYPTO_zalloc(sizeof(EC_POINT), source_path, __LINE__));
  if (point == nullptr) {
    raise(EC_F_EC_POINT_NEW, ERR_R_MALLOC_FAILURE);
    return nullptr;
  }
  point->method = group->method;
  point->curve_name = group->curve_name;
  // As in EC_GROUP_new, a failing initialiser has to clean up its own allocations; only the record
  // is freed here.
  if (!ec_call(group->method->point_init, point)) {
    CRYPTO_free(point, source_path, __LINE__);
    return nullptr;
  }
  return point;
}

void EC_POINT_free(EC_POINT* point) {
  if (point == nullptr) return;
  if (point->method->point_finish != nullptr) ec_call(point->method->point_finish, point);
  CRYPTO_free(point, source_path, __LINE__);
}

void EC_POINT_clear_free(EC_POINT* point) {
  if (point == nullptr) return;
  if (point->method->point_clear_finish != nullptr) {
    ec_call(point->method->point_clear_finish, point);
  } else if (point->method->point_finish != nullptr) {
    ec_call(point->method->point_finish, point);
  }
  CRYPTO_clear_free(point, sizeof(*point), source_path, __LINE__);
}

int EC_POINT_copy(EC_POINT* dest, const EC_POINT* src) {
  if (dest->method->point_copy == nullptr) {
    raise(EC_F_EC_POINT_COPY, ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED);
    return 0;
  }
  // The same rule as ec_point_fits, applied to two points: a name of 0 goes with any other. dest's
  // curve_name is not updated at this level.
  if (dest->method != src->method ||
      (dest->curve_name != src->curve_name && dest->curve_name != 0 && src->curve_name != 0)) {
    raise(EC_F_EC_POINT_COPY, EC_R_INCOMPATIBLE_OBJECTS);
    return 0;
  }
  if (dest == src) return 1;
  return ec_call(dest->method->point_copy, dest, src);
}

// The new point takes its method from group, so src must fit that group's method and name. If not,
// the copy fails and the new point is released. A null src gives null without an error being
// raised.
EC_POINT* EC_POINT_dup(const EC_POINT* src, const EC_GROUP* group) {
  if (src == nullptr) return nullptr;
  EC_POINT* point = EC_POINT_new(group);
  if (point != nullptr && !EC_POINT_copy(point, src)) {
    EC_POINT_free(point);
    return nullptr;
  }
  return point;
}

const EC_METHOD* EC_POINT_method_of(const EC_POINT* point) { return point->method; }

int EC_POINT_set_to_infinity(const EC_GROUP* group, EC_POINT* point) {
  if (group->method->point_set_to_infinity == nullptr) {
    raise(EC_F_EC_POINT_SET_TO_INFINITY, ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED);
    return 0;
  }
  // Only the method has to match; a different curve_name is accepted here, unlike in the calls
  // that go through slot_and_fit.
  if (group->method != point->method) {
    raise(EC_F_EC_POINT_SET_TO_INFINITY, EC_R_INCOMPATIBLE_OBJECTS);
    return 0;
  }
  return ec_call(group->method->point_set_to_infinity, group, point);
}

// No curve test follows in this setter, unlike in the affine one. A caller that needs it calls
// EC_POINT_is_on_curve.
int EC_POINT_set_Jprojective_coordinates_GFp(const EC_GROUP* group, EC_POINT* point,
                                             const BIGNUM* x, const BIGNUM* y, const BIGNUM* z,
                                             BN_CTX* ctx) {
  auto slot = group->method->point_set_Jprojective_coordinates_GFp;
  if (!slot_and_fit(group, slot, EC_F_EC_POINT_SET_JPROJECTIVE_COORDINATES_GFP, point)) return 0;
  return ec_call(slot, group, point, x, y, z, ctx);
}

int EC_POINT_get_Jprojective_coordinates_GFp(const EC_GROUP* group, const EC_POINT* point,
                                             BIGNUM* x, BIGNUM* y, BIGNUM* z, BN_CTX* ctx) {
  auto slot = group->method->point_get_Jprojective_coordinates_GFp;
  if (!slot_and_fit(group, slot, EC_F_EC_POINT_GET_JPROJECTIVE_COORDINATES_GFP, point)) return 0;
  return ec_call(slot, group, point, x, y, z, ctx);
}

int EC_POINT_set_affine_coordinates(const EC_GROUP* group, EC_POINT* point, const BIGNUM* x,
                                    const BIGNUM* y, BN_CTX* ctx) {
  auto slot = group->method->point_set_affine_coordinates;
  if (!slot_and_fit(group, slot, EC_F_EC_POINT_SET_AFFINE_COORDINATES, point)) return 0;
  if (!ec_call(slot, group, point, x, y, ctx)) return 0;
  // The group formulas hold only for points on the curve. Testing for <= 0 refuses both a plain no
  // and a negative error result. The point already holds the rejected coordinates by then, so it
  // must not be used after a failure.
  if (EC_POINT_is_on_curve(group, point, ctx) <= 0) {
    raise(EC_F_EC_POINT_SET_AFFINE_COORDINATES, EC_R_POINT_IS_NOT_ON_CURVE);
    return 0;
  }
  return 1;
}

int EC_POINT_get_affine_coordinates(const EC_GROUP* group, const EC_POINT* point, BIGNUM* x,
                                    BIGNUM* y, BN_CTX* ctx) {
  auto slot = group->method->point_get_affine_coordinates;
  if (!slot_and_fit(group, slot, EC_F_EC_POINT_GET_AFFINE_COORDINATES, point)) return 0;
  // The point at infinity has no affine x and y, so it is refused before the method is asked.
  if (EC_POINT_is_at_infinity(group, point)) {
    raise(EC_F_EC_POINT_GET_AFFINE_COORDINATES, EC_R_POINT_AT_INFINITY);
    return 0;
  }
  return ec_call(slot, group, point, x, y, ctx);
}

int EC_POINT_set_affine_coordinates_GFp(const EC_GROUP* group, EC_POINT* point, const BIGNUM* x,
                                        const BIGNUM* y, BN_CTX* ctx) {
  return EC_POINT_set_affine_coordinates(group, point, x, y, ctx);
}

int EC_POINT_get_affine_coordinates_GFp(const EC_GROUP* group, const EC_POINT* point, BIGNUM* x,
                                        BIGNUM* y, BN_CTX* ctx) {
  return EC_POINT_get_affine_coordinates(group, point, x, y, ctx);
}

int EC_POINT_set_affine_coordinates_GF2m(const EC_GROUP* group, EC_POINT* point,
                                         const BIGNUM* x, const BIGNUM* y, BN_CTX* ctx) {
  return EC_POINT_set_affine_coordinates(group, point, x, y, ctx);
}

int EC_POINT_get_affine_coordinates_GF2m(const EC_GROUP* group, const EC_POINT* point,
                                         BIGNUM* x, BIGNUM* y, BN_CTX* ctx) {
  return EC_POINT_get_affine_coordinates(group, point, x, y, ctx);
}

int EC_POINT_add(const EC_GROUP* group, EC_POINT* r, const EC_POINT* a, const EC_POINT* b,
                 BN_CTX* ctx) {
  if (!slot_and_fit(group, group->method->add, EC_F_EC_POINT_ADD, r, a, b)) return 0;
  return ec_call(group->method->add, group, r, a, b, ctx);
}

int EC_POINT_dbl(const EC_GROUP* group, EC_POINT* r, const EC_POINT* a, BN_CTX* ctx) {
  if (!slot_and_fit(group, group->method->dbl, EC_F_EC_POINT_DBL, r, a)) return 0;
  return ec_call(group->method->dbl, group, r, a, ctx);
}

int EC_POINT_invert(const EC_GROUP* group, EC_POINT* a, BN_CTX* ctx) {
  if (!slot_and_fit(group, group->method->invert, EC_F_EC_POINT_INVERT, a)) return 0;
  return ec_call(group->method->invert, group, a, ctx);
}

// A result of 0 means either an ordinary point or a failed check; only the raised error tells the
// two apart.
int EC_POINT_is_at_infinity(const EC_GROUP* group, const EC_POINT* point) {
  auto slot = group->method->is_at_infinity;
  if (!slot_and_fit(group, slot, EC_F_EC_POINT_IS_AT_INFINITY, point)) return 0;
  return ec_call(slot, group, point);
}

int EC_POINT_is_on_curve(const EC_GROUP* group, const EC_POINT* point, BN_CTX* ctx) {
  auto slot = group->method->is_on_curve;
  if (!slot_and_fit(group, slot, EC_F_EC_POINT_IS_ON_CURVE, point)) return 0;
  return ec_call(slot, group, point, ctx);
}

// A misfit has to give -1 and not 0, because 0 means that the points are equal.
int EC_POINT_cmp(const EC_GROUP* group, const EC_POINT* a, const EC_POINT* b, BN_CTX* ctx) {
  if (!slot_and_fit(group, group->method->point_cmp, EC_F_EC_POINT_CMP, a, b)) return -1;
  return ec_call(group->method->point_cmp, group, a, b, ctx);
}

int EC_POINT_make_affine(const EC_GROUP* group, EC_POINT* point, BN_CTX* ctx) {
  auto slot = group->method->make_affine;
  if (!slot_and_fit(group, slot, EC_F_EC_POINT_MAKE_AFFINE, point)) return 0;
  return ec_call(slot, group, point, ctx);
}

int EC_POINTs_make_affine(const EC_GROUP* group, size_t num, EC_POINT* points[], BN_CTX* ctx) {
  auto slot = group->method->points_make_affine;
  if (slot == nullptr) {
    raise(EC_F_EC_POINTS_MAKE_AFFINE, ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED);
    return 0;
  }
  // The whole array is checked before the method runs, so a misfit in the last entry leaves the
  // earlier points unchanged. With num 0 the slot is still called.
  for (size_t i = 0; i < num; ++i) {
    if (!ec_point_fits(group, points[i])) {
      raise(EC_F_EC_POINTS_MAKE_AFFINE, EC_R_INCOMPATIBLE_OBJECTS);
      return 0;
    }
  }
  return ec_call(slot, group, num, points, ctx);
}

}  // extern "C"

// Has the signature of the group_order_bits slot, for methods whose groups keep their order in the
// order field.
int ec_group_simple_order_bits(const EC_GROUP* group) {
  return group->order == nullptr ? 0 : BN_num_bits(group->order);
}

// Tries the method's own hook, then the fixed-width kernel, then exponentiation. The first one
// that applies decides the result; its failure does not fall through to the next.
int ec_group_inverse_mod_order(const EC_GROUP* group, BIGNUM* r, const BIGNUM* x, BN_CTX* ctx) {
  if (group->method->field_inverse_mod_ord != nullptr) {
    return ec_call(group->method->field_inverse_mod_ord, group, r, x, ctx);
  }
  // The built-in curves' orders have a fixed-width kernel (Montgomery
  // method groups only; every other group leaves fixed_prime unset).
  if (ec_fixed_order_takes(group->fixed_prime, x, group->order_mont)) {
    return ec_fixed_order_inv(group->fixed_prime, r, x, group->order_mont);
  }
  if (group->order_mont == nullptr) return 0;
  // The true asks for a context in secure memory when the caller gave none, since x can be a
  // secret such as a signing nonce.
  ec_scratch scratch(ctx, true);
  if (!scratch) return 0;
  ec_frame frame(scratch.get());
  // The exponent rule holds only for a prime n. With n = 7 and x = 3, e becomes 5 and 3^5 = 243
  // leaves 5; as a check, 3 * 5 = 15 leaves 1.
  BIGNUM* e = frame.get();
  // Fermat: x^(n-2) mod n.
  return e != nullptr && BN_set_word(e, 2) && BN_sub(e, group->order, e) &&
         BN_mod_exp_mont(r, x, e, group->order, scratch.get(), group->order_mont);
}
