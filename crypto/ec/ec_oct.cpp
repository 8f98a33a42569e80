// The point encoding fronts: the field type's own encoders for methods
// with EC_FLAGS_DEFAULT_OCT, the method's slots otherwise.
#include "crypto/ec/ec_local.h"

namespace {

// Converts curve points to and from their byte encodings by forwarding each call to the right
// encoder. Each front first passes a shared check that some encoder exists and that the point fits
// the group, then picks the prime-field or binary-field default, or else the method's own slot.
// One helper adds allocation on top, by running the encoder once for the length and again for the
// bytes.
constexpr const char* source_path = "crypto/ec/ec_oct";

void raise(int func, int reason, int line = static_cast<int>(std::source_location::current().line())) {
  ec_raise(func, reason, source_path, line);
}

bool prime_field(const EC_GROUP* group) {
  // Any field type other than the prime one sends the callers to the GF2m encoders.
  return group->method->field_type == NID_X9_62_prime_field;
}

// Whether the front may go on: a slot or the default encoders exist, and
// the point fits the group.
bool can_encode(const EC_GROUP* group, const EC_POINT* point, const void* slot, int func) {
  // slot arrives as a plain pointer so that one check serves slots of different function types; it
  // is only compared with null. After a pass, a group without EC_FLAGS_DEFAULT_OCT is sure to have
  // its slot, which the callers then call without testing again.
  if (slot == nullptr && !(group->method->flags & EC_FLAGS_DEFAULT_OCT)) {
    raise(func, ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED);
    return false;
  }
  if (!ec_point_fits(group, point)) {
    raise(func, EC_R_INCOMPATIBLE_OBJECTS);
    return false;
  }
  return true;
}

}  // namespace

extern "C" {

int EC_POINT_set_compressed_coordinates(const EC_GROUP* group, EC_POINT* point, const BIGNUM* x,
                                        int y_bit, BN_CTX* ctx) {
  constexpr int func = EC_F_EC_POINT_SET_COMPRESSED_COORDINATES;
  auto slot = group->method->point_set_compressed_coordinates;
  if (!can_encode(group, point, reinterpret_cast<const void*>(slot), func)) return 0;
  // The flag wins over the slot: a method that has both uses the default encoders.
  if (group->method->flags & EC_FLAGS_DEFAULT_OCT) {
    if (prime_field(group)) return ec_GFp_simple_set_compressed_coordinates(group, point, x, y_bit, ctx);
    return ec_GF2m_simple_set_compressed_coordinates(group, point, x, y_bit, ctx);
  }
  return ec_call(slot, group, point, x, y_bit, ctx);
}

int EC_POINT_set_compressed_coordinates_GFp(const EC_GROUP* group, EC_POINT* point,
                                            const BIGNUM* x, int y_bit, BN_CTX* ctx) {
  // The field named in the function does not steer anything; the group's method decides, so this
  // and the GF2m variant behave alike.
  return EC_POINT_set_compressed_coordinates(group, point, x, y_bit, ctx);
}

int EC_POINT_set_compressed_coordinates_GF2m(const EC_GROUP* group, EC_POINT* point,
                                             const BIGNUM* x, int y_bit, BN_CTX* ctx) {
  return EC_POINT_set_compressed_coordinates(group, point, x, y_bit, ctx);
}

size_t EC_POINT_point2oct(const EC_GROUP* group, const EC_POINT* point,
                          point_conversion_form_t form, unsigned char* buf, size_t len,
                          BN_CTX* ctx) {
  constexpr int func = EC_F_EC_POINT_POINT2OCT;
  auto slot = group->method->point2oct;
  // The return type is a length, so 0 is the failure value here.
  if (!can_encode(group, point, reinterpret_cast<const void*>(slot), func)) return 0;
  if (group->method->flags & EC_FLAGS_DEFAULT_OCT) {
    if (prime_field(group)) return ec_GFp_simple_point2oct(group, point, form, buf, len, ctx);
    return ec_GF2m_simple_point2oct(group, point, form, buf, len, ctx);
  }
  return ec_call(slot, group, point, form, buf, len, ctx);
}

int EC_POINT_oct2point(const EC_GROUP* group, EC_POINT* point, const unsigned char* buf,
                       size_t len, BN_CTX* ctx) {
  constexpr int func = EC_F_EC_POINT_OCT2POINT;
  auto slot = group->method->oct2point;
  if (!can_encode(group, point, reinterpret_cast<const void*>(slot), func)) return 0;
  if (group->method->flags & EC_FLAGS_DEFAULT_OCT) {
    if (prime_field(group)) return ec_GFp_simple_oct2point(group, point, buf, len, ctx);
    return ec_GF2m_simple_oct2point(group, point, buf, len, ctx);
  }
  return ec_call(slot, group, point, buf, len, ctx);
}

size_t EC_POINT_point2buf(const EC_GROUP* group, const EC_POINT* point,
                          point_conversion_form_t form, unsigned char** pbuf, BN_CTX* ctx) {
  // With no buffer the encoder only reports the length it needs, which sizes the allocation below.
  // 0 means it failed, and nothing has been allocated yet.
  size_t len = EC_POINT_point2oct(group, point, form, nullptr, 0, nullptr);
  if (len == 0) return 0;
  auto* buf = static_cast<unsigned char*>(CRYPTO_malloc(len, source_path, __LINE__));
  if (buf == nullptr) {
    raise(EC_F_EC_POINT_POINT2BUF, ERR_R_MALLOC_FAILURE);
    return 0;
  }
  // The length is taken again from the real encoding, and 0 there is a failure that has to release
  // the buffer. *pbuf is written only on success, so after an error the caller's pointer is
  // unchanged; on success the caller owns the buffer and must free it.
  len = EC_POINT_point2oct(group, point, form, buf, len, ctx);
  if (len == 0) {
    CRYPTO_free(buf, source_path, __LINE__);
    return 0;
  }
  *pbuf = buf;
  return len;
}

}  // extern "C"
