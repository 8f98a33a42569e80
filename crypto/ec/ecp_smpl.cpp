// The plain prime-field method: its record, and the group and field slots
// that the Montgomery and NIST records share.
#include "crypto/ec/ecp_simple_record.h"

namespace {

constexpr const char* source_path = "crypto/ec/ecp_smpl";


}  // namespace

extern "C" const EC_METHOD* EC_GFp_simple_method(void) { return &ec_GFp_simple_record; }

// Allocates the three numbers that the later slots fill in place; the field, a and b hold no curve
// until set_curve runs.
int ec_GFp_simple_group_init(EC_GROUP* group) {
  group->field = BN_new();
  group->a = BN_new();
  group->b = BN_new();
  // One test covers all three allocations: BN_free ignores null, so whichever of them succeeded is
  // released and the rest are skipped.
  if (group->field == nullptr || group->a == nullptr || group->b == nullptr) {
    BN_free(group->field);
    BN_free(group->a);
    BN_free(group->b);
    return 0;
  }
  group->a_is_minus3 = 0;
  return 1;
}

void ec_GFp_simple_group_finish(EC_GROUP* group) {
  BN_free(group->field);
  BN_free(group->a);
  BN_free(group->b);
}

void ec_GFp_simple_group_clear_finish(EC_GROUP* group) {
  BN_clear_free(group->field);
  BN_clear_free(group->a);
  BN_clear_free(group->b);
}

// Copies into numbers that dest already owns, so dest must have been through group_init. a and b
// are copied as stored, encoded or not, which fits only when both groups use the same encoding.
int ec_GFp_simple_group_copy(EC_GROUP* dest, const EC_GROUP* src) {
  if (BN_copy(dest->field, src->field) == nullptr || BN_copy(dest->a, src->a) == nullptr ||
      BN_copy(dest->b, src->b) == nullptr) {
    return 0;
  }
  dest->a_is_minus3 = src->a_is_minus3;
  return 1;
}

int ec_GFp_simple_group_set_curve(EC_GROUP* group, const BIGNUM* p, const BIGNUM* a,
                                  const BIGNUM* b, BN_CTX* ctx) {
  // Two bits or fewer rules out 0 to 3, so 5 is the smallest p accepted. The discriminant test
  // counts on this, since 2 and 3 would make its factors 4 and 27 vanish.
  if (BN_num_bits(p) <= 2 || !BN_is_odd(p)) {
    ec_raise(EC_F_EC_GFP_SIMPLE_GROUP_SET_CURVE, EC_R_INVALID_FIELD, source_path);
    return 0;
  }
  ec_scratch scratch(ctx);
  if (!scratch) return 0;
  ctx = scratch.get();
  ec_frame frame(ctx);
  BIGNUM* t = frame.get();
  if (t == nullptr || BN_copy(group->field, p) == nullptr) return 0;
  // BN_num_bits ignores the sign, so a negative p gets this far; the field is stored as its
  // magnitude.
  BN_set_negative(group->field, 0);
  if (!BN_nnmod(t, a, p, ctx)) return 0;
  const EC_METHOD* m = group->method;
  // The group keeps a in the method's encoded form when there is an encoder. t itself stays a
  // plain residue, because the minus-three test below needs the unencoded value.
  if (m->field_encode != nullptr ? !ec_call(m->field_encode, group, group->a, t, ctx)
                                 : BN_copy(group->a, t) == nullptr) {
    return 0;
  }
  if (!BN_nnmod(group->b, b, p, ctx)) return 0;
  if (m->field_encode != nullptr && !ec_call(m->field_encode, group, group->b, group->b, ctx)) {
    return 0;
  }
  if (!BN_add_word(t, 3)) return 0;
  // t is reduced, so t + 3 equals p exactly when a is -3 mod p. With p = 23, a = -3 reduces to 20,
  // and 20 + 3 = 23 sets the flag.
  group->a_is_minus3 = BN_cmp(t, group->field) == 0;
  return 1;
}

// Any output may be null and is then skipped. p is stored plainly and needs no decoding, so a call
// that wants only p returns before any scratch context is set up.
int ec_GFp_simple_group_get_curve(const EC_GROUP* group, BIGNUM* p, BIGNUM* a, BIGNUM* b,
                                  BN_CTX* ctx) {
  if (p != nullptr && BN_copy(p, group->field) == nullptr) return 0;
  if (a == nullptr && b == nullptr) return 1;
  const EC_METHOD* m = group->method;
  if (m->field_decode != nullptr) {
    ec_scratch scratch(ctx);
    if (!scratch) return 0;
    if (a != nullptr && !ec_call(m->field_decode, group, a, group->a, scratch.get())) return 0;
    if (b != nullptr && !ec_call(m->field_decode, group, b, group->b, scratch.get())) return 0;
    return 1;
  }
  if (a != nullptr && BN_copy(a, group->a) == nullptr) return 0;
  if (b != nullptr && BN_copy(b, group->b) == nullptr) return 0;
  return 1;
}

