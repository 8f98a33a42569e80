// The private key that the PEM reader holds: its algorithm and encoding,
// and the key once decoded.
#include "crypto/err/err_raise.h"
#include "tolvane/asn1.h"
#include "tolvane/crypto.h"
#include "tolvane/evp.h"
#include "tolvane/x509.h"

namespace {

constexpr const char source_path[] = "crypto/asn1/x_pkey";

}  // namespace

extern "C" X509_PKEY* X509_PKEY_new(void) {
  auto* ret = static_cast<X509_PKEY*>(CRYPTO_zalloc(sizeof(X509_PKEY), source_path, __LINE__));
  if (ret != nullptr) {
    ret->key_algor = X509_ALGOR_new();
    ret->encoded_key = ASN1_OCTET_STRING_new();
  }
  if (ret == nullptr || ret->key_algor == nullptr || ret->encoded_key == nullptr) {
    X509_PKEY_free(ret);
    err_raise(ERR_LIB_ASN1, ASN1_F_X509_PKEY_NEW, ERR_R_MALLOC_FAILURE, source_path);
    return nullptr;
  }
  return ret;
}

extern "C" void X509_PKEY_free(X509_PKEY* a) {
  if (a == nullptr) return;
  X509_ALGOR_free(a->key_algor);
  // The encoding may be the key in the clear.
  ASN1_STRING_clear_free(a->encoded_key);
  EVP_PKEY_free(a->decoded_key);
  if (a->key_bytes_owned) CRYPTO_free(a->key_bytes, source_path, __LINE__);
  CRYPTO_free(a, source_path, __LINE__);
}
