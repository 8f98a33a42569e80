// The X9.62 / SEC 1 octet form of points, laid out the same way over prime
// and binary fields: a form octet (0 at infinity, 2 compressed, 4
// uncompressed, 6 hybrid; the low bit carries y's bit), then x and, unless
// compressed, y, each in the field's coordinate length.
//
// A field gives
//   static size_t coordinate_length(const EC_GROUP*);
//   static bool in_field(const EC_GROUP*, const BIGNUM* v);
//   static bool y_bit(const EC_GROUP*, const BIGNUM* x, const BIGNUM* y,
//                     BIGNUM* scratch, BN_CTX*, int* bit);
#pragma once

#include "crypto/ec/ec_local.h"

// Where an octet-form operation raises: the method's function code and its
// source path.
struct ec_oct_raise {
  int func;
  const char* path;
};

inline size_t ec_oct_encoded_length(size_t field_len, int form) {
  return form == POINT_CONVERSION_COMPRESSED ? 1 + field_len : 1 + 2 * field_len;
}

// v as exactly len big-endian bytes at out; false when it does not fit.
inline bool ec_oct_write_padded(const BIGNUM* v, unsigned char* out, size_t len) {
  const size_t n = (static_cast<size_t>(BN_num_bits(v)) + 7) / 8;
  if (n > len) return false;
  for (size_t i = 0; i < len - n; ++i) out[i] = 0;
  return static_cast<size_t>(BN_bn2bin(v, out + len - n)) == n;
}

template <class Field>
size_t ec_oct_encode_point(const EC_GROUP* group, const EC_POINT* point,
                           point_conversion_form_t form, unsigned char* buf, size_t len,
                           BN_CTX* ctx, ec_oct_raise where) {
  if (form != POINT_CONVERSION_COMPRESSED && form != POINT_CONVERSION_UNCOMPRESSED &&
      form != POINT_CONVERSION_HYBRID) {
    ec_raise(where.func, EC_R_INVALID_FORM, where.path, __LINE__);
    return 0;
  }
  if (EC_POINT_is_at_infinity(group, point)) {
    if (buf == nullptr) return 1;
    if (len < 1) {
      ec_raise(where.func, EC_R_BUFFER_TOO_SMALL, where.path, __LINE__);
      return 0;
    }
    buf[0] = 0;
    return 1;
  }
  const size_t field_len = Field::coordinate_length(group);
  const size_t n = ec_oct_encoded_length(field_len, form);
  if (buf == nullptr) return n;
  if (len < n) {
    ec_raise(where.func, EC_R_BUFFER_TOO_SMALL, where.path, __LINE__);
    return 0;
  }
  ec_scratch scratch(ctx);
  if (!scratch) return 0;
  ctx = scratch.get();
  ec_frame frame(ctx);
  BIGNUM* x = frame.get();
  BIGNUM* y = frame.get();
  BIGNUM* tmp = frame.get();
  if (tmp == nullptr || !EC_POINT_get_affine_coordinates(group, point, x, y, ctx)) return 0;
  int bit = 0;
  if (form != POINT_CONVERSION_UNCOMPRESSED && !Field::y_bit(group, x, y, tmp, ctx, &bit))
    return 0;
  buf[0] = static_cast<unsigned char>(form + bit);
  if (!ec_oct_write_padded(x, buf + 1, field_len) ||
      (form != POINT_CONVERSION_COMPRESSED &&
       !ec_oct_write_padded(y, buf + 1 + field_len, field_len))) {
    ec_raise(where.func, ERR_R_INTERNAL_ERROR, where.path, __LINE__);
    return 0;
  }
  return n;
}

template <class Field>
int ec_oct_decode_point(const EC_GROUP* group, EC_POINT* point, const unsigned char* buf,
                        size_t len, BN_CTX* ctx, ec_oct_raise where) {
  if (len == 0) {
    ec_raise(where.func, EC_R_BUFFER_TOO_SMALL, where.path, __LINE__);
    return 0;
  }
  const int form = buf[0] & ~1;
  const int y_bit = buf[0] & 1;
  if ((form != 0 && form != POINT_CONVERSION_COMPRESSED && form != POINT_CONVERSION_UNCOMPRESSED &&
       form != POINT_CONVERSION_HYBRID) ||
      ((form == 0 || form == POINT_CONVERSION_UNCOMPRESSED) && y_bit != 0)) {
    ec_raise(where.func, EC_R_INVALID_ENCODING, where.path, __LINE__);
    return 0;
  }
  if (form == 0) {
    if (len != 1) {
      ec_raise(where.func, EC_R_INVALID_ENCODING, where.path, __LINE__);
      return 0;
    }
    return EC_POINT_set_to_infinity(group, point);
  }
  const size_t field_len = Field::coordinate_length(group);
  if (len != ec_oct_encoded_length(field_len, form)) {
    ec_raise(where.func, EC_R_INVALID_ENCODING, where.path, __LINE__);
    return 0;
  }
  ec_scratch scratch(ctx);
  if (!scratch) return 0;
  ctx = scratch.get();
  ec_frame frame(ctx);
  BIGNUM* x = frame.get();
  BIGNUM* y = frame.get();
  BIGNUM* tmp = frame.get();
  if (tmp == nullptr || BN_bin2bn(buf + 1, static_cast<int>(field_len), x) == nullptr) return 0;
  if (!Field::in_field(group, x)) {
    ec_raise(where.func, EC_R_INVALID_ENCODING, where.path, __LINE__);
    return 0;
  }
  if (form == POINT_CONVERSION_COMPRESSED)
    return EC_POINT_set_compressed_coordinates(group, point, x, y_bit, ctx);
  if (BN_bin2bn(buf + 1 + field_len, static_cast<int>(field_len), y) == nullptr) return 0;
  if (!Field::in_field(group, y)) {
    ec_raise(where.func, EC_R_INVALID_ENCODING, where.path, __LINE__);
    return 0;
  }
  if (form == POINT_CONVERSION_HYBRID) {
    int bit = 0;
    if (!Field::y_bit(group, x, y, tmp, ctx, &bit)) return 0;
    if (bit != y_bit) {
      ec_raise(where.func, EC_R_INVALID_ENCODING, where.path, __LINE__);
      return 0;
    }
  }
  return EC_POINT_set_affine_coordinates(group, point, x, y, ctx);
}
