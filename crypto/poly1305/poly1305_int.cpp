// Poly1305 with 32-bit limbs: h in five words (the fifth holds the bits
// from 2^128 on), r in four, and the products that land at 2^130 or above
// folded back with 5/4 r, exact because the clamp clears r's low bits.
#include <cstring>

#include "crypto/poly1305/poly1305_core.h"
#include "crypto/poly1305/poly1305_local.h"

namespace {

// The layout of the state area: r starts at its ninth word.
struct int_state {
  std::uint32_t h[5];
  std::uint32_t unused[3];
  std::uint32_t r[4];
};
static_assert(sizeof(int_state) <= poly1305_state_size);

int_state load(const void* ctx) {
  int_state st;
  std::memcpy(&st, ctx, sizeof st);
  return st;
}

}  // namespace

extern "C" int poly1305_init_int(void* ctx, const unsigned char key[16]) {
  int_state st{};
  if (key != nullptr) {
    for (int i = 0; i < 4; ++i) st.r[i] = poly1305::clamp(poly1305::load_le32(key + 4 * i), i);
    std::memcpy(ctx, &st, sizeof st);
  } else {
    std::memcpy(ctx, &st.h, sizeof st.h);
  }
  return 0;
}

extern "C" void poly1305_blocks_int(void* ctx, const unsigned char* in, size_t len, unsigned int padbit) {
  if (len < 16) return;
  int_state st = load(ctx);
  const std::uint32_t r0 = st.r[0], r1 = st.r[1], r2 = st.r[2], r3 = st.r[3];
  const std::uint32_t s1 = r1 + (r1 >> 2), s2 = r2 + (r2 >> 2), s3 = r3 + (r3 >> 2);
  std::uint32_t h0 = st.h[0], h1 = st.h[1], h2 = st.h[2], h3 = st.h[3], h4 = st.h[4];

  for (; len >= 16; len -= 16, in += 16) {
    std::uint64_t t = std::uint64_t{h0} + poly1305::load_le32(in);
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
    // keeps two bits plus the carry.
    const std::uint32_t c = (h4 >> 2) + (h4 & ~3u);
    h4 &= 3;
    t = std::uint64_t{h0} + c;
    h0 = static_cast<std::uint32_t>(t);
    t = (t >> 32) + h1;
    h1 = static_cast<std::uint32_t>(t);
    t = (t >> 32) + h2;
    h2 = static_cast<std::uint32_t>(t);
    t = (t >> 32) + h3;
    h3 = static_cast<std::uint32_t>(t);
    h4 += static_cast<std::uint32_t>(t >> 32);
  }

  st.h[0] = h0, st.h[1] = h1, st.h[2] = h2, st.h[3] = h3, st.h[4] = h4;
  std::memcpy(ctx, &st.h, sizeof st.h);
}

extern "C" void poly1305_emit_int(void* ctx, unsigned char mac[16], const std::uint32_t nonce[4]) {
  const int_state st = load(ctx);
  poly1305::finish(st.h, mac, nonce);
}
