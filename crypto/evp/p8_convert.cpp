// Private keys to and from the PKCS#8 private-key information, through the
// key type's key-encoding method.
#include "crypto/err/err_raise.h"
#include "crypto/evp/pkey_local.h"
#include "frame/callback.h"
#include "tolvane/err.h"
#include "tolvane/objects.h"
#include "tolvane/x509.h"

namespace {

// Converts between a key object and its PKCS#8 form, leaving the algorithm-specific work to the
// priv_decode and priv_encode callbacks of the key type's method. Both directions create the
// result object first, let the callback fill it, and free it again on failure, so a caller gets
// either a complete object it owns or null with an error raised.
constexpr const char source_path[] = "crypto/evp/p8_convert";

void raise(int func, int reason) { err_raise(ERR_LIB_EVP, func, reason, source_path); }

}  // namespace

extern "C" EVP_PKEY* EVP_PKCS82PKEY(const PKCS8_PRIV_KEY_INFO* p8) {
  const ASN1_OBJECT* algoid;
  if (!PKCS8_pkey_get0(&algoid, nullptr, nullptr, nullptr, p8)) return nullptr;
  EVP_PKEY* pkey = EVP_PKEY_new();
  if (pkey == nullptr) {
    raise(EVP_F_EVP_PKCS82PKEY, ERR_R_MALLOC_FAILURE);
    return nullptr;
  }
  // Success here guarantees that ameth is set, which the next branches rely on. On failure the
  // type binding has raised its own error before this one is added.
  if (!EVP_PKEY_set_type(pkey, OBJ_obj2nid(algoid))) {
    raise(EVP_F_EVP_PKCS82PKEY, EVP_R_UNSUPPORTED_PRIVATE_KEY_ALGORITHM);
    char name[80];
    // The algorithm's name goes into the error data, cut to the 80-byte buffer if it is longer.
    i2t_ASN1_OBJECT(name, sizeof name, algoid);
    ERR_add_error_data(2, "TYPE=", name);
  } else if (pkey->ameth->priv_decode == nullptr) {
    raise(EVP_F_EVP_PKCS82PKEY, EVP_R_METHOD_NOT_SUPPORTED);
  } else if (!frame::invoke_callback(pkey->ameth->priv_decode, pkey, p8)) {
    raise(EVP_F_EVP_PKCS82PKEY, EVP_R_PRIVATE_KEY_DECODE_ERROR);
  } else {
    return pkey;
  }
  EVP_PKEY_free(pkey);
  return nullptr;
}

extern "C" PKCS8_PRIV_KEY_INFO* EVP_PKEY2PKCS8(const EVP_PKEY* pkey) {
  PKCS8_PRIV_KEY_INFO* p8 = PKCS8_PRIV_KEY_INFO_new();
  if (p8 == nullptr) {
    raise(EVP_F_EVP_PKEY2PKCS8, ERR_R_MALLOC_FAILURE);
    return nullptr;
  }
  // A key that was never bound to a type has no method, so this comes before the slot is read.
  if (pkey->ameth == nullptr) {
    raise(EVP_F_EVP_PKEY2PKCS8, EVP_R_UNSUPPORTED_PRIVATE_KEY_ALGORITHM);
  } else if (pkey->ameth->priv_encode == nullptr) {
    raise(EVP_F_EVP_PKEY2PKCS8, EVP_R_METHOD_NOT_SUPPORTED);
  } else if (!frame::invoke_callback(pkey->ameth->priv_encode, p8, pkey)) {
    raise(EVP_F_EVP_PKEY2PKCS8, EVP_R_PRIVATE_KEY_ENCODE_ERROR);
  } else {
    return p8;
  }
  PKCS8_PRIV_KEY_INFO_free(p8);
  return nullptr;
}
