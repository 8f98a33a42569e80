// Points as big numbers and as hexadecimal text: their octet encoding read
// as one unsigned big-endian number.
#include "crypto/ec/ec_local.h"

namespace {

// Converts points to and from numbers and hexadecimal text by way of their octet encoding. Reading
// hex goes through a number and EC_POINT_bn2point, while writing hex works on the octets directly.
// Results that are newly allocated belong to the caller, and the temporary octet buffer is freed
// on each path.
constexpr const char* source_path = "crypto/ec/ec_print";

}  // namespace

extern "C" {

BIGNUM* EC_POINT_point2bn(const EC_GROUP* group, const EC_POINT* point,
                          point_conversion_form_t form, BIGNUM* ret, BN_CTX* ctx) {
  unsigned char* buf = nullptr;
  const size_t len = EC_POINT_point2buf(group, point, form, &buf, ctx);
  if (len == 0) return nullptr;
  // A null ret makes BN_bin2bn allocate the number. Its null on failure is returned as is, after
  // buf is freed.
  ret = BN_bin2bn(buf, static_cast<int>(len), ret);
  CRYPTO_free(buf, source_path, __LINE__);
  return ret;
}

EC_POINT* EC_POINT_bn2point(const EC_GROUP* group, const BIGNUM* bn, EC_POINT* point,
                            BN_CTX* ctx) {
  // A number drops leading zero octets, but a finite point starts with a non-zero form octet, so
  // its full length survives.
  size_t len = (static_cast<size_t>(BN_num_bits(bn)) + 7) / 8;
  if (len == 0) len = 1;  // 0 is the one-octet encoding of the point at infinity
  auto* buf = static_cast<unsigned char*>(CRYPTO_malloc(len, source_path, __LINE__));
  if (buf == nullptr) {
    ec_raise(EC_F_EC_POINT_BN2POINT, ERR_R_MALLOC_FAILURE, source_path);
    return nullptr;
  }
  if (BN_bn2binpad(bn, buf, static_cast<int>(len)) < 0) {
    CRYPTO_free(buf, source_path, __LINE__);
    return nullptr;
  }
  EC_POINT* target = point != nullptr ? point : EC_POINT_new(group);
  if (target == nullptr) {
    CRYPTO_free(buf, source_path, __LINE__);
    return nullptr;
  }
  if (!EC_POINT_oct2point(group, target, buf, len, ctx)) {
    // Only a point created here is freed; one passed in stays with the caller.
    if (target != point) EC_POINT_clear_free(target);
    CRYPTO_free(buf, source_path, __LINE__);
    return nullptr;
  }
  CRYPTO_free(buf, source_path, __LINE__);
  return target;
}

char* EC_POINT_point2hex(const EC_GROUP* group, const EC_POINT* point,
                         point_conversion_form_t form, BN_CTX* ctx) {
  static constexpr char digits[] = "0123456789ABCDEF";
  unsigned char* buf = nullptr;
  const size_t len = EC_POINT_point2buf(group, point, form, &buf, ctx);
  if (len == 0) return nullptr;
  // Two digits per octet and the terminator have to fit. A leading zero digit is kept, so form
  // octet 4 prints as "04".
  auto* text = static_cast<char*>(CRYPTO_malloc(2 * len + 2, source_path, __LINE__));
  if (text != nullptr) {
    char* out = text;
    for (size_t i = 0; i < len; ++i) {
      *out++ = digits[buf[i] >> 4];
      *out++ = digits[buf[i] & 0x0F];
    }
    *out = '\0';
  }
  CRYPTO_free(buf, source_path, __LINE__);
  return text;
}

EC_POINT* EC_POINT_hex2point(const EC_GROUP* group, const char* hex, EC_POINT* point,
                             BN_CTX* ctx) {
  BIGNUM* number = nullptr;
  if (!BN_hex2bn(&number, hex)) return nullptr;
  EC_POINT* result = EC_POINT_bn2point(group, number, point, ctx);
  BN_clear_free(number);
  return result;
}

}  // extern "C"
