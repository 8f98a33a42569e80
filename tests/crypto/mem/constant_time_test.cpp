// Run under valgrind's memcheck (see tests/CMakeLists.txt): the secret bytes
// are marked undefined, so any branch or address that depends on them is
// reported as an error.
#include <gtest/gtest.h>

#include <cstring>

#include "tolvane/crypto.h"

#if __has_include(<valgrind/memcheck.h>)
#include <valgrind/memcheck.h>
#define QZ_HAVE_MEMCHECK 1
#endif

namespace {

TEST(MemcmpConstantTime, NoBranchOnTheSecret) {
#ifndef QZ_HAVE_MEMCHECK
  GTEST_SKIP() << "valgrind headers not available";
#else
  if (!RUNNING_ON_VALGRIND) GTEST_SKIP() << "not running under valgrind";
  unsigned char secret[64];
  unsigned char guess[64];
  std::memset(secret, 0x3C, sizeof secret);
  std::memcpy(guess, secret, sizeof guess);
  guess[40] = 0;
  VALGRIND_MAKE_MEM_UNDEFINED(secret, sizeof secret);
  int result = CRYPTO_memcmp(secret, guess, sizeof secret);
  VALGRIND_MAKE_MEM_DEFINED(&result, sizeof result);
  VALGRIND_MAKE_MEM_DEFINED(secret, sizeof secret);
  EXPECT_EQ(result, 1);
#endif
}

}  // namespace
