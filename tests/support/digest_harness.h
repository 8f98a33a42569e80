// Driving a digest's init, update and final in different ways, so that the
// tests of every digest check the same things: whole input, one split at
// every position, and pieces of every size.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/vector_files.h"

namespace qz_test {

struct digest_under_test {
  std::function<void()> init;
  std::function<void(const std::uint8_t*, std::size_t)> update;
  std::function<bytes()> final;
};

// Ctx: the state record; Init(Ctx*), Update(Ctx*, data, len) and
// Final(md, Ctx*) in the library's argument order.
template <class Ctx, class Init, class Update, class Final>
digest_under_test make_digest(Init init, Update update, Final final, std::size_t md_len) {
  auto ctx = std::make_shared<Ctx>();
  return {[ctx, init] { init(ctx.get()); },
          [ctx, update](const std::uint8_t* p, std::size_t n) { update(ctx.get(), p, n); },
          [ctx, final, md_len] {
            bytes md(md_len);
            EXPECT_EQ(final(md.data(), ctx.get()), 1);
            return md;
          }};
}

inline bytes digest_pieces(digest_under_test& d, std::span<const std::uint8_t> msg,
                           std::size_t piece) {
  d.init();
  for (std::size_t at = 0; at < msg.size(); at += piece)
    d.update(msg.data() + at, std::min(piece, msg.size() - at));
  return d.final();
}

inline bytes digest_whole(digest_under_test& d, std::span<const std::uint8_t> msg) {
  d.init();
  d.update(msg.data(), msg.size());
  return d.final();
}

inline bytes digest_split(digest_under_test& d, std::span<const std::uint8_t> msg,
                          std::size_t at) {
  d.init();
  d.update(msg.data(), at);
  d.update(msg.data() + at, msg.size() - at);
  return d.final();
}

// Every split position and every piece size up to max_piece give the
// digest of the whole message.
inline void expect_any_feeding(digest_under_test& d, std::span<const std::uint8_t> msg,
                               std::size_t max_piece) {
  bytes whole = digest_whole(d, msg);
  for (std::size_t at = 0; at <= msg.size(); ++at)
    ASSERT_EQ(hex(digest_split(d, msg, at)), hex(whole)) << "split at " << at;
  for (std::size_t piece = 1; piece <= max_piece; ++piece)
    ASSERT_EQ(hex(digest_pieces(d, msg, piece)), hex(whole)) << "pieces of " << piece;
}

inline bytes counting_bytes(std::size_t n) {
  bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i * 7 + 3);
  return b;
}

// Random messages of 0 to blocks_max blocks (and a few bytes more), each
// split at every offset within the first block, against an independent
// implementation's one-shot.
inline void expect_same_as_peer(digest_under_test& d,
                                const std::function<bytes(std::span<const std::uint8_t>)>& peer,
                                std::size_t block, std::size_t blocks_max = 5,
                                int messages = 24, unsigned seed = 1) {
  std::uint32_t x = seed * 2654435761u + 1;
  auto next = [&x] {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
  };
  for (int m = 0; m < messages; ++m) {
    bytes msg(next() % (blocks_max * block + 8));
    for (auto& b : msg) b = static_cast<std::uint8_t>(next());
    std::string want = hex(peer(msg));
    for (std::size_t at = 0; at <= std::min(block, msg.size()); ++at)
      ASSERT_EQ(hex(digest_split(d, msg, at)), want) << "length " << msg.size() << ", split at " << at;
  }
}

using oneshot_fn = unsigned char* (*)(const unsigned char*, std::size_t, unsigned char*);

// A one-shot called without an output buffer returns the same buffer every
// time, and the next call overwrites it.
inline void expect_oneshot_buffer_shared(oneshot_fn f, std::size_t md_len) {
  const unsigned char a[] = "a", b[] = "b";
  unsigned char* first = f(a, 1, nullptr);
  std::string first_hex = hex(first, md_len);
  unsigned char* second = f(b, 1, nullptr);
  EXPECT_EQ(first, second);
  EXPECT_NE(hex(second, md_len), first_hex);
  bytes own(md_len);
  EXPECT_EQ(f(a, 1, own.data()), own.data());
  EXPECT_EQ(hex(own), first_hex);
}

}  // namespace qz_test
