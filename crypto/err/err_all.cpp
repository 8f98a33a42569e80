// Loads the error texts of every crypto library. The TLS library loads its
// own texts.
#include "crypto/init_steps.h"
#include "frame/callback.h"
#include "tolvane/buffer.h"
#include "tolvane/err.h"

int err_load_crypto_strings_int() {
  using loader = int (*)();
  constexpr loader loaders[] = {
      ERR_load_ERR_strings,    ERR_load_BN_strings,     ERR_load_RSA_strings,
      ERR_load_DH_strings,     ERR_load_EVP_strings,    ERR_load_BUF_strings,
      ERR_load_OBJ_strings,    ERR_load_PEM_strings,    ERR_load_DSA_strings,
      ERR_load_X509_strings,   ERR_load_ASN1_strings,   ERR_load_CONF_strings,
      ERR_load_CRYPTO_strings, ERR_load_COMP_strings,   ERR_load_EC_strings,
      ERR_load_BIO_strings,    ERR_load_PKCS7_strings,  ERR_load_X509V3_strings,
      ERR_load_PKCS12_strings, ERR_load_RAND_strings,   ERR_load_DSO_strings,
      ERR_load_TS_strings,     ERR_load_ENGINE_strings, ERR_load_OCSP_strings,
      ERR_load_UI_strings,     ERR_load_CMS_strings,    ERR_load_CT_strings,
      ERR_load_ASYNC_strings,  ERR_load_KDF_strings,    ERR_load_STORE_strings,
  };
  for (loader load : loaders) {
    if (!frame::invoke_callback(load)) return 0;
  }
  return 1;
}
