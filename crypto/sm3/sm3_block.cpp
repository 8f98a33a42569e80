// The SM3 compression function (GB/T 32905-2016, 5.3).
#include <bit>

#include "crypto/byte_order.h"
#include "crypto/sm3/sm3.h"
#include "tolvane/crypto.h"

namespace {

struct rotated_constants {
  std::uint32_t t[64];
};

// T_j rotated left by j mod 32, for every round.
constexpr rotated_constants make_constants() {
  rotated_constants c{};
  // The shift wraps at 32, so round 33 rotates its constant by 1, as round 1 does. The table is
  // built at compile time.
  for (int j = 0; j < 64; ++j) c.t[j] = std::rotl(j < 16 ? 0x79cc4519u : 0x7a879d8au, j % 32);
  return c;
}
constexpr rotated_constants T = make_constants();

inline std::uint32_t p0(std::uint32_t x) { return x ^ std::rotl(x, 9) ^ std::rotl(x, 17); }
inline std::uint32_t p1(std::uint32_t x) { return x ^ std::rotl(x, 15) ^ std::rotl(x, 23); }

// Rounds J .. 63 over the expanded words w (68 of them); the working words
// are renamed instead of moved.
template <int J>
inline void rounds(const std::uint32_t* w, std::uint32_t a, std::uint32_t b, std::uint32_t c,
                   std::uint32_t d, std::uint32_t e, std::uint32_t f, std::uint32_t g,
                   std::uint32_t h, std::uint32_t* out) {
  // Each instance handles one round and calls the next; J == 64 ends the recursion.
  if constexpr (J < 64) {
    std::uint32_t a12 = std::rotl(a, 12);
    std::uint32_t ss1 = std::rotl(a12 + e + T.t[J], 7);
    std::uint32_t ss2 = ss1 ^ a12;
    std::uint32_t ff, gg;
    if constexpr (J < 16) {
      ff = a ^ b ^ c;
      gg = e ^ f ^ g;
    } else {
      // Majority: a result bit is set when at least two of a, b and c have it set.
      ff = (a & b) | ((a | b) & c);
      // Choice: a set bit in e takes the bit of f, a clear one that of g.
      gg = ((f ^ g) & e) ^ g;
    }
    // Round 63 reads w[67], hence the 68 expanded words.
    std::uint32_t tt1 = ff + d + ss2 + (w[J] ^ w[J + 4]);
    std::uint32_t tt2 = gg + h + ss1 + w[J];
    rounds<J + 1>(w, tt1, a, std::rotl(b, 9), c, p0(tt2), e, std::rotl(f, 19), g, out);
  } else {
    // The working words were passed by value, so out still holds the state from before this block;
    // SM3 mixes it in with XOR, not addition.
    out[0] ^= a;
    out[1] ^= b;
    out[2] ^= c;
    out[3] ^= d;
    out[4] ^= e;
    out[5] ^= f;
    out[6] ^= g;
    out[7] ^= h;
  }
}

}  // namespace

void sm3_block_data_order(std::uint32_t* h, const void* in, std::size_t blocks) {
  auto* p = static_cast<const unsigned char*>(in);
  std::uint32_t w[68];
  for (; blocks != 0; --blocks, p += SM3_CBLOCK) {
    for (int i = 0; i < 16; ++i) w[i] = tolv::load_be32(p + 4 * i);
    // Must run upwards, since w[i] depends on w[i - 3].
    for (int i = 16; i < 68; ++i)
      w[i] = p1(w[i - 16] ^ w[i - 9] ^ std::rotl(w[i - 3], 15)) ^ std::rotl(w[i - 13], 7) ^ w[i - 6];
    rounds<0>(w, h[0], h[1], h[2], h[3], h[4], h[5], h[6], h[7], h);
  }
  TOLVANE_cleanse(w, sizeof w);
}
