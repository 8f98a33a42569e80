// Owners of contexts and connections for the TLS tests.
#pragma once

#include <memory>

#include "ssl/ssl_local.h"

namespace ssl_test {

struct ctx_free {
  void operator()(SSL_CTX* ctx) const { SSL_CTX_free(ctx); }
};
struct ssl_free {
  void operator()(SSL* s) const { SSL_free(s); }
};
using ctx_ptr = std::unique_ptr<SSL_CTX, ctx_free>;
using ssl_ptr = std::unique_ptr<SSL, ssl_free>;

}  // namespace ssl_test
