// Points of binary curves as X9.62 / SEC 1 octet strings: compressed (x
// and the lowest coefficient of y/x), uncompressed and hybrid, each
// coordinate in (m + 7) / 8 octets.
#include "crypto/ec/ec2_local.h"
#include "crypto/ec/ec_oct_form.h"

namespace {

// Converts points on binary curves to and from octet strings and rebuilds a point from x and one
// bit. Encoding and decoding run in shared templates, to which binary_field supplies the
// coordinate size, the range check and the compression bit. Decompression solves a quadratic for z
// = y/x and picks the root whose lowest coefficient matches the bit, the same quantity that y_bit
// computes.
constexpr const char source_path[] = "crypto/ec/ec2_oct";

// Coordinates in (m + 7) / 8 octets, each below x^m; y's bit is the lowest
// coefficient of y/x, 0 for x = 0.
struct binary_field {
  // Rounds up to whole octets: degree 233 gives 30.
  static size_t coordinate_length(const EC_GROUP* group) {
    return (static_cast<size_t>(EC_GROUP_get_degree(group)) + 7) / 8;
  }
  // An element of degree m has coefficients up to x^(m-1), so it fits in m bits; no comparison
  // with the field polynomial is needed.
  static bool in_field(const EC_GROUP* group, const BIGNUM* v) {
    return BN_num_bits(v) <= EC_GROUP_get_degree(group);
  }
  static bool y_bit(const EC_GROUP* group, const BIGNUM* x, const BIGNUM* y, BIGNUM* scratch,
                    BN_CTX* ctx, int* bit) {
    if (BN_is_zero(x)) {
      *bit = 0;
      return true;
    }
    // The two points sharing an x have y and y + x, so their quotients by x differ by exactly 1
    // and the lowest coefficient tells them apart.
    if (!ec_call(group->method->field_div, group, scratch, y, x, ctx)) return false;
    *bit = BN_is_odd(scratch) ? 1 : 0;
    return true;
  }
};

}  // namespace

int ec_GF2m_simple_set_compressed_coordinates(const EC_GROUP* group, EC_POINT* point, const BIGNUM* x_, int y_bit,
                                              BN_CTX* ctx) {
  constexpr int func = EC_F_EC_GF2M_SIMPLE_SET_COMPRESSED_COORDINATES;
  // The solver's "no solution" is told apart by the newest entry.
  ERR_clear_error();
  ec_scratch scratch(ctx);
  if (!scratch) return 0;
  ctx = scratch.get();
  ec_frame frame(ctx);
  BIGNUM* x = frame.get();
  BIGNUM* y = frame.get();
  BIGNUM* z = frame.get();
  BIGNUM* tmp = frame.get();
  if (tmp == nullptr || !BN_GF2m_mod_arr(x, x_, group->poly)) return 0;
  y_bit = y_bit != 0 ? 1 : 0;
  if (BN_is_zero(x)) {
    // At x = 0 the curve equation is y^2 = b, which has a single root in a binary field, so y_bit
    // plays no part.
    if (!BN_GF2m_mod_sqrt_arr(y, group->b, group->poly, ctx)) return 0;
  } else {
    // Dividing the curve equation by x^2 and setting z = y/x gives z^2 + z = x + a + b/x^2; tmp
    // collects the right-hand side.
    if (!ec_call(group->method->field_sqr, group, tmp, x, ctx) ||
        !ec_call(group->method->field_div, group, tmp, group->b, tmp, ctx) || !BN_GF2m_add(tmp, group->a, tmp) ||
        !BN_GF2m_add(tmp, x, tmp))
      return 0;
    if (!BN_GF2m_mod_solve_quad_arr(z, tmp, group->poly, ctx)) {
      const unsigned long err = ERR_peek_last_error();
      // No solution means no point has this x, which is bad input; other failures are reported as
      // errors of the BN library.
      if (ERR_GET_LIB(err) == ERR_LIB_BN && ERR_GET_REASON(err) == BN_R_NO_SOLUTION) {
        ERR_clear_error();
        ec_raise(func, EC_R_INVALID_COMPRESSED_POINT, source_path, __LINE__);
      } else {
        ec_raise(func, ERR_R_BN_LIB, source_path, __LINE__);
      }
      return 0;
    }
    if (!ec_call(group->method->field_mul, group, y, x, z, ctx)) return 0;
    // The other root is z + 1, and x(z + 1) = y + x, so one addition switches to it.
    if ((BN_is_odd(z) ? 1 : 0) != y_bit && !BN_GF2m_add(y, y, x)) return 0;
  }
  return EC_POINT_set_affine_coordinates(group, point, x, y, ctx);
}

size_t ec_GF2m_simple_point2oct(const EC_GROUP* group, const EC_POINT* point, point_conversion_form_t form,
                                unsigned char* buf, size_t len, BN_CTX* ctx) {
  return ec_oct_encode_point<binary_field>(group, point, form, buf, len, ctx,
                                           {EC_F_EC_GF2M_SIMPLE_POINT2OCT, source_path});
}

int ec_GF2m_simple_oct2point(const EC_GROUP* group, EC_POINT* point, const unsigned char* buf, size_t len,
                             BN_CTX* ctx) {
  return ec_oct_decode_point<binary_field>(group, point, buf, len, ctx,
                                           {EC_F_EC_GF2M_SIMPLE_OCT2POINT, source_path});
}
