// The hand-written PowerPC block functions against the portable ones, bit
// for bit: random states, one to several blocks, any input alignment.
#include <cstring>

#include "crypto/sha/sha_local.h"
#include "support/digest_harness.h"

#ifdef QZ_PPC_ASM

namespace {

// Feeds the same pseudo-random states and blocks to the assembly and the portable function and
// compares the eight state words afterwards. The generator is a xorshift with a fixed nonzero
// seed, so a failure repeats on the next run; a zero seed would yield zeros forever.
std::uint32_t next(std::uint32_t& x) {
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  return x;
}

template <class Word, std::size_t Block, class Fn>
void expect_same_blocks(Fn ours, Fn portable) {
  std::uint32_t x = 12345;
  // Room for the largest case, five blocks starting at offset 7.
  unsigned char input[5 * Block + 8];
  for (int trial = 0; trial < 40; ++trial) {
    for (auto& b : input) b = static_cast<unsigned char>(next(x));
    Word a[8], b[8];
    for (auto& w : a) w = static_cast<Word>((static_cast<std::uint64_t>(next(x)) << 32) | next(x));
    std::memcpy(b, a, sizeof a);
    // 5 and 8 have no common factor, so the 40 trials meet each pair of block count and offset
    // exactly once.
    std::size_t blocks = 1 + trial % 5, offset = trial % 8;
    ours(a, input + offset, blocks);
    portable(b, input + offset, blocks);
    ASSERT_EQ(std::memcmp(a, b, sizeof a), 0) << blocks << " blocks at offset " << offset;
  }
  // A count of zero must process nothing, so the last state word keeps its 8.
  Word a[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  ours(a, input, 0);
  EXPECT_EQ(a[7], Word{8});
}

TEST(ShaPpc, Sha256BlocksMatchThePortableForm) {
  expect_same_blocks<std::uint32_t, 64>(sha256_block_ppc, sha256_block_portable);
}

TEST(ShaPpc, Sha512BlocksMatchThePortableForm) {
  expect_same_blocks<std::uint64_t, 128>(sha512_block_ppc, sha512_block_portable);
}

}  // namespace

#endif
