// The ECDH primitive of SEC 1: the x-coordinate of d·Q (or h·d·Q in the
// cofactor variant), at the field's full byte length.
#include "crypto/ec/ec_local.h"

namespace {

// Computes the shared secret in two layers. tolv_ecdh_compute_key checks that the key has a group
// whose method supports ECDH and calls that slot; ecdh_simple_compute_key does the arithmetic and
// returns a newly allocated buffer. The outputs are written only on success.
constexpr const char* source_path = "crypto/ec/ecdh_tolv";

// A default argument is evaluated at the call, so the line recorded is the caller's and not this
// one.
void raise(int reason, int line = static_cast<int>(std::source_location::current().line())) {
  ec_raise(EC_F_ECDH_SIMPLE_COMPUTE_KEY, reason, source_path, line);
}

}  // namespace

int tolv_ecdh_compute_key(unsigned char** psec, size_t* pseclen, const EC_POINT* pub_key,
                          const EC_KEY* ecdh) {
  if (ecdh->group == nullptr) {
    ec_raise(EC_F_TOLV_ECDH_COMPUTE_KEY, ERR_R_PASSED_NULL_PARAMETER, source_path);
    return 0;
  }
  if (ecdh->group->method->ecdh_compute_key == nullptr) {
    ec_raise(EC_F_TOLV_ECDH_COMPUTE_KEY, EC_R_CURVE_DOES_NOT_SUPPORT_ECDH, source_path);
    return 0;
  }
  return ec_call(ecdh->group->method->ecdh_compute_key, psec, pseclen, pub_key, ecdh);
}

int ecdh_simple_compute_key(unsigned char** psec, size_t* pseclen, const EC_POINT* pub_key,
                            const EC_KEY* ecdh) {
  BN_CTX* ctx = BN_CTX_new();
  if (ctx == nullptr) return 0;
  int ok = 0;
  EC_POINT* tmp = nullptr;
  unsigned char* buf = nullptr;
  const EC_GROUP* group = ecdh->group;
  const BIGNUM* priv = EC_KEY_get0_private_key(ecdh);
  size_t buflen = 0;
  size_t len = 0;
  BN_CTX_start(ctx);
  BIGNUM* x = BN_CTX_get(ctx);
  if (x == nullptr) {
    raise(ERR_R_MALLOC_FAILURE);
    goto done;
  }
  if (priv == nullptr) {
    raise(EC_R_MISSING_PRIVATE_KEY);
    goto done;
  }
  if (EC_KEY_get_flags(ecdh) & EC_FLAG_COFACTOR_ECDH) {
    if (!EC_GROUP_get_cofactor(group, x, nullptr) || !BN_mul(x, x, priv, ctx)) {
      raise(ERR_R_MALLOC_FAILURE);
      goto done;
    }
    // x now holds h·d, which is as secret as d, and the product does not carry the constant-time
    // flag by itself.
    BN_set_flags(x, BN_FLG_CONSTTIME);
    priv = x;
  }
  if ((tmp = EC_POINT_new(group)) == nullptr) {
    raise(ERR_R_MALLOC_FAILURE);
    goto done;
  }
  if (!EC_POINT_mul(group, tmp, nullptr, pub_key, priv, ctx)) {
    raise(EC_R_POINT_ARITHMETIC_FAILURE);
    goto done;
  }
  // Fails for the point at infinity, which has no affine coordinates. x may be overwritten here
  // because the scalar is no longer needed.
  if (!EC_POINT_get_affine_coordinates(group, tmp, x, nullptr, ctx)) {
    raise(EC_R_POINT_ARITHMETIC_FAILURE);
    goto done;
  }
  // The secret has a fixed length whatever its value: over a 256-bit field an x that fits in 31
  // bytes still yields 32, with a leading zero.
  buflen = (static_cast<size_t>(EC_GROUP_get_degree(group)) + 7) / 8;
  len = (static_cast<size_t>(BN_num_bits(x)) + 7) / 8;
  if (len > buflen) {
    raise(ERR_R_INTERNAL_ERROR);
    goto done;
  }
  buf = static_cast<unsigned char*>(CRYPTO_malloc(buflen, source_path, __LINE__));
  if (buf == nullptr) {
    raise(ERR_R_MALLOC_FAILURE);
    goto done;
  }
  if (BN_bn2binpad(x, buf, static_cast<int>(buflen)) != static_cast<int>(buflen)) {
    raise(ERR_R_BN_LIB);
    goto done;
  }
  *psec = buf;
  *pseclen = buflen;
  // The buffer now belongs to the caller; without this the shared exit would wipe and free it.
  buf = nullptr;
  ok = 1;
done:
  EC_POINT_clear_free(tmp);
  BN_CTX_end(ctx);
  BN_CTX_free(ctx);
  CRYPTO_clear_free(buf, buflen, source_path, __LINE__);
  return ok;
}
