// Domain parameters passed down a chain to keys that lack them.
#include "crypto/err/err_raise.h"
#include "tolvane/err.h"
#include "tolvane/evp.h"
#include "tolvane/x509.h"

namespace {

constexpr const char source_path[] = "crypto/x509/x509_vfy_pkparams";

void raise(int reason) { err_raise(ERR_LIB_X509, X509_F_X509_GET_PUBKEY_PARAMETERS, reason, source_path); }

}  // namespace

// With a null pkey only the chain's own keys are filled. A pkey that already has its parameters
// returns 1 at once and leaves the chain untouched.
extern "C" int X509_get_pubkey_parameters(EVP_PKEY* pkey, STACK_OF(X509)* chain) {
  if (pkey != nullptr && !EVP_PKEY_missing_parameters(pkey)) return 1;
  const int num = sk_X509_num(chain);
  int i = 0;
  EVP_PKEY* source = nullptr;
  for (; i < num; ++i) {
    EVP_PKEY* key = X509_get0_pubkey(sk_X509_value(chain, i));
    // A certificate whose key cannot be read ends the search, even if a later one could have
    // supplied the parameters.
    if (key == nullptr) {
      raise(X509_R_UNABLE_TO_GET_CERTS_PUBLIC_KEY);
      return 0;
    }
    if (!EVP_PKEY_missing_parameters(key)) {
      source = key;
      break;
    }
  }
  // Every key lacking them is no source either.
  if (source == nullptr) {
    raise(X509_R_UNABLE_TO_FIND_PARAMETERS_IN_CHAIN);
    return 0;
  }
  // The certificates before i all lack parameters. With the source at index 2, indices 1 and 0 are
  // filled; at index 0 the loop does not run.
  for (int j = i - 1; j >= 0; --j) EVP_PKEY_copy_parameters(X509_get0_pubkey(sk_X509_value(chain, j)), source);
  if (pkey != nullptr) EVP_PKEY_copy_parameters(pkey, source);
  return 1;
}
