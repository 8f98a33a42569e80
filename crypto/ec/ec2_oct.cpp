// Points of binary curves as X9.62 / SEC 1 octet strings: compressed (x
// and the lowest coefficient of y/x), uncompressed and hybrid, each
// coordinate in (m + 7) / 8 octets.
#include "crypto/ec/ec2_local.h"

namespace {

constexpr const char source_path[] = "crypto/ec/ec2_oct";

size_t coordinate_length(const EC_GROUP* group) { return (static_cast<size_t>(EC_GROUP_get_degree(group)) + 7) / 8; }

size_t encoded_length(const EC_GROUP* group, int form) {
  return form == POINT_CONVERSION_COMPRESSED ? 1 + coordinate_length(group) : 1 + 2 * coordinate_length(group);
}

// The y bit of (x, y): the lowest coefficient of y/x, 0 for x = 0.
bool y_bit_of(const EC_GROUP* group, const BIGNUM* x, const BIGNUM* y, BIGNUM* scratch, BN_CTX* ctx, int* bit) {
  if (BN_is_zero(x)) {
    *bit = 0;
    return true;
  }
  if (!ec_call(group->method->field_div, group, scratch, y, x, ctx)) return false;
  *bit = BN_is_odd(scratch) ? 1 : 0;
  return true;
}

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
    if (!BN_GF2m_mod_sqrt_arr(y, group->b, group->poly, ctx)) return 0;
  } else {
    if (!ec_call(group->method->field_sqr, group, tmp, x, ctx) ||
        !ec_call(group->method->field_div, group, tmp, group->b, tmp, ctx) || !BN_GF2m_add(tmp, group->a, tmp) ||
        !BN_GF2m_add(tmp, x, tmp))
      return 0;
    if (!BN_GF2m_mod_solve_quad_arr(z, tmp, group->poly, ctx)) {
      const unsigned long err = ERR_peek_last_error();
      if (ERR_GET_LIB(err) == ERR_LIB_BN && ERR_GET_REASON(err) == BN_R_NO_SOLUTION) {
        ERR_clear_error();
        ec_raise(func, EC_R_INVALID_COMPRESSED_POINT, source_path, __LINE__);
      } else {
        ec_raise(func, ERR_R_BN_LIB, source_path, __LINE__);
      }
      return 0;
    }
    if (!ec_call(group->method->field_mul, group, y, x, z, ctx)) return 0;
    if ((BN_is_odd(z) ? 1 : 0) != y_bit && !BN_GF2m_add(y, y, x)) return 0;
  }
  return EC_POINT_set_affine_coordinates(group, point, x, y, ctx);
}

size_t ec_GF2m_simple_point2oct(const EC_GROUP* group, const EC_POINT* point, point_conversion_form_t form,
                                unsigned char* buf, size_t len, BN_CTX* ctx) {
  constexpr int func = EC_F_EC_GF2M_SIMPLE_POINT2OCT;
  if (form != POINT_CONVERSION_COMPRESSED && form != POINT_CONVERSION_UNCOMPRESSED &&
      form != POINT_CONVERSION_HYBRID) {
    ec_raise(func, EC_R_INVALID_FORM, source_path, __LINE__);
    return 0;
  }
  if (EC_POINT_is_at_infinity(group, point)) {
    if (buf != nullptr) {
      if (len < 1) {
        ec_raise(func, EC_R_BUFFER_TOO_SMALL, source_path, __LINE__);
        return 0;
      }
      buf[0] = 0;
    }
    return 1;
  }
  const size_t field_len = coordinate_length(group);
  const size_t ret = encoded_length(group, form);
  if (buf == nullptr) return ret;
  if (len < ret) {
    ec_raise(func, EC_R_BUFFER_TOO_SMALL, source_path, __LINE__);
    return 0;
  }
  ec_scratch scratch(ctx);
  if (!scratch) return 0;
  ctx = scratch.get();
  ec_frame frame(ctx);
  BIGNUM* x = frame.get();
  BIGNUM* y = frame.get();
  BIGNUM* yxi = frame.get();
  if (yxi == nullptr || !EC_POINT_get_affine_coordinates(group, point, x, y, ctx)) return 0;
  int bit = 0;
  if (form != POINT_CONVERSION_UNCOMPRESSED && !y_bit_of(group, x, y, yxi, ctx, &bit)) return 0;
  buf[0] = static_cast<unsigned char>(form + bit);
  size_t i = 1;
  for (const BIGNUM* coordinate : {x, y}) {
    if (coordinate == y && form == POINT_CONVERSION_COMPRESSED) break;
    const size_t skip = field_len - (static_cast<size_t>(BN_num_bits(coordinate)) + 7) / 8;
    if (skip > field_len) {
      ec_raise(func, ERR_R_INTERNAL_ERROR, source_path, __LINE__);
      return 0;
    }
    for (size_t k = 0; k < skip; ++k) buf[i++] = 0;
    i += static_cast<size_t>(BN_bn2bin(coordinate, buf + i));
  }
  if (i != ret) {
    ec_raise(func, ERR_R_INTERNAL_ERROR, source_path, __LINE__);
    return 0;
  }
  return ret;
}

