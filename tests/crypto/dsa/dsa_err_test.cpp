// The DSA library's error texts.
#include <gtest/gtest.h>

#include "support/opener_fixture.h"
#include "tolvane/dsa.h"
#include "tolvane/err.h"

namespace {

// Checks that the DSA error strings can be loaded repeatedly and that reason, function and library
// texts are each found from a code with the other parts zero.
class DsaErrorTest : public qz_test::OpenerTest {};

TEST_F(DsaErrorTest, TextsLoadOnce) {
  EXPECT_EQ(ERR_load_DSA_strings(), 1);
  // A second load must also report success.
  EXPECT_EQ(ERR_load_DSA_strings(), 1);
  EXPECT_STREQ(ERR_reason_error_string(ERR_PACK(ERR_LIB_DSA, 0, DSA_R_SEED_LEN_SMALL)),
               "seed_len is less than the length of q");
  EXPECT_STREQ(ERR_func_error_string(ERR_PACK(ERR_LIB_DSA, DSA_F_DSA_METH_SET1_NAME, 0)),
               "DSA_meth_set1_name");
  EXPECT_STREQ(ERR_lib_error_string(ERR_PACK(ERR_LIB_DSA, 0, 0)), "dsa routines");
}

}  // namespace
