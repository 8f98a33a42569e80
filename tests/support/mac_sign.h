// Computing a MAC through the digest-sign operations, as an application
// does with a MAC key object, with the message fed in given pieces.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "support/vector_files.h"
#include "tolvane/evp.h"

namespace qz_test {

// The tag of msg fed as pieces of the given sizes (the rest in one piece),
// or an empty result when a step fails.
inline bytes mac_sign(EVP_PKEY* key, const EVP_MD* md, const bytes& msg,
                      const std::vector<std::size_t>& pieces = {}) {
  bytes tag;
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  std::size_t len = 0;
  bool ok = EVP_DigestSignInit(ctx, nullptr, md, nullptr, key) == 1;
  std::size_t at = 0;
  for (std::size_t piece : pieces) {
    if (!ok || at + piece > msg.size()) break;
    ok = EVP_DigestUpdate(ctx, msg.data() + at, piece) == 1;
    at += piece;
  }
  ok = ok && EVP_DigestUpdate(ctx, msg.data() + at, msg.size() - at) == 1 &&
       EVP_DigestSignFinal(ctx, nullptr, &len) == 1;
  if (ok) {
    tag.resize(len);
    ok = EVP_DigestSignFinal(ctx, tag.data(), &len) == 1;
    tag.resize(len);
  }
  EVP_MD_CTX_free(ctx);
  if (!ok) tag.clear();
  return tag;
}

// Every split of msg into two pieces, and into pieces of every size
// from 1 to 17, gives the tag of the whole message.
inline void expect_split_calls_agree(EVP_PKEY* key, const EVP_MD* md, const bytes& msg) {
  const bytes whole = mac_sign(key, md, msg);
  ASSERT_FALSE(whole.empty());
  for (std::size_t cut = 0; cut <= msg.size(); ++cut)
    EXPECT_EQ(mac_sign(key, md, msg, {cut}), whole) << "cut at " << cut;
  for (std::size_t size = 1; size <= 17; ++size) {
    std::vector<std::size_t> pieces(msg.size() / size, size);
    EXPECT_EQ(mac_sign(key, md, msg, pieces), whole) << "pieces of " << size;
  }
}

// A size query, then a buffer one byte short of the tag: refused, and the
// context can still finish into a full buffer.
inline void expect_short_buffer_refused(EVP_PKEY* key, const EVP_MD* md, const bytes& msg) {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  std::size_t len = 0;
  ASSERT_EQ(EVP_DigestSignInit(ctx, nullptr, md, nullptr, key), 1);
  ASSERT_EQ(EVP_DigestUpdate(ctx, msg.data(), msg.size()), 1);
  ASSERT_EQ(EVP_DigestSignFinal(ctx, nullptr, &len), 1);
  bytes buf(len + 1, 0xa5);
  std::size_t short_len = len - 1;
  EXPECT_EQ(EVP_DigestSignFinal(ctx, buf.data(), &short_len), 0);
  EXPECT_EQ(buf, bytes(len + 1, 0xa5)) << "a refused final wrote into the buffer";
  std::size_t full_len = len;
  EXPECT_EQ(EVP_DigestSignFinal(ctx, buf.data(), &full_len), 1);
  EXPECT_EQ(full_len, len);
  EXPECT_EQ(bytes(buf.begin(), buf.begin() + static_cast<long>(len)), mac_sign(key, md, msg));
  EVP_MD_CTX_free(ctx);
}

}  // namespace qz_test
