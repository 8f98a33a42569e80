/*
 * Pins down two services that the platform does not offer: listing a directory fails and sets
 * errno, and FIPS mode can be switched off but not on.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "support/opener_fixture.h"
#include "tolvane/crypto.h"
#include "tolvane/err.h"

namespace {

using PlatformStubsTest = qz_test::OpenerTest;

TEST_F(PlatformStubsTest, NoDirectoryCanBeListed) {
  TOLVANE_DIR_CTX* ctx = nullptr;
  errno = 0;
  EXPECT_EQ(TOLVANE_DIR_read(&ctx, "Quorza:certs"), nullptr);
  EXPECT_EQ(errno, 22);
  // Reset again, so that the second 22 comes from TOLVANE_DIR_end and not from the read.
  errno = 0;
  EXPECT_EQ(TOLVANE_DIR_end(&ctx), 0);
  EXPECT_EQ(errno, 22);
  EXPECT_EQ(ctx, nullptr);
}

TEST_F(PlatformStubsTest, FipsModeCanOnlyBeSwitchedOff) {
  EXPECT_EQ(FIPS_mode(), 0);
  EXPECT_EQ(FIPS_mode_set(0), 1);
  EXPECT_EQ(ERR_get_error(), 0u);
  EXPECT_EQ(FIPS_mode_set(1), 0);
  EXPECT_EQ(ERR_get_error(),
            ERR_PACK(ERR_LIB_CRYPTO, CRYPTO_F_FIPS_MODE_SET, CRYPTO_R_FIPS_MODE_NOT_SUPPORTED));
  EXPECT_EQ(FIPS_mode(), 0);
}

}  // namespace
