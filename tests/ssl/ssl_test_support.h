// Owners of contexts, connections, certificates and keys for the TLS tests.
#pragma once

#include <memory>

#include "ssl/ssl_local.h"
#include "tolvane/evp.h"
#include "tolvane/x509.h"

namespace ssl_test {

// Like the three deleters below, hands the pointer to its type's free call, so a test that leaves
// early on a failed ASSERT still releases it. unique_ptr skips the call when it holds null.
struct ctx_free {
  void operator()(SSL_CTX* ctx) const { SSL_CTX_free(ctx); }
};
struct ssl_free {
  void operator()(SSL* s) const { SSL_free(s); }
};
struct x509_free {
  void operator()(X509* x) const { X509_free(x); }
};
struct pkey_free {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
using ctx_ptr = std::unique_ptr<SSL_CTX, ctx_free>;
using ssl_ptr = std::unique_ptr<SSL, ssl_free>;
using x509_ptr = std::unique_ptr<X509, x509_free>;
using pkey_ptr = std::unique_ptr<EVP_PKEY, pkey_free>;

}  // namespace ssl_test
