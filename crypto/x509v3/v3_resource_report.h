// How the RFC 3779 path checks report: with a context each error goes to
// its callback, which decides whether to go on; without one the first error
// ends the check with 0.
#pragma once

#include "crypto/x509/x509_vfy_local.h"
#include "tolvane/x509.h"

namespace resource_check {

struct reporter {
  X509_STORE_CTX* ctx;
  int result = 1;

  // The error for the certificate at depth; false when the check ends.
  bool report(int error, int depth, X509* x) {
    result = ctx != nullptr ? verify_cb_cert(ctx, x, depth, error) : 0;
    return result != 0;
  }
};

// The preconditions both checks share; on failure a context gets error 1.
inline bool usable(X509_STORE_CTX* ctx, STACK_OF(X509)* chain, const void* set) {
  if (chain != nullptr && sk_X509_num(chain) > 0 && (ctx != nullptr || set != nullptr) &&
      (ctx == nullptr || ctx->verify_cb != nullptr))
    return true;
  if (ctx != nullptr) ctx->error = x509_vfy_code::unspecified;
  return false;
}

}  // namespace resource_check
