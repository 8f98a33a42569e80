// The RIPEMD-160 compression function: two lines of five rounds of 16
// steps, combined into the chaining words after each block.
#include <bit>
#include <utility>

#include "crypto/md32_common.h"
#include "crypto/ripemd/rmd160_local.h"

namespace {

// Row r lists the order in which round r reads the 16 message words, each word once per row. Step
// 16, the first of round 1, reads word 7 here and word 6 in the right line.
constexpr int left_words[80] = {
    0, 1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
    7, 4,  13, 1,  10, 6,  15, 3,  12, 0,  9,  5,  2,  14, 11, 8,
    3, 10, 14, 4,  9,  15, 8,  1,  2,  7,  0,  6,  13, 11, 5,  12,
    1, 9,  11, 10, 0,  8,  12, 4,  13, 3,  7,  15, 14, 5,  6,  2,
    4, 0,  5,  9,  7,  12, 2,  10, 14, 1,  3,  8,  11, 6,  15, 13};
constexpr int right_words[80] = {
    5,  14, 7,  0,  9, 2,  11, 4,  13, 6,  15, 8,  1,  10, 3,  12,
    6,  11, 3,  7,  0, 13, 5,  10, 14, 15, 8,  12, 4,  9,  1,  2,
    15, 5,  1,  3,  7, 14, 6,  9,  11, 8,  12, 2,  10, 0,  4,  13,
    8,  6,  4,  1,  3, 11, 15, 0,  5,  12, 2,  13, 9,  7,  10, 14,
    12, 15, 10, 4,  1, 5,  8,  7,  6,  2,  13, 14, 0,  3,  9,  11};
// Rotation amounts by step, all from 5 to 15. They belong to the step and not to the message word:
// step 16 reads word 7 and rotates by 7.
constexpr int left_shifts[80] = {
    11, 14, 15, 12, 5,  8,  7,  9,  11, 13, 14, 15, 6,  7,  9,  8,
    7,  6,  8,  13, 11, 9,  7,  15, 7,  12, 15, 9,  11, 7,  13, 12,
    11, 13, 6,  7,  14, 9,  13, 15, 14, 8,  13, 6,  5,  12, 7,  5,
    11, 12, 14, 15, 14, 15, 9,  8,  9,  14, 5,  6,  8,  6,  5,  12,
    9,  15, 5,  11, 6,  8,  13, 12, 5,  12, 13, 14, 11, 8,  5,  6};
constexpr int right_shifts[80] = {
    8,  9,  9,  11, 13, 15, 15, 5,  7,  7,  8,  11, 14, 14, 12, 6,
    9,  13, 15, 7,  12, 8,  9,  11, 7,  7,  12, 7,  6,  15, 13, 11,
    9,  7,  15, 11, 8,  6,  6,  14, 12, 13, 5,  14, 13, 13, 7,  5,
    15, 5,  8,  11, 14, 14, 6,  14, 6,  9,  12, 9,  12, 5,  15, 8,
    8,  5,  12, 9,  12, 5,  14, 6,  8,  13, 6,  5,  15, 13, 11, 11};
// One constant per round. The zeros mean that the left line adds no constant in its first round
// and the right line none in its last.
constexpr std::uint32_t left_k[5] = {0, 0x5a827999, 0x6ed9eba1, 0x8f1bbcdc, 0xa953fd4e};
constexpr std::uint32_t right_k[5] = {0x50a28be6, 0x5c4dd124, 0x6d703ef3, 0x7a6d76e9, 0};

// The five round functions, by number 0 to 4.
template <int F>
inline std::uint32_t f(std::uint32_t x, std::uint32_t y, std::uint32_t z) {
  if constexpr (F == 0) return x ^ y ^ z;
  // A bitwise choice without a branch: where x has a 1 bit the result is y, elsewhere z. Function
  // 3 chooses in the same way, with z picking between x and y.
  if constexpr (F == 1) return ((y ^ z) & x) ^ z;
  if constexpr (F == 2) return (x | ~y) ^ z;
  if constexpr (F == 3) return ((x ^ y) & z) ^ y;
  if constexpr (F == 4) return x ^ (y | ~z);
}

// The five working words of one line; both lines start from the same chaining words and then
// evolve separately.
struct line {
  std::uint32_t a, b, c, d, e;
};

// Step I of the left line (Right false) or the right line.
template <int I, bool Right>
inline void step(line& l, const std::uint32_t* x) {
  // The round number picks the function and the constant. The right line takes the functions in
  // reverse order: step 20 is in round 1, so the left line uses f<1> and the right line f<3>.
  constexpr int r = I / 16;
  std::uint32_t t;
  if constexpr (Right) {
    t = std::rotl(l.a + f<4 - r>(l.b, l.c, l.d) + x[right_words[I]] + right_k[r],
                  right_shifts[I]) + l.e;
  } else {
    t = std::rotl(l.a + f<r>(l.b, l.c, l.d) + x[left_words[I]] + left_k[r], left_shifts[I]) + l.e;
  }
  // The words move along by one place, with t as the new b and the old c rotated by 10 on its way
  // to d. The braced list is built in full from the old values before it is assigned.
  l = {l.e, t, l.b, std::rotl(l.c, 10), l.d};
}

// The comma fold runs steps 0 to 79 in order, which matters because each step works on the words
// the previous one left. The two lines share only the message words, which they just read, so
// interleaving them does not change the result.
template <int... I>
inline void both_lines(line& left, line& right, const std::uint32_t* x,
                       std::integer_sequence<int, I...>) {
  ((step<I, false>(left, x), step<I, true>(right, x)), ...);
}

void compress(std::uint32_t* h, std::uint32_t* x) {
  line left = {h[0], h[1], h[2], h[3], h[4]}, right = left;
  both_lines(left, right, x, std::make_integer_sequence<int, 80>{});
  // Each new chaining word adds the next old one to words from both lines, as in h[1] = h[2] +
  // left.d + right.e. The new h[0] waits in t because h[4] still needs the old h[0].
  std::uint32_t t = h[1] + left.c + right.d;
  h[1] = h[2] + left.d + right.e;
  h[2] = h[3] + left.e + right.a;
  h[3] = h[4] + left.a + right.b;
  h[4] = h[0] + left.b + right.c;
  h[0] = t;
}

}  // namespace

void ripemd160_block_data_order(std::uint32_t* h, const void* in, std::size_t blocks) {
  tolv::md32_blocks<tolv::md32_order::little, compress>(h, in, blocks);
}
