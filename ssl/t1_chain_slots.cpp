// Chain checks of every key slot, and the application's own chain check.
#include "ssl/cert_local.h"
#include "ssl/t1_lib_local.h"

extern "C" {

void tls1_set_cert_validity(SSL* s) {
  for (int i = 0; i < static_cast<int>(SSL_PKEY_NUM); ++i) {
    tls1_check_chain(s, nullptr, nullptr, nullptr, i);
  }
}

int SSL_check_chain(SSL* s, X509* x, EVP_PKEY* pk, STACK_OF(X509) * chain) {
  return tls1_check_chain(s, x, pk, chain, -1);
}

}  // extern "C"
