// The FIPS mode switch: this build has no FIPS module, so the mode stays off.
#include "crypto/err/err_raise.h"
#include "tolvane/crypto.h"

extern "C" int FIPS_mode(void) { return 0; }

extern "C" int FIPS_mode_set(int on) {
  if (on == 0) return 1;
  err_raise(ERR_LIB_CRYPTO, CRYPTO_F_FIPS_MODE_SET, CRYPTO_R_FIPS_MODE_NOT_SUPPORTED,
            "crypto/o_fips");
  return 0;
}
