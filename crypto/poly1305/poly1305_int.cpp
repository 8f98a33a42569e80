// Poly1305 with 32-bit limbs: h in five words (the fifth holds the bits
// from 2^128 on), r in four, and the products that land at 2^130 or above
// folded back with 5/4 r, exact because the clamp clears r's low bits.
#include <cstring>

#include "crypto/poly1305/poly1305_core.h"
#include "crypto/poly1305/poly1305_local.h"

namespace {

// The state area as 32-bit words: h in words 0 to 4, r from the ninth on.
// Read and written word by word, so that no copy of r is left behind.
constexpr int h_at = 0;
constexpr int r_at = 8;
static_assert(4 * (r_at + 4) <= poly1305_state_size);

std::uint32_t word(const void* ctx, int i) {
  std::uint32_t w;
  std::memcpy(&w, static_cast<const unsigned char*>(ctx) + 4 * i, 4);
  return w;
}

void set_word(void* ctx, int i, std::uint32_t w) {
  std::memcpy(static_cast<unsigned char*>(ctx) + 4 * i, &w, 4);
}

}  // namespace

extern "C" int poly1305_init_int(void* ctx, const unsigned char key[16]) {
  for (int i = 0; i < 5; ++i) set_word(ctx, h_at + i, 0);
  if (key != nullptr) {
    for (int i = 0; i < 4; ++i) {
      set_word(ctx, r_at + i, poly1305::clamp(poly1305::load_le32(key + 4 * i), i));
    }
  }
  return 0;
}

extern "C" void poly1305_blocks_int(void* ctx, const unsigned char* in, size_t len,
                                    unsigned int padbit) {
  if (len < 16) return;
  const std::uint32_t r0 = word(ctx, r_at), r1 = word(ctx, r_at + 1), r2 = word(ctx, r_at + 2);
  const std::uint32_t r3 = word(ctx, r_at + 3);
  const std::uint32_t s1 = r1 + (r1 >> 2), s2 = r2 + (r2 >> 2), s3 = r3 + (r3 >> 2);
  std::uint32_t h0 = word(ctx, h_at), h1 = word(ctx, h_at + 1), h2 = word(ctx, h_at + 2);
  std::uint32_t h3 = word(ctx, h_at + 3), h4 = word(ctx, h_at + 4);

  // The folded-back top bits of the last product, carried together with the
  // next block.
  std::uint32_t c = 0;
  for (; len >= 16; len -= 16, in += 16) {
    std::uint64_t t = std::uint64_t{h0} + c + poly1305::load_le32(in);
    h0 = static_cast<std::uint32_t>(t);
    t = (t >> 32) + h1 + poly1305::load_le32(in + 4);
    h1 = static_cast<std::uint32_t>(t);
    t = (t >> 32) + h2 + poly1305::load_le32(in + 8);
    h2 = static_cast<std::uint32_t>(t);
    t = (t >> 32) + h3 + poly1305::load_le32(in + 12);
    h3 = static_cast<std::uint32_t>(t);
    h4 += static_cast<std::uint32_t>(t >> 32) + padbit;

    using u64 = std::uint64_t;
    const u64 d0 = u64{h0} * r0 + u64{h1} * s3 + u64{h2} * s2 + u64{h3} * s1;
    u64 d1 = u64{h0} * r1 + u64{h1} * r0 + u64{h2} * s3 + u64{h3} * s2 + u64{h4} * s1;
    u64 d2 = u64{h0} * r2 + u64{h1} * r1 + u64{h2} * r0 + u64{h3} * s3 + u64{h4} * s2;
    u64 d3 = u64{h0} * r3 + u64{h1} * r2 + u64{h2} * r1 + u64{h3} * r0 + u64{h4} * s3;
    h4 *= r0;

    h0 = static_cast<std::uint32_t>(d0);
    d1 += d0 >> 32;
    h1 = static_cast<std::uint32_t>(d1);
    d2 += d1 >> 32;
    h2 = static_cast<std::uint32_t>(d2);
    d3 += d2 >> 32;
    h3 = static_cast<std::uint32_t>(d3);
    h4 += static_cast<std::uint32_t>(d3 >> 32);

    // The part at or above 2^130, times 5, goes back to the bottom; h4
    // keeps two bits.
    c = (h4 >> 2) + (h4 & ~3u);
    h4 &= 3;
  }
  std::uint64_t t = std::uint64_t{h0} + c;
  h0 = static_cast<std::uint32_t>(t);
  t = (t >> 32) + h1;
  h1 = static_cast<std::uint32_t>(t);
  t = (t >> 32) + h2;
  h2 = static_cast<std::uint32_t>(t);
  t = (t >> 32) + h3;
  h3 = static_cast<std::uint32_t>(t);
  h4 += static_cast<std::uint32_t>(t >> 32);

  set_word(ctx, h_at, h0), set_word(ctx, h_at + 1, h1), set_word(ctx, h_at + 2, h2);
  set_word(ctx, h_at + 3, h3), set_word(ctx, h_at + 4, h4);
}

extern "C" void poly1305_emit_int(void* ctx, unsigned char mac[16], const std::uint32_t nonce[4]) {
  std::uint32_t h[5];
  for (int i = 0; i < 5; ++i) h[i] = word(ctx, h_at + i);
  poly1305::finish(h, mac, nonce);
}
