// The prime-field method with Montgomery representation: a, b and every
// coordinate are held as v·R mod p; the method of every prime curve the
// library builds.
#include "crypto/ec/ecp_fixed.h"
#include "crypto/ec/ecp_simple_record.h"

namespace {

// Field arithmetic for curve groups whose values are held as v·R mod p, built by overriding slots
// of the simple prime-field record. Setting a curve stores three things in the group: the
// Montgomery context of p, the encoded one and a tag for the fixed-width arithmetic. The field
// operations read these and fail when the context or the cached one is absent, so a curve must be
// set first. Products and inversions use the fixed-width routines when these take the operands,
// and general Montgomery arithmetic otherwise. The group keeps the stored data until it is
// finished, copied over or given a new curve.
constexpr const char* source_path = "crypto/ec/ecp_mont";

int ec_GFp_mont_group_init(EC_GROUP* group);
void ec_GFp_mont_group_finish(EC_GROUP* group);
void ec_GFp_mont_group_clear_finish(EC_GROUP* group);
int ec_GFp_mont_group_copy(EC_GROUP* dest, const EC_GROUP* src);
int ec_GFp_mont_group_set_curve(EC_GROUP* group, const BIGNUM* p, const BIGNUM* a,
                                const BIGNUM* b, BN_CTX* ctx);
int ec_GFp_mont_field_mul(const EC_GROUP* group, BIGNUM* r, const BIGNUM* a, const BIGNUM* b,
                          BN_CTX* ctx);
int ec_GFp_mont_field_sqr(const EC_GROUP* group, BIGNUM* r, const BIGNUM* a, BN_CTX* ctx);
int ec_GFp_mont_field_inv(const EC_GROUP* group, BIGNUM* r, const BIGNUM* a, BN_CTX* ctx);
int ec_GFp_mont_field_encode(const EC_GROUP* group, BIGNUM* r, const BIGNUM* a, BN_CTX* ctx);
int ec_GFp_mont_field_decode(const EC_GROUP* group, BIGNUM* r, const BIGNUM* a, BN_CTX* ctx);
int ec_GFp_mont_field_set_to_one(const EC_GROUP* group, BIGNUM* r, BN_CTX* ctx);

// Starts from the simple record and replaces the slots that depend on the representation or on the
// extra group data, so the remaining slots stay shared. It is evaluated at compile time, which is
// why the functions are declared ahead of it.
constexpr EC_METHOD mont_method = [] {
  EC_METHOD m = ec_GFp_simple_record;
  m.group_init = ec_GFp_mont_group_init;
  m.group_finish = ec_GFp_mont_group_finish;
  m.group_clear_finish = ec_GFp_mont_group_clear_finish;
  m.group_copy = ec_GFp_mont_group_copy;
  m.group_set_curve = ec_GFp_mont_group_set_curve;
  m.field_mul = ec_GFp_mont_field_mul;
  m.field_sqr = ec_GFp_mont_field_sqr;
  m.field_inv = ec_GFp_mont_field_inv;
  m.field_encode = ec_GFp_mont_field_encode;
  m.field_decode = ec_GFp_mont_field_decode;
  m.field_set_to_one = ec_GFp_mont_field_set_to_one;
  return m;
}();

// Borrowed pointer: the group keeps ownership. Null means that no curve has been set, and the
// field operations test for that.
BN_MONT_CTX* field_mont(const EC_GROUP* group) {
  return static_cast<BN_MONT_CTX*>(group->method_data1);
}

// R mod p, which is 1 in this representation. With p = 7 and R = 16 it would be 2.
BIGNUM* field_one(const EC_GROUP* group) { return static_cast<BIGNUM*>(group->method_data2); }

// Releases what the group owns and resets the tag with it, so that no later call uses stale data.
// The pointers are nulled because the same group can pass through here again, for example when
// set_curve is followed by finish. The wipe choice affects only the cached one.
void drop_method_data(EC_GROUP* group, bool wipe) {
  BN_MONT_CTX_free(field_mont(group));
  wipe ? BN_clear_free(field_one(group)) : BN_free(field_one(group));
  group->method_data1 = nullptr;
  group->method_data2 = nullptr;
  group->fixed_prime = EC_FIXED_NONE;
}

// The pointers are cleared whatever the simple initialiser returned, because drop_method_data
// later frees what they hold.
int ec_GFp_mont_group_init(EC_GROUP* group) {
  const int ok = ec_GFp_simple_group_init(group);
  group->method_data1 = nullptr;
  group->method_data2 = nullptr;
  group->fixed_prime = EC_FIXED_NONE;
  return ok;
}

// The method data goes first, while the group's own fields are still intact.
void ec_GFp_mont_group_finish(EC_GROUP* group) {
  drop_method_data(group, false);
  ec_GFp_simple_group_finish(group);
}

void ec_GFp_mont_group_clear_finish(EC_GROUP* group) {
  drop_method_data(group, true);
  ec_GFp_simple_group_clear_finish(group);
}

// Makes a deep copy, so that each group can free its own context. dest must already be
// initialised, because its old data is freed before anything is copied. A source without a curve
// is valid and leaves both pointers null.
int ec_GFp_mont_group_copy(EC_GROUP* dest, const EC_GROUP* src) {
  drop_method_data(dest, true);
  if (!ec_GFp_simple_group_copy(dest, src)) return 0;
  if (field_mont(src) != nullptr) {
    BN_MONT_CTX* mont = BN_MONT_CTX_new();
    if (mont == nullptr) return 0;
    if (BN_MONT_CTX_copy(mont, field_mont(src)) == nullptr) {
      BN_MONT_CTX_free(mont);
      return 0;
    }
    dest->method_data1 = mont;
  }
  // Carries the choice of fixed-width arithmetic over to the copy, since the drop above has reset
  // it.
  dest->fixed_prime = src->fixed_prime;
  if (field_one(src) != nullptr) {
    dest->method_data2 = BN_dup(field_one(src));
    if (dest->method_data2 == nullptr) {
      // Undoes the context copied just before, so that the copy never holds a context without its
      // one.
      BN_MONT_CTX_free(field_mont(dest));
      dest->method_data1 = nullptr;
      return 0;
    }
  }
  return 1;
}

// Builds the context and the encoded one in locals first. Until both exist the group holds
// neither, and an early return leaves it in the same state as a group with no curve.
int ec_GFp_mont_group_set_curve(EC_GROUP* group, const BIGNUM* p, const BIGNUM* a,
                                const BIGNUM* b, BN_CTX* ctx) {
  drop_method_data(group, false);
  ec_scratch scratch(ctx);
  if (!scratch) return 0;
  ctx = scratch.get();
  BN_MONT_CTX* mont = BN_MONT_CTX_new();
  if (mont == nullptr) return 0;
  if (!BN_MONT_CTX_set(mont, p, ctx)) {
    ec_raise(EC_F_EC_GFP_MONT_GROUP_SET_CURVE, ERR_R_BN_LIB, source_path);
    BN_MONT_CTX_free(mont);
    return 0;
  }
  BIGNUM* one = BN_new();
  // Encoding 1 once here spares set_to_one a conversion on each call.
  if (one == nullptr || !BN_to_montgomery(one, BN_value_one(), mont, ctx)) {
    BN_free(one);
    BN_MONT_CTX_free(mont);
    return 0;
  }
  // The data must be in the group before the simple set_curve runs: a field slot called from there
  // would otherwise find no context and fail as not initialised. From here the group owns both
  // objects, so a failure is cleaned up through drop_method_data.
  group->method_data1 = mont;
  group->method_data2 = one;
  group->fixed_prime = ec_fixed_prime_of(&mont->N);
  const int ok = ec_GFp_simple_group_set_curve(group, p, a, b, ctx);
  if (!ok) drop_method_data(group, false);
  return ok;
}

// Computes a·b/R mod p, so (x·R)·(y·R)/R = x·y·R stays encoded. With p = 7 and R = 16, 3 and 5 are
// held as 6 and 3, and their product comes out as 2, the encoding of 15 mod 7 = 1. If just one
// operand is encoded, the result is plain.
int ec_GFp_mont_field_mul(const EC_GROUP* group, BIGNUM* r, const BIGNUM* a, const BIGNUM* b,
                          BN_CTX* ctx) {
  if (field_mont(group) == nullptr) {
    ec_raise(EC_F_EC_GFP_MONT_FIELD_MUL, EC_R_NOT_INITIALIZED, source_path);
    return 0;
  }
  // Both operands must suit the fixed-width routine; one that does not sends the whole product to
  // the general path. The two paths must agree on R, because their results are mixed freely.
  if (ec_fixed_bn_takes(group->fixed_prime, a) && ec_fixed_bn_takes(group->fixed_prime, b)) {
    return ec_fixed_bn_mul(group->fixed_prime, r, a, b);
  }
  ec_scratch scratch(ctx);
  return scratch && BN_mod_mul_montgomery(r, a, b, field_mont(group), scratch.get());
}

int ec_GFp_mont_field_sqr(const EC_GROUP* group, BIGNUM* r, const BIGNUM* a, BN_CTX* ctx) {
  if (field_mont(group) == nullptr) {
    ec_raise(EC_F_EC_GFP_MONT_FIELD_SQR, EC_R_NOT_INITIALIZED, source_path);
    return 0;
  }
  if (ec_fixed_bn_takes(group->fixed_prime, a)) return ec_fixed_bn_mul(group->fixed_prime, r, a, a);
  ec_scratch scratch(ctx);
  return scratch && BN_mod_mul_montgomery(r, a, a, field_mont(group), scratch.get());
}

// x^(p-2): the exponent is public, so every x takes the same steps.
int ec_GFp_mont_field_inv(const EC_GROUP* group, BIGNUM* r, const BIGNUM* a, BN_CTX* ctx) {
  if (field_mont(group) == nullptr) return 0;
  if (ec_fixed_bn_takes(group->fixed_prime, a)) {
    // RR is R^2 mod p, the constant that brings a value into Montgomery form.
    if (!ec_fixed_bn_inv(group->fixed_prime, r, a, &field_mont(group)->RR)) return 0;
  } else {
    ec_scratch scratch(ctx, true);
    if (!scratch) return 0;
    ctx = scratch.get();
    ec_frame frame(ctx);
    BIGNUM* e = frame.get();
    // By Fermat, a^(p-2) is 1/a for a prime p: with p = 7, 3^5 = 243 leaves 5, and 3·5 = 15 leaves
    // 1. BN_mod_exp_mont takes and returns plain residues, so a caller passing v·R gets 1/(v·R)
    // and must correct for the factors of R itself.
    if (e == nullptr || !BN_set_word(e, 2) || !BN_sub(e, group->field, e) ||
        !BN_mod_exp_mont(r, a, e, group->field, ctx, field_mont(group))) {
      return 0;
    }
  }
  // Zero to the power p-2 is zero, and no nonzero residue gives zero, so testing the result
  // catches a non-invertible input.
  if (BN_is_zero(r)) {
    ec_raise(EC_F_EC_GFP_MONT_FIELD_INV, EC_R_CANNOT_INVERT, source_path);
    return 0;
  }
  return 1;
}

// Multiplies by R, so encoding a value twice leaves a factor R^2.
int ec_GFp_mont_field_encode(const EC_GROUP* group, BIGNUM* r, const BIGNUM* a, BN_CTX* ctx) {
  if (field_mont(group) == nullptr) {
    ec_raise(EC_F_EC_GFP_MONT_FIELD_ENCODE, EC_R_NOT_INITIALIZED, source_path);
    return 0;
  }
  ec_scratch scratch(ctx);
  return scratch && BN_to_montgomery(r, a, field_mont(group), scratch.get());
}

// Divides by R, the reverse of encode.
int ec_GFp_mont_field_decode(const EC_GROUP* group, BIGNUM* r, const BIGNUM* a, BN_CTX* ctx) {
  if (field_mont(group) == nullptr) {
    ec_raise(EC_F_EC_GFP_MONT_FIELD_DECODE, EC_R_NOT_INITIALIZED, source_path);
    return 0;
  }
  ec_scratch scratch(ctx);
  return scratch && BN_from_montgomery(r, a, field_mont(group), scratch.get());
}

// Copies the cached value, so it needs no scratch context and works with a null one.
int ec_GFp_mont_field_set_to_one(const EC_GROUP* group, BIGNUM* r, BN_CTX*) {
  if (field_one(group) == nullptr) {
    ec_raise(EC_F_EC_GFP_MONT_FIELD_SET_TO_ONE, EC_R_NOT_INITIALIZED, source_path);
    return 0;
  }
  return BN_copy(r, field_one(group)) != nullptr;
}

}  // namespace

// The ladder recognises this method by comparing a group's field_mul slot with the one in this
// record, so changing that slot also changes the path the ladder takes.
extern "C" const EC_METHOD* EC_GFp_mont_method(void) { return &mont_method; }
