// The configuration modules built into the library.
#include "crypto/conf/conf_ssl.h"
#include "tolvane/asn1.h"
#include "tolvane/conf.h"

extern "C" void TOLVANE_load_builtin_modules(void) {
  ASN1_add_oid_module();
  conf_add_ssl_module();
}
