// Run under valgrind's memcheck (see tests/CMakeLists.txt): the decrypted
// block is marked undefined, so any branch or address that depends on it is
// reported as an error.
#include <vector>

#include "rsa_support.h"

#if __has_include(<valgrind/memcheck.h>)
#include <valgrind/memcheck.h>
#define QZ_HAVE_MEMCHECK 1
#endif

namespace {

using RsaConstantTimeTest = qz_test::OpenerTest;
using block = std::vector<unsigned char>;

#ifdef QZ_HAVE_MEMCHECK
#define SKIP_UNLESS_MEMCHECK() \
  if (!RUNNING_ON_VALGRIND) GTEST_SKIP() << "not running under valgrind"
#define MARK_SECRET(p, n) VALGRIND_MAKE_MEM_UNDEFINED(p, n)
#define MARK_PUBLIC(p, n) VALGRIND_MAKE_MEM_DEFINED(p, n)
#else
#define SKIP_UNLESS_MEMCHECK() GTEST_SKIP() << "valgrind headers not available"
#define MARK_SECRET(p, n)
#define MARK_PUBLIC(p, n)
#endif

using decoder = int (*)(unsigned char*, int, const unsigned char*, int, int);

TEST_F(RsaConstantTimeTest, DecodersOfDecryptedBlocksDoNotBranchOnThem) {
  SKIP_UNLESS_MEMCHECK();
  constexpr int num = 128;
  for (decoder check : {RSA_padding_check_PKCS1_type_2, RSA_padding_check_SSLv23}) {
    for (int variant = 0; variant < 3; ++variant) {
      block b(num, 0x5a), out(num);
      b[0] = 0;
      b[1] = variant == 2 ? 1 : 2;
      b[static_cast<size_t>(num - 1 - 17 * variant)] = 0;
      MARK_SECRET(b.data(), b.size());
      int r = check(out.data(), num, b.data(), num, num);
      MARK_PUBLIC(&r, sizeof r);
      MARK_PUBLIC(out.data(), out.size());
      EXPECT_EQ(r, variant == 2 ? -1 : 17 * variant) << variant;
      ERR_clear_error();
    }
  }
}

}  // namespace
