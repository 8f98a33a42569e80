// The public-key context operations a digest context calls on the context
// it carries. They are referenced weakly, so that the library links before
// the public-key layer is built; until then no digest context can carry a
// public-key context. Kept out of the public headers: a declaration there
// binds an interface slot, and a slot bound to an undefined weak symbol
// would call address 0.
#pragma once

#include "tolvane/evp.h"

extern "C" {
void EVP_PKEY_CTX_free(EVP_PKEY_CTX* ctx) __attribute__((weak, visibility("hidden")));
EVP_PKEY_CTX* EVP_PKEY_CTX_dup(EVP_PKEY_CTX* ctx) __attribute__((weak, visibility("hidden")));
int EVP_PKEY_CTX_ctrl(EVP_PKEY_CTX* ctx, int keytype, int optype, int cmd, int p1, void* p2)
    __attribute__((weak, visibility("hidden")));
}

// Frees ctx when it and the public-key layer exist.
inline void evp_pkey_ctx_free(EVP_PKEY_CTX* ctx) {
  if (ctx != nullptr && EVP_PKEY_CTX_free != nullptr) EVP_PKEY_CTX_free(ctx);
}
