// The configuration module "alg_section". Its one option, "fips_mode", may
// only be false: the library has no FIPS mode.
#include <cstring>

#include "crypto/err/err_raise.h"
#include "tolvane/conf.h"
#include "tolvane/evp.h"
#include "tolvane/x509v3.h"

namespace {

constexpr const char source_path[] = "crypto/evp/evp_cnf";

void raise(int reason) { err_raise(ERR_LIB_EVP, EVP_F_ALG_MODULE_INIT, reason, source_path); }

// The module's configured value names the section to read. A result of 0 means the set-up failed,
// and each failure leaves an error in the queue.
int alg_module_init(CONF_IMODULE* md, const CONF* cnf) {
  STACK_OF(CONF_VALUE)* sktmp = NCONF_get_section(cnf, CONF_imodule_get_value(md));
  if (sktmp == nullptr) {
    raise(EVP_R_ERROR_LOADING_SECTION);
    return 0;
  }
  for (int i = 0; i < sk_CONF_VALUE_num(sktmp); ++i) {
    auto* oval = sk_CONF_VALUE_value(sktmp, i);
    if (std::strcmp(oval->name, "fips_mode") != 0) {
      raise(EVP_R_UNKNOWN_OPTION);
      ERR_add_error_data(4, "name=", oval->name, ", value=", oval->value);
      // An unknown option is reported but does not stop the loop, so the function can return 1
      // with errors queued.
      continue;
    }
    int fips_mode = 0;
    if (!X509V3_get_value_bool(oval, &fips_mode)) {
      raise(EVP_R_INVALID_FIPS_MODE);
      return 0;
    }
    // A false value leaves 0 here and passes, so "fips_mode" may be present as long as it is off.
    if (fips_mode > 0) {
      raise(EVP_R_FIPS_MODE_NOT_SUPPORTED);
      return 0;
    }
  }
  return 1;
}

}  // namespace

// The null finish function means there is nothing to undo: alg_module_init keeps no state.
extern "C" void EVP_add_alg_module(void) { CONF_module_add("alg_section", alg_module_init, nullptr); }
