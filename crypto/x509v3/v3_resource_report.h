// How the RFC 3779 path checks report: the verification codes they use and
// one reporter that hands each error to the context's callback, or ends
// the check when there is no context.
#pragma once

#include "crypto/x509/x509_vfy_local.h"
#include "frame/callback.h"
#include "tolvane/x509.h"

namespace resource_check {

constexpr int unspecified = 1;
constexpr int out_of_memory = 17;
constexpr int invalid_extension = 41;
constexpr int unnested_resource = 46;

struct reporter {
  X509_STORE_CTX* ctx;
  int result = 1;

  // The error for the certificate at depth; false when the check ends.
  bool report(int error, int depth, X509* x) {
    if (ctx == nullptr) {
      result = 0;
      return false;
    }
    ctx->error = error;
    ctx->error_depth = depth;
    ctx->current_cert = x;
    result = frame::invoke_callback(ctx->verify_cb, 0, ctx);
    return result != 0;
  }
};

// The preconditions both checks share; on failure a context gets error 1.
inline bool usable(X509_STORE_CTX* ctx, STACK_OF(X509)* chain, const void* set) {
  if (chain != nullptr && sk_X509_num(chain) > 0 && (ctx != nullptr || set != nullptr) &&
      (ctx == nullptr || ctx->verify_cb != nullptr))
    return true;
  if (ctx != nullptr) ctx->error = unspecified;
  return false;
}

}  // namespace resource_check
