// The MD5 compression function (RFC 1321, 3.4).
#include <bit>

#include "crypto/md32_common.h"
#include "crypto/md5/md5_local.h"

namespace {

// floor(abs(sin(i + 1)) * 2^32)
constexpr std::uint32_t T[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee,
    0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be,
    0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa,
    0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed,
    0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c,
    0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05,
    0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039,
    0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1,
    0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

// One row per round, indexed by I / 16; the four amounts repeat within a round through I % 4.
constexpr int shifts[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

// Each round reads all sixteen words once, in its own order: step 17 reads (1 + 85) % 16 = 6, step
// 33 reads (5 + 99) % 16 = 8, step 49 reads 343 % 16 = 7.
template <int I>
constexpr int word = I < 16 ? I : I < 32 ? (1 + 5 * I) % 16 : I < 48 ? (5 + 3 * I) % 16 : (7 * I) % 16;

// Steps I .. 63; the four working words are renamed instead of moved.
template <int I>
inline void steps(const std::uint32_t* x, std::uint32_t a, std::uint32_t b, std::uint32_t c,
                  std::uint32_t d, std::uint32_t* h) {
  if constexpr (I < 64) {
    std::uint32_t f;
    if constexpr (I < 16) {
      f = ((c ^ d) & b) ^ d;
    } else if constexpr (I < 32) {
      // A bitwise choice: b where d has a 1, c where it has a 0. Round 1 has the same form, with b
      // choosing between c and d.
      f = ((b ^ c) & d) ^ c;
    } else if constexpr (I < 48) {
      f = b ^ c ^ d;
    } else {
      f = c ^ (b | ~d);
    }
    // The sums wrap modulo 2^32, as the algorithm needs; b is added after the rotation, so it is
    // not rotated itself.
    a = b + std::rotl(a + f + x[word<I>] + T[I], shifts[I / 16][I % 4]);
    // The new a takes the b position of the next step. 64 is a multiple of four, so the names
    // match h[0] to h[3] again at the end.
    steps<I + 1>(x, d, a, b, c, h);
  } else {
    // h still holds the values from before this block, since the steps work on copies.
    h[0] += a;
    h[1] += b;
    h[2] += c;
    h[3] += d;
  }
}

void compress(std::uint32_t* h, std::uint32_t* x) { steps<0>(x, h[0], h[1], h[2], h[3], h); }

}  // namespace

void md5_block_data_order(std::uint32_t* h, const void* in, std::size_t blocks) {
  tolv::md32_blocks<tolv::md32_order::little, compress>(h, in, blocks);
}
