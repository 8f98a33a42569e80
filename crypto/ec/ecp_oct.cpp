// The X9.62 / SEC 1 octet form of prime-field points and the recovery of y
// from x and its parity.
#include "crypto/ec/ec_local.h"
#include "crypto/ec/ec_oct_form.h"

namespace {

// Translates prime-field points to and from octet strings and rebuilds a point from x and one bit
// of y. The octet layout is handled by shared templates, which get the prime-field rules from a
// small traits type: coordinate length, range check and parity bit. Recovery evaluates the curve
// equation at x in plain residues, takes a square root and picks the root whose parity matches.
// The resulting coordinates go through the affine setter, which puts them into the method's
// representation.
constexpr const char* source_path = "crypto/ec/ecp_oct";

// The default argument is evaluated at the call, so the recorded line is the caller's and not this
// one.
void raise(int func, int reason, int line = static_cast<int>(std::source_location::current().line())) {
  ec_raise(func, reason, source_path, line);
}

// Coordinates in the octets of p, each below p; y's bit is its parity.
struct prime_field {
  // Rounds up to whole octets: 521 bits give (521 + 7) / 8 = 66.
  static size_t coordinate_length(const EC_GROUP* group) {
    return (static_cast<size_t>(BN_num_bits(group->field)) + 7) / 8;
  }
  // Compares magnitudes only; the sign of v plays no part.
  static bool in_field(const EC_GROUP* group, const BIGNUM* v) {
    return BN_ucmp(v, group->field) < 0;
  }
  // p is odd, so y and p - y differ in parity and one bit tells them apart. This case needs
  // neither x nor a context and cannot fail.
  static bool y_bit(const EC_GROUP*, const BIGNUM*, const BIGNUM* y, BIGNUM*, BN_CTX*, int* bit) {
    *bit = BN_is_odd(y) ? 1 : 0;
    return true;
  }
};

}  // namespace

size_t ec_GFp_simple_point2oct(const EC_GROUP* group, const EC_POINT* point,
                               point_conversion_form_t form, unsigned char* buf, size_t len,
                               BN_CTX* ctx) {
  return ec_oct_encode_point<prime_field>(group, point, form, buf, len, ctx,
                                          {EC_F_EC_GFP_SIMPLE_POINT2OCT, source_path});
}

int ec_GFp_simple_oct2point(const EC_GROUP* group, EC_POINT* point, const unsigned char* buf,
                            size_t len, BN_CTX* ctx) {
  return ec_oct_decode_point<prime_field>(group, point, buf, len, ctx,
                                          {EC_F_EC_GFP_SIMPLE_OCT2POINT, source_path});
}

// Computes in plain residues even when the group holds a and b encoded, because the parity bit and
// the square root refer to the plain value of y.
int ec_GFp_simple_set_compressed_coordinates(const EC_GROUP* group, EC_POINT* point,
                                             const BIGNUM* x_, int y_bit, BN_CTX* ctx) {
  constexpr int func = EC_F_EC_GFP_SIMPLE_SET_COMPRESSED_COORDINATES;
  ERR_clear_error();
  // Any nonzero value counts as 1, so that it can be compared with BN_is_odd below.
  y_bit = y_bit != 0;
  ec_scratch scratch(ctx);
  if (!scratch) return 0;
  ctx = scratch.get();
  ec_frame frame(ctx);
  BIGNUM* tmp1 = frame.get();
  BIGNUM* tmp2 = frame.get();
  BIGNUM* x = frame.get();
  BIGNUM* y = frame.get();
  if (y == nullptr) return 0;
  const BIGNUM* p = group->field;
  const EC_METHOD* m = group->method;
  // tmp1 = x^3 + a·x + b
  if (!BN_nnmod(x, x_, p, ctx)) return 0;
  // Without an encoding the method's own product gives a plain result and may use its faster
  // reduction. With one, that product would bring in a factor 1/R, so the generic modular
  // functions are used.
  if (m->field_decode == nullptr) {
    if (!ec_call(m->field_sqr, group, tmp2, x_, ctx) ||
        !ec_call(m->field_mul, group, tmp1, tmp2, x_, ctx)) {
      return 0;
    }
  } else if (!BN_mod_sqr(tmp2, x_, p, ctx) || !BN_mod_mul(tmp1, tmp2, x_, p, ctx)) {
    return 0;
  }
  // For a = -3 the term is -(2x + x), which saves a multiplication and the decoding of a.
  if (group->a_is_minus3) {
    if (!BN_mod_lshift1_quick(tmp2, x, p) || !BN_mod_add_quick(tmp2, tmp2, x, p) ||
        !BN_mod_sub_quick(tmp1, tmp1, tmp2, p)) {
      return 0;
    }
  } else {
    if (m->field_decode != nullptr) {
      if (!ec_call(m->field_decode, group, tmp2, group->a, ctx) ||
          !BN_mod_mul(tmp2, tmp2, x, p, ctx)) {
        return 0;
      }
    } else if (!ec_call(m->field_mul, group, tmp2, group->a, x, ctx)) {
      return 0;
    }
    if (!BN_mod_add_quick(tmp1, tmp1, tmp2, p)) return 0;
  }
  if (m->field_decode != nullptr) {
    if (!ec_call(m->field_decode, group, tmp2, group->b, ctx) ||
        !BN_mod_add_quick(tmp1, tmp1, tmp2, p)) {
      return 0;
    }
  } else if (!BN_mod_add_quick(tmp1, tmp1, group->b, p)) {
    return 0;
  }
  if (BN_mod_sqrt(y, tmp1, p, ctx) == nullptr) {
    const unsigned long err = ERR_peek_last_error();
    // Not a square means that no point has this x, which is an input error; other failures are
    // reported as coming from the bignum library.
    if (ERR_GET_LIB(err) == ERR_LIB_BN && ERR_GET_REASON(err) == BN_R_NOT_A_SQUARE) {
      ERR_clear_error();
      raise(func, EC_R_INVALID_COMPRESSED_POINT);
    } else {
      raise(func, ERR_R_BN_LIB);
    }
    return 0;
  }
  // The root may be either of the two. For p = 7 and a right side of 2 they are 3 and 4: if 3
  // comes back and the bit is 0, 7 - 3 = 4 is taken.
  if (y_bit != BN_is_odd(y)) {
    // Zero is its own negative, so no second root exists to satisfy a bit of 1.
    if (BN_is_zero(y)) {
      const int kron = BN_kronecker(x, p, ctx);
      if (kron == -2) return 0;
      raise(func, kron == 1 ? EC_R_INVALID_COMPRESSION_BIT : EC_R_INVALID_COMPRESSED_POINT);
      return 0;
    }
    if (!BN_usub(y, p, y)) return 0;
  }
  // Subtracting from an odd p must have flipped the parity, so a mismatch here is an internal
  // error.
  if (y_bit != BN_is_odd(y)) {
    raise(func, ERR_R_INTERNAL_ERROR);
    return 0;
  }
  return EC_POINT_set_affine_coordinates(group, point, x, y, ctx);
}
