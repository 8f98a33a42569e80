// Digest contexts for the tests: an owning handle, a record's digest of a
// message through a context, and the error the last call left.
#pragma once

#include <memory>
#include <span>

#include "support/digest_harness.h"
#include "tolvane/err.h"
#include "tolvane/evp.h"

namespace evp_test {

using qz_test::bytes;

struct md_ctx_free {
  void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
using md_ctx_ptr = std::unique_ptr<EVP_MD_CTX, md_ctx_free>;

inline md_ctx_ptr new_md_ctx() { return md_ctx_ptr(EVP_MD_CTX_new()); }

// The record's init, update and final through a context of the harness.
inline qz_test::digest_under_test through_context(const EVP_MD* md) {
  std::shared_ptr<EVP_MD_CTX> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  return {[ctx, md] { EXPECT_EQ(EVP_DigestInit_ex(ctx.get(), md, nullptr), 1); },
          [ctx](const std::uint8_t* p, std::size_t n) {
            EXPECT_EQ(EVP_DigestUpdate(ctx.get(), p, n), 1);
          },
          [ctx, md] {
            bytes out(static_cast<std::size_t>(EVP_MD_size(md)));
            unsigned int size = 0;
            EXPECT_EQ(EVP_DigestFinal_ex(ctx.get(), out.data(), &size), 1);
            EXPECT_EQ(size, out.size());
            return out;
          }};
}

inline bytes oneshot(const EVP_MD* md, std::span<const std::uint8_t> msg) {
  bytes out(EVP_MAX_MD_SIZE);
  unsigned int size = 0;
  EXPECT_EQ(EVP_Digest(msg.data(), msg.size(), out.data(), &size, md, nullptr), 1);
  out.resize(size);
  return out;
}

// The reason of the newest error, which is taken off the queue with all
// older ones; 0 when the queue is empty.
inline int last_reason() {
  const unsigned long code = ERR_peek_last_error();
  ERR_clear_error();
  return ERR_GET_REASON(code);
}

inline int last_function() { return ERR_GET_FUNC(ERR_peek_last_error()); }

}  // namespace evp_test
