// The SHA-1 compression function (FIPS 180-4, 6.1.2).
#include <bit>

#include "crypto/md32_common.h"
#include "crypto/sha/sha_local.h"

namespace {

template <int Step>
inline std::uint32_t f(std::uint32_t b, std::uint32_t c, std::uint32_t d) {
  if constexpr (Step < 20) {
    return ((c ^ d) & b) ^ d;
  } else if constexpr (Step < 40 || Step >= 60) {
    return b ^ c ^ d;
  } else {
    // The two terms never share a set bit, so they add; a sum lets the
    // compiler fold them into e in either order.
    return (b & c) + ((b ^ c) & d);
  }
}

template <int Step>
inline constexpr std::uint32_t k = Step < 20 ? 0x5a827999 : Step < 40 ? 0x6ed9eba1
                                 : Step < 60 ? 0x8f1bbcdc : 0xca62c1d6;

// Steps Step .. 79, with the five working words renamed instead of moved.
// The first sixteen read their message word straight from the block.
template <int Step>
inline void steps(const unsigned char* p, std::uint32_t* w, std::uint32_t& a, std::uint32_t& b,
                  std::uint32_t& c, std::uint32_t& d, std::uint32_t& e) {
  if constexpr (Step < 80) {
    std::uint32_t x;
    if constexpr (Step < 16) {
      x = w[Step] = tolv::load_be32(p + 4 * Step);
    } else {
      x = std::rotl(w[(Step + 13) & 15] ^ w[(Step + 8) & 15] ^ w[(Step + 2) & 15] ^ w[Step & 15], 1);
      w[Step & 15] = x;
    }
    e += std::rotl(a, 5) + f<Step>(b, c, d) + k<Step> + x;
    b = std::rotl(b, 30);
    steps<Step + 1>(p, w, e, a, b, c, d);
  }
}

}  // namespace

void sha1_block_data_order(std::uint32_t* h, const void* in, std::size_t blocks) {
  auto* p = static_cast<const unsigned char*>(in);
  std::uint32_t w[16];
  for (; blocks != 0; --blocks, p += 64) {
    std::uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
    steps<0>(p, w, a, b, c, d, e);
    h[0] += a;
    h[1] += b;
    h[2] += c;
    h[3] += d;
    h[4] += e;
  }
  TOLVANE_cleanse(w, sizeof w);
}
