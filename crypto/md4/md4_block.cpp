// The MD4 compression function (RFC 1320, 3.4).
#include <bit>

#include "crypto/md32_common.h"
#include "crypto/md4/md4_local.h"

namespace {

constexpr int shifts[3][4] = {{3, 7, 11, 19}, {3, 5, 9, 13}, {3, 9, 11, 15}};
// The index within round 3 with its four bits reversed: step 33 has index 1 (0001) and reads word
// 8 (1000).
constexpr int round3_words[16] = {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15};

// Round 2 steps through the words four apart: step 17 reads 1 * 4 + 0 = 4, step 20 reads 0 * 4 + 1
// = 1.
template <int I>
constexpr int word = I < 16 ? I : I < 32 ? (I % 4) * 4 + (I - 16) / 4 : round3_words[I - 32];

// Steps I .. 47; the four working words are renamed instead of moved.
template <int I>
inline void steps(const std::uint32_t* x, std::uint32_t a, std::uint32_t b, std::uint32_t c,
                  std::uint32_t d, std::uint32_t* h) {
  if constexpr (I < 48) {
    std::uint32_t f;
    if constexpr (I < 16) {
      f = (((c ^ d) & b) ^ d);
    } else if constexpr (I < 32) {
      f = ((b & c) | ((b | c) & d)) + 0x5a827999;
    } else {
      f = (b ^ c ^ d) + 0x6ed9eba1;
    }
    a = std::rotl(a + f + x[word<I>], shifts[I / 16][I % 4]);
    // The word just computed becomes the next step's b. After 48 steps, a multiple of four, each
    // name is back on its own word, so the additions to h line up.
    steps<I + 1>(x, d, a, b, c, h);
  } else {
    h[0] += a;
    h[1] += b;
    h[2] += c;
    h[3] += d;
  }
}

void compress(std::uint32_t* h, std::uint32_t* x) { steps<0>(x, h[0], h[1], h[2], h[3], h); }

}  // namespace

void md4_block_data_order(std::uint32_t* h, const void* in, std::size_t blocks) {
  tolv::md32_blocks<tolv::md32_order::little, compress>(h, in, blocks);
}
