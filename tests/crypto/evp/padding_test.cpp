// The decryption padding check: every pad value and every corrupted byte,
// and, under valgrind's memcheck (see tests/CMakeLists.txt), no branch or
// address that depends on the block's bytes.
#include <gtest/gtest.h>

#include <vector>

#include "crypto/evp/evp_padding.h"

#if __has_include(<valgrind/memcheck.h>)
#include <valgrind/memcheck.h>
#define QZ_HAVE_MEMCHECK 1
#endif

namespace {

std::vector<unsigned char> padded(unsigned b, unsigned n) {
  std::vector<unsigned char> block(b, 0x61);
  for (unsigned i = b - n; i < b; ++i) block[i] = static_cast<unsigned char>(n);
  return block;
}

// The rule written plainly, for the blocks the constant-time test makes.
bool plainly_good(const std::vector<unsigned char>& block) {
  const unsigned n = block.back();
  if (n == 0 || n > block.size()) return false;
  for (std::size_t i = block.size() - n; i < block.size(); ++i) {
    if (block[i] != n) return false;
  }
  return true;
}

TEST(DecryptPadding, EveryPadValueAndEveryCorruptedByte) {
  for (unsigned b : {8u, 16u, 32u}) {
    for (unsigned last = 0; last < 256; ++last) {
      std::vector<unsigned char> block(b, static_cast<unsigned char>(last));
      const bool good = last >= 1 && last <= b;
      EXPECT_EQ(evp_padding_good(block.data(), b), good ? ~0u : 0u) << b << " " << last;
    }
    for (unsigned n = 1; n <= b; ++n) {
      for (unsigned wrong = 0; wrong + 1 < b; ++wrong) {
        auto block = padded(b, n);
        block[wrong] ^= 0x80;
        // Only a byte inside the padding spoils it.
        EXPECT_EQ(evp_padding_good(block.data(), b), wrong >= b - n ? 0u : ~0u)
            << b << " " << n << " " << wrong;
      }
    }
  }
}

TEST(DecryptPaddingConstantTime, NoBranchOnTheBlock) {
#ifndef QZ_HAVE_MEMCHECK
  GTEST_SKIP() << "valgrind headers not available";
#else
  if (!RUNNING_ON_VALGRIND) GTEST_SKIP() << "not running under valgrind";
  for (unsigned n : {1u, 7u, 16u, 0u, 17u, 200u}) {
    for (int wrong : {-1, 0, 14, 15}) {
      std::vector<unsigned char> block(16, static_cast<unsigned char>(n));
      if (wrong >= 0) block[static_cast<unsigned>(wrong)] ^= 1;
      const bool want = plainly_good(block);
      VALGRIND_MAKE_MEM_UNDEFINED(block.data(), block.size());
      unsigned good = evp_padding_good(block.data(), 16);
      VALGRIND_MAKE_MEM_DEFINED(&good, sizeof good);
      VALGRIND_MAKE_MEM_DEFINED(block.data(), block.size());
      EXPECT_EQ(good != 0, want) << n << " " << wrong;
    }
  }
#endif
}

}  // namespace
