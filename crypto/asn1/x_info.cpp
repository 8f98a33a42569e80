// One entry of a PEM stream: a certificate, a CRL, a private key or a key
// left encrypted, each owned by the entry.
#include "crypto/err/err_raise.h"
#include "tolvane/asn1.h"
#include "tolvane/crypto.h"
#include "tolvane/x509.h"

namespace {

constexpr const char source_path[] = "crypto/asn1/x_info";

}  // namespace

extern "C" X509_INFO* X509_INFO_new(void) {
  auto* ret = static_cast<X509_INFO*>(CRYPTO_zalloc(sizeof(X509_INFO), source_path, __LINE__));
  if (ret == nullptr) err_raise(ERR_LIB_ASN1, ASN1_F_X509_INFO_NEW, ERR_R_MALLOC_FAILURE, source_path);
  return ret;
}

extern "C" void X509_INFO_free(X509_INFO* a) {
  if (a == nullptr) return;
  X509_free(a->cert);
  X509_CRL_free(a->crl);
  X509_PKEY_free(a->private_key);
  CRYPTO_free(a->encrypted_data, source_path, __LINE__);
  CRYPTO_free(a, source_path, __LINE__);
}