int ec_GFp_simple_group_get_degree(const EC_GROUP* group) { return BN_num_bits(group->field); }

// Returns 1 when the curve is non-singular. A result of 0 means either a zero discriminant or a
// failed computation.
int ec_GFp_simple_group_check_discriminant(const EC_GROUP* group, BN_CTX* ctx) {
  ec_scratch scratch(ctx);
  if (!scratch) {
    ec_raise(EC_F_EC_GFP_SIMPLE_GROUP_CHECK_DISCRIMINANT, ERR_R_MALLOC_FAILURE, source_path);
    return 0;
  }
  ctx = scratch.get();
  ec_frame frame(ctx);
  BIGNUM* a = frame.get();
  BIGNUM* b = frame.get();
  BIGNUM* t1 = frame.get();
  BIGNUM* t2 = frame.get();
  // Testing only the last number relies on a failed get making the following ones fail too.
  if (t2 == nullptr) return 0;
  const EC_METHOD* m = group->method;
  const BIGNUM* p = group->field;
  if (m->field_decode != nullptr) {
    if (!ec_call(m->field_decode, group, a, group->a, ctx) ||
        !ec_call(m->field_decode, group, b, group->b, ctx)) {
      return 0;
    }
  } else if (BN_copy(a, group->a) == nullptr || BN_copy(b, group->b) == nullptr) {
    return 0;
  }
  // With a = 0 only 27b^2 remains, which is nonzero exactly when b is, as p is a prime above 3.
  // Likewise b = 0 leaves 4a^3, nonzero because a is.
  if (BN_is_zero(a)) return !BN_is_zero(b);
  if (BN_is_zero(b)) return 1;
  // 4a^3 + 27b^2 mod p
  if (!BN_mod_sqr(t1, a, p, ctx) || !BN_mod_mul(t2, t1, a, p, ctx) || !BN_lshift(t1, t2, 2) ||
      !BN_mod_sqr(t2, b, p, ctx) || !BN_mul_word(t2, 27) || !BN_mod_add(a, t1, t2, p, ctx)) {
    return 0;
  }
  // a now holds the reduced sum. For p = 23, a = 20, b = 2, the terms are 4·(-27) and 27·4, which
  // cancel, so the curve is refused; a = b = 1 gives 31 mod 23 = 8 and passes.
  return !BN_is_zero(a);
}

int ec_GFp_simple_field_mul(const EC_GROUP* group, BIGNUM* r, const BIGNUM* a, const BIGNUM* b,
                            BN_CTX* ctx) {
  ec_scratch scratch(ctx);
  return scratch && BN_mod_mul(r, a, b, group->field, scratch.get());
}

int ec_GFp_simple_field_sqr(const EC_GROUP* group, BIGNUM* r, const BIGNUM* a, BN_CTX* ctx) {
  ec_scratch scratch(ctx);
  return scratch && BN_mod_sqr(r, a, group->field, scratch.get());
}

// r = 1/a, computed as e / (a·e) for a random e so that the inversion
// never sees a itself.
int ec_GFp_simple_field_inv(const EC_GROUP* group, BIGNUM* r, const BIGNUM* a, BN_CTX* ctx) {
  ec_scratch scratch(ctx, true);
  if (!scratch) return 0;
  ctx = scratch.get();
  ec_frame frame(ctx);
  BIGNUM* e = frame.get();
  if (e == nullptr) return 0;
  // A zero e would turn the product into 0 and make an invertible a look non-invertible, so it is
  // drawn again.
  do {
    if (!BN_priv_rand_range(e, group->field)) return 0;
  } while (BN_is_zero(e));
  // With p = 23, a = 5 and e = 3, r becomes 15, its inverse is 20, and 20·3 mod 23 = 14, which is
  // 1/5 since 5·14 = 70 = 3·23 + 1. a is not read after this line.
  if (!ec_call(group->method->field_mul, group, r, a, e, ctx)) return 0;
  // For a = 0 the product is 0 whatever e is, so it is here that the inversion fails.
  if (BN_mod_inverse(r, r, group->field, ctx) == nullptr) {
    ec_raise(EC_F_EC_GFP_SIMPLE_FIELD_INV, EC_R_CANNOT_INVERT, source_path);
    return 0;
  }
  return ec_call(group->method->field_mul, group, r, r, e, ctx);
}
