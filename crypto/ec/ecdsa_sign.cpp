// The ECDSA signing fronts: each forwards to the key method's slot.
#include "crypto/ec/ec_local.h"

namespace {

// Dispatches signing calls to the key's method table and raises an error when the slot is empty.
// The short forms call the _ex forms with no precomputed values. eckey must not be null, since its
// method is read first.
constexpr const char* source_path = "crypto/ec/ecdsa_sign";

}  // namespace

extern "C" {

ECDSA_SIG* ECDSA_do_sign(const unsigned char* dgst, int dlen, EC_KEY* eckey) {
  return ECDSA_do_sign_ex(dgst, dlen, nullptr, nullptr, eckey);
}

// kinv and rp belong together, as made by ECDSA_sign_setup. The built-in signer uses them only
// when both are given and otherwise draws a fresh nonce.
ECDSA_SIG* ECDSA_do_sign_ex(const unsigned char* dgst, int dlen, const BIGNUM* kinv,
                            const BIGNUM* rp, EC_KEY* eckey) {
  if (eckey->method->sign_sig == nullptr) {
    ec_raise(EC_F_ECDSA_DO_SIGN_EX, EC_R_OPERATION_NOT_SUPPORTED, source_path);
    return nullptr;
  }
  return ec_call(eckey->method->sign_sig, dgst, dlen, kinv, rp, eckey);
}

int ECDSA_sign(int type, const unsigned char* dgst, int dlen, unsigned char* sig,
               unsigned int* siglen, EC_KEY* eckey) {
  return ECDSA_sign_ex(type, dgst, dlen, sig, siglen, nullptr, nullptr, eckey);
}

int ECDSA_sign_ex(int type, const unsigned char* dgst, int dlen, unsigned char* sig,
                  unsigned int* siglen, const BIGNUM* kinv, const BIGNUM* r, EC_KEY* eckey) {
  if (eckey->method->sign == nullptr) {
    ec_raise(EC_F_ECDSA_SIGN_EX, EC_R_OPERATION_NOT_SUPPORTED, source_path);
    return 0;
  }
  return ec_call(eckey->method->sign, type, dgst, dlen, sig, siglen, kinv, r, eckey);
}

// Values made here serve one signature only: two digests signed with the same nonce reveal the
// private key.
int ECDSA_sign_setup(EC_KEY* eckey, BN_CTX* ctx, BIGNUM** kinvp, BIGNUM** rp) {
  if (eckey->method->sign_setup == nullptr) {
    ec_raise(EC_F_ECDSA_SIGN_SETUP, EC_R_OPERATION_NOT_SUPPORTED, source_path);
    return 0;
  }
  return ec_call(eckey->method->sign_setup, eckey, ctx, kinvp, rp);
}

}  // extern "C"
