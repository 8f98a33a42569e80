// Loads the error texts of every crypto library, in this order, stopping at
// the first loader that fails. The TLS library loads its own texts.
#include "crypto/init_steps.h"
#include "tolvane/buffer.h"
#include "tolvane/err.h"

namespace {

template <int (*... loaders)()>
int load_in_order() {
  return (... && (loaders() != 0)) ? 1 : 0;
}

}  // namespace

int err_load_crypto_strings_int() {
  return load_in_order<ERR_load_ERR_strings, ERR_load_BN_strings, ERR_load_RSA_strings,
                       ERR_load_DH_strings, ERR_load_EVP_strings, ERR_load_BUF_strings,
                       ERR_load_OBJ_strings, ERR_load_PEM_strings, ERR_load_DSA_strings,
                       ERR_load_X509_strings, ERR_load_ASN1_strings, ERR_load_CONF_strings,
                       ERR_load_CRYPTO_strings, ERR_load_COMP_strings, ERR_load_EC_strings,
                       ERR_load_BIO_strings, ERR_load_PKCS7_strings, ERR_load_X509V3_strings,
                       ERR_load_PKCS12_strings, ERR_load_RAND_strings, ERR_load_DSO_strings,
                       ERR_load_TS_strings, ERR_load_ENGINE_strings, ERR_load_OCSP_strings,
                       ERR_load_UI_strings, ERR_load_CMS_strings, ERR_load_CT_strings,
                       ERR_load_ASYNC_strings, ERR_load_KDF_strings, ERR_load_STORE_strings>();
}
