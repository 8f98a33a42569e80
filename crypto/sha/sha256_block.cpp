// The portable SHA-256 compression function (FIPS 180-4, 6.2.2).
#include <bit>

#include "crypto/byte_order.h"
#include "crypto/sha/sha_local.h"
#include "tolvane/crypto.h"

namespace {

// Indexed by round number, so the order of the entries matters.
constexpr std::uint32_t K256[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5,
    0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3,
    0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc,
    0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7,
    0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13,
    0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3,
    0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5,
    0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208,
    0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

// The two big sigmas mix the working words a and e; the two small ones expand the message schedule
// and end in a plain shift, which drops bits instead of rotating them.
inline std::uint32_t big_sigma0(std::uint32_t x) {
  return std::rotr(x, 2) ^ std::rotr(x, 13) ^ std::rotr(x, 22);
}
inline std::uint32_t big_sigma1(std::uint32_t x) {
  return std::rotr(x, 6) ^ std::rotr(x, 11) ^ std::rotr(x, 25);
}
inline std::uint32_t sigma0(std::uint32_t x) { return std::rotr(x, 7) ^ std::rotr(x, 18) ^ (x >> 3); }
inline std::uint32_t sigma1(std::uint32_t x) {
  return std::rotr(x, 17) ^ std::rotr(x, 19) ^ (x >> 10);
}

// Rounds I .. 63; the eight working words are renamed instead of moved.
template <int I>
inline void rounds(std::uint32_t* w, std::uint32_t a, std::uint32_t b, std::uint32_t c,
                   std::uint32_t d, std::uint32_t e, std::uint32_t f, std::uint32_t g,
                   std::uint32_t h, std::uint32_t* out) {
  // The recursion ends at compile time; the instance for I = 64 only adds the result.
  if constexpr (I < 64) {
    std::uint32_t x;
    if constexpr (I < 16) {
      x = w[I];
    } else {
      // The schedule is a ring of sixteen words. The slot being replaced still holds the word from
      // sixteen rounds back, hence the +=: round 16 adds to w[0] from w[14], w[9] and w[1].
      x = w[I & 15] += sigma1(w[(I + 14) & 15]) + w[(I + 9) & 15] + sigma0(w[(I + 1) & 15]);
    }
    // The bitwise choice takes f where e has a 1 and g where it has a 0.
    std::uint32_t t1 = h + big_sigma1(e) + (((f ^ g) & e) ^ g) + K256[I] + x;
    // The second term is the bitwise majority of a, b and c.
    std::uint32_t t2 = big_sigma0(a) + ((a & b) | ((a | b) & c));
    rounds<I + 1>(w, t1 + t2, a, b, c, d + t1, e, f, g, out);
  } else {
    // The working words were passed by value, so out still holds the chaining values from before
    // this block.
    out[0] += a;
    out[1] += b;
    out[2] += c;
    out[3] += d;
    out[4] += e;
    out[5] += f;
    out[6] += g;
    out[7] += h;
  }
}

}  // namespace

void sha256_block_portable(std::uint32_t* h, const void* in, std::size_t blocks) {
  auto* p = static_cast<const unsigned char*>(in);
  std::uint32_t w[16];
  for (; blocks != 0; --blocks, p += 64) {
    // Reloaded for each block, because the rounds overwrite all sixteen words.
    for (int i = 0; i < 16; ++i) w[i] = tolv::load_be32(p + 4 * i);
    rounds<0>(w, h[0], h[1], h[2], h[3], h[4], h[5], h[6], h[7], h);
  }
  TOLVANE_cleanse(w, sizeof w);
}
