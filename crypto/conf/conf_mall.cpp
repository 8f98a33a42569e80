// The configuration modules built into the library.
#include "crypto/conf/conf_ssl.h"
#include "tolvane/asn1.h"
#include "tolvane/conf.h"
#include "tolvane/engine.h"
#include "tolvane/evp.h"

extern "C" void TOLVANE_load_builtin_modules(void) {
  ASN1_add_oid_module();
  ASN1_add_stable_module();
  ENGINE_add_conf_module();
  EVP_add_alg_module();
  conf_add_ssl_module();
}
