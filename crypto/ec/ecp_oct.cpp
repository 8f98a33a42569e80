// The X9.62 / SEC 1 octet form of prime-field points and the recovery of y
// from x and its parity.
#include "crypto/ec/ec_local.h"

namespace {

constexpr const char* source_path = "crypto/ec/ecp_oct";

void raise(int func, int reason, int line = static_cast<int>(std::source_location::current().line())) {
  ec_raise(func, reason, source_path, line);
}

size_t field_bytes(const EC_GROUP* group) {
  return (static_cast<size_t>(BN_num_bits(group->field)) + 7) / 8;
}

// v as exactly len big-endian bytes at out; false when it does not fit.
bool write_padded(const BIGNUM* v, unsigned char* out, size_t len) {
  const size_t n = (static_cast<size_t>(BN_num_bits(v)) + 7) / 8;
  if (n > len) return false;
  for (size_t i = 0; i < len - n; ++i) out[i] = 0;
  return static_cast<size_t>(BN_bn2bin(v, out + len - n)) == n;
}

}  // namespace

size_t ec_GFp_simple_point2oct(const EC_GROUP* group, const EC_POINT* point,
                               point_conversion_form_t form, unsigned char* buf, size_t len,
                               BN_CTX* ctx) {
  constexpr int func = EC_F_EC_GFP_SIMPLE_POINT2OCT;
  if (form != POINT_CONVERSION_COMPRESSED && form != POINT_CONVERSION_UNCOMPRESSED &&
      form != POINT_CONVERSION_HYBRID) {
    raise(func, EC_R_INVALID_FORM);
    return 0;
  }
  if (EC_POINT_is_at_infinity(group, point)) {
    if (buf == nullptr) return 1;
    if (len < 1) {
      raise(func, EC_R_BUFFER_TOO_SMALL);
      return 0;
    }
    buf[0] = 0;
    return 1;
  }
  const size_t flen = field_bytes(group);
  const size_t n = form == POINT_CONVERSION_COMPRESSED ? 1 + flen : 1 + 2 * flen;
  if (buf == nullptr) return n;
  if (len < n) {
    raise(func, EC_R_BUFFER_TOO_SMALL);
    return 0;
  }
  ec_scratch scratch(ctx);
  if (!scratch) return 0;
  ctx = scratch.get();
  ec_frame frame(ctx);
  BIGNUM* x = frame.get();
  BIGNUM* y = frame.get();
  if (y == nullptr || !EC_POINT_get_affine_coordinates(group, point, x, y, ctx)) return 0;
  buf[0] = static_cast<unsigned char>(form);
  if (form != POINT_CONVERSION_UNCOMPRESSED && BN_is_odd(y)) buf[0]++;
  if (!write_padded(x, buf + 1, flen) ||
      (form != POINT_CONVERSION_COMPRESSED && !write_padded(y, buf + 1 + flen, flen))) {
    raise(func, ERR_R_INTERNAL_ERROR);
    return 0;
  }
  return n;
}

int ec_GFp_simple_oct2point(const EC_GROUP* group, EC_POINT* point, const unsigned char* buf,
                            size_t len, BN_CTX* ctx) {
  constexpr int func = EC_F_EC_GFP_SIMPLE_OCT2POINT;
  if (len == 0) {
    raise(func, EC_R_BUFFER_TOO_SMALL);
    return 0;
  }
  const int y_bit = buf[0] & 1;
  const int form = buf[0] & ~1;
  if ((form != 0 && form != POINT_CONVERSION_COMPRESSED && form != POINT_CONVERSION_UNCOMPRESSED &&
       form != POINT_CONVERSION_HYBRID) ||
      ((form == 0 || form == POINT_CONVERSION_UNCOMPRESSED) && y_bit)) {
    raise(func, EC_R_INVALID_ENCODING);
    return 0;
  }
  if (form == 0) {
    if (len != 1) {
      raise(func, EC_R_INVALID_ENCODING);
      return 0;
    }
    return EC_POINT_set_to_infinity(group, point);
  }
  const size_t flen = field_bytes(group);
  const size_t expected = form == POINT_CONVERSION_COMPRESSED ? 1 + flen : 1 + 2 * flen;
  if (len != expected) {
    raise(func, EC_R_INVALID_ENCODING);
    return 0;
  }
  ec_scratch scratch(ctx);
  if (!scratch) return 0;
  ctx = scratch.get();
  ec_frame frame(ctx);
  BIGNUM* x = frame.get();
  BIGNUM* y = frame.get();
  if (y == nullptr || BN_bin2bn(buf + 1, static_cast<int>(flen), x) == nullptr) return 0;
  if (BN_ucmp(x, group->field) >= 0) {
    raise(func, EC_R_INVALID_ENCODING);
    return 0;
  }
  if (form == POINT_CONVERSION_COMPRESSED) {
    return EC_POINT_set_compressed_coordinates(group, point, x, y_bit, ctx);
  }
  if (BN_bin2bn(buf + 1 + flen, static_cast<int>(flen), y) == nullptr) return 0;
  if (BN_ucmp(y, group->field) >= 0 ||
      (form == POINT_CONVERSION_HYBRID && y_bit != BN_is_odd(y))) {
    raise(func, EC_R_INVALID_ENCODING);
    return 0;
  }
  return EC_POINT_set_affine_coordinates(group, point, x, y, ctx);
}

int ec_GFp_simple_set_compressed_coordinates(const EC_GROUP* group, EC_POINT* point,
                                             const BIGNUM* x_, int y_bit, BN_CTX* ctx) {
  constexpr int func = EC_F_EC_GFP_SIMPLE_SET_COMPRESSED_COORDINATES;
  ERR_clear_error();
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
  if (m->field_decode == nullptr) {
    if (!ec_call(m->field_sqr, group, tmp2, x_, ctx) ||
        !ec_call(m->field_mul, group, tmp1, tmp2, x_, ctx)) {
      return 0;
    }
  } else if (!BN_mod_sqr(tmp2, x_, p, ctx) || !BN_mod_mul(tmp1, tmp2, x_, p, ctx)) {
    return 0;
  }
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
    if (ERR_GET_LIB(err) == ERR_LIB_BN && ERR_GET_REASON(err) == BN_R_NOT_A_SQUARE) {
      ERR_clear_error();
      raise(func, EC_R_INVALID_COMPRESSED_POINT);
    } else {
      raise(func, ERR_R_BN_LIB);
    }
    return 0;
  }
  if (y_bit != BN_is_odd(y)) {
    if (BN_is_zero(y)) {
      const int kron = BN_kronecker(x, p, ctx);
      if (kron == -2) return 0;
      raise(func, kron == 1 ? EC_R_INVALID_COMPRESSION_BIT : EC_R_INVALID_COMPRESSED_POINT);
      return 0;
    }
    if (!BN_usub(y, p, y)) return 0;
  }
  if (y_bit != BN_is_odd(y)) {
    raise(func, ERR_R_INTERNAL_ERROR);
    return 0;
  }
  return EC_POINT_set_affine_coordinates(group, point, x, y, ctx);
}