int ec_GF2m_simple_oct2point(const EC_GROUP* group, EC_POINT* point, const unsigned char* buf, size_t len,
                             BN_CTX* ctx) {
  constexpr int func = EC_F_EC_GF2M_SIMPLE_OCT2POINT;
  if (len == 0) {
    ec_raise(func, EC_R_BUFFER_TOO_SMALL, source_path, __LINE__);
    return 0;
  }
  const int form = buf[0] & ~1;
  const int y_bit = buf[0] & 1;
  if ((form != 0 && form != POINT_CONVERSION_COMPRESSED && form != POINT_CONVERSION_UNCOMPRESSED &&
       form != POINT_CONVERSION_HYBRID) ||
      ((form == 0 || form == POINT_CONVERSION_UNCOMPRESSED) && y_bit != 0)) {
    ec_raise(func, EC_R_INVALID_ENCODING, source_path, __LINE__);
    return 0;
  }
  if (form == 0) {
    if (len != 1) {
      ec_raise(func, EC_R_INVALID_ENCODING, source_path, __LINE__);
      return 0;
    }
    return EC_POINT_set_to_infinity(group, point);
  }
  const size_t field_len = coordinate_length(group);
  if (len != encoded_length(group, form)) {
    ec_raise(func, EC_R_INVALID_ENCODING, source_path, __LINE__);
    return 0;
  }
  ec_scratch scratch(ctx);
  if (!scratch) return 0;
  ctx = scratch.get();
  ec_frame frame(ctx);
  BIGNUM* x = frame.get();
  BIGNUM* y = frame.get();
  BIGNUM* yxi = frame.get();
  const int degree = EC_GROUP_get_degree(group);
  if (yxi == nullptr || BN_bin2bn(buf + 1, static_cast<int>(field_len), x) == nullptr) return 0;
  if (BN_num_bits(x) > degree) {
    ec_raise(func, EC_R_INVALID_ENCODING, source_path, __LINE__);
    return 0;
  }
  if (form == POINT_CONVERSION_COMPRESSED) return EC_POINT_set_compressed_coordinates(group, point, x, y_bit, ctx);
  if (BN_bin2bn(buf + 1 + field_len, static_cast<int>(field_len), y) == nullptr) return 0;
  if (BN_num_bits(y) > degree) {
    ec_raise(func, EC_R_INVALID_ENCODING, source_path, __LINE__);
    return 0;
  }
  if (form == POINT_CONVERSION_HYBRID) {
    int bit = 0;
    if (!y_bit_of(group, x, y, yxi, ctx, &bit)) return 0;
    if (bit != y_bit) {
      ec_raise(func, EC_R_INVALID_ENCODING, source_path, __LINE__);
      return 0;
    }
  }
  return EC_POINT_set_affine_coordinates(group, point, x, y, ctx);
}
