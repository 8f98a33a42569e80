// Deriving through a key-derivation context as the TLS code does: a
// context for the type, derive_init, controls, derive.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>

#include "support/vector_files.h"
#include "tolvane/err.h"
#include "tolvane/evp.h"
#include "tolvane/kdf.h"

namespace kdf_test {

using qz_test::bytes;

// Owns the context: the destructor frees it, and copying is deleted because two owners would free
// it twice.
struct derive_ctx {
  EVP_PKEY_CTX* ctx;
  // The checks are EXPECT because the ASSERT macros return from the function, which a constructor
  // does not allow.
  explicit derive_ctx(int type) : ctx(EVP_PKEY_CTX_new_id(type, nullptr)) {
    EXPECT_NE(ctx, nullptr);
    EXPECT_EQ(EVP_PKEY_derive_init(ctx), 1);
  }
  ~derive_ctx() { EVP_PKEY_CTX_free(ctx); }
  derive_ctx(const derive_ctx&) = delete;
  derive_ctx& operator=(const derive_ctx&) = delete;

  int ctrl(int cmd, const bytes& b) {
    return EVP_PKEY_CTX_ctrl(ctx, -1, EVP_PKEY_OP_DERIVE, cmd, static_cast<int>(b.size()),
                             const_cast<unsigned char*>(b.data()));
  }
  int ctrl_md(int cmd, const EVP_MD* md) {
    return EVP_PKEY_CTX_ctrl(ctx, -1, EVP_PKEY_OP_DERIVE, cmd, 0, const_cast<EVP_MD*>(md));
  }
  int str(const char* name, const char* value) { return EVP_PKEY_CTX_ctrl_str(ctx, name, value); }
  // The derived bytes, or empty when derive fails.
  bytes derive(std::size_t len) {
    bytes out(len);
    // The length goes in as the buffer size and comes back as the bytes written, which may be
    // fewer: HKDF extract-only with SHA-256 turns 64 into 32.
    std::size_t got = len;
    if (EVP_PKEY_derive(ctx, out.data(), &got) != 1) return {};
    out.resize(got);
    return out;
  }
};

// Takes the oldest queued error and then wants the queue empty, so errors left by earlier calls
// must be cleared first. The queue is empty afterwards if the check passes.
inline void expect_only_kdf_error(int func, int reason) {
  const unsigned long e = ERR_get_error();
  EXPECT_EQ(ERR_GET_LIB(e), ERR_LIB_KDF);
  EXPECT_EQ(ERR_GET_FUNC(e), func);
  EXPECT_EQ(ERR_GET_REASON(e), reason);
  EXPECT_EQ(ERR_get_error(), 0u) << "more than one error queued";
}

}  // namespace kdf_test
