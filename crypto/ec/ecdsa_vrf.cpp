// The ECDSA verification fronts: each forwards to the key method's slot.
#include "crypto/ec/ec_local.h"

namespace {

// Each function tests its own slot in the key's method table and passes the slot's result back
// unchanged through ec_call. The key and its method must be non-null, as both are read before any
// check.
constexpr const char* source_path = "crypto/ec/ecdsa_vrf";

}  // namespace

extern "C" {

int ECDSA_do_verify(const unsigned char* dgst, int dgst_len, const ECDSA_SIG* sig,
                    EC_KEY* eckey) {
  if (eckey->method->verify_sig == nullptr) {
    ec_raise(EC_F_ECDSA_DO_VERIFY, EC_R_OPERATION_NOT_SUPPORTED, source_path);
    // -1 counts as true in C, so callers must test for a positive result.
    return -1;
  }
  return ec_call(eckey->method->verify_sig, dgst, dgst_len, sig, eckey);
}

int ECDSA_verify(int type, const unsigned char* dgst, int dgst_len, const unsigned char* sigbuf,
                 int sig_len, EC_KEY* eckey) {
  if (eckey->method->verify == nullptr) {
    ec_raise(EC_F_ECDSA_VERIFY, EC_R_OPERATION_NOT_SUPPORTED, source_path);
    return -1;
  }
  return ec_call(eckey->method->verify, type, dgst, dgst_len, sigbuf, sig_len, eckey);
}

}  // extern "C"
