/*
 * Checks the compression interface with the built-in method, which answers block calls with -1,
 * with no method at all, and with a local copying method that shows what a context counts.
 * Creating a context runs the method's init and freeing it runs finish; block calls go to the
 * method, and its result decides whether the counters move. The copying method shares two globals
 * with its test, which resets one before use and restores the other afterwards.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "crypto/comp/comp_local.h"
#include "support/opener_fixture.h"
#include "tolvane/comp.h"
#include "tolvane/err.h"

namespace {

using CompTest = qz_test::OpenerTest;

TEST_F(CompTest, TheOnlyMethodOffersNoCompression) {
  COMP_METHOD* meth = COMP_zlib();
  EXPECT_EQ(COMP_get_type(meth), 0);
  EXPECT_STREQ(COMP_get_name(meth), "(undef)");
  COMP_CTX* ctx = COMP_CTX_new(meth);
  ASSERT_NE(ctx, nullptr);
  EXPECT_EQ(COMP_CTX_get_method(ctx), meth);
  EXPECT_EQ(COMP_CTX_get_type(ctx), 0);
  unsigned char in[4] = {1, 2, 3, 4}, out[16];
  EXPECT_EQ(COMP_compress_block(ctx, out, sizeof out, in, sizeof in), -1);
  EXPECT_EQ(COMP_expand_block(ctx, out, sizeof out, in, sizeof in), -1);
  EXPECT_EQ(ctx->compress_in + ctx->compress_out + ctx->expand_in + ctx->expand_out, 0u);
  EXPECT_EQ(ERR_get_error(), 0u);
  COMP_CTX_free(ctx);
  COMP_CTX_free(nullptr);
}

TEST_F(CompTest, AContextWithoutMethodHasTypeZeroAndCannotCompress) {
  COMP_CTX* ctx = COMP_CTX_new(nullptr);
  ASSERT_NE(ctx, nullptr);
  EXPECT_EQ(COMP_CTX_get_type(ctx), 0);
  unsigned char byte = 0;
  EXPECT_EQ(COMP_compress_block(ctx, &byte, 1, &byte, 1), -1);
  COMP_CTX_free(ctx);
}

// A method that copies blocks, refusing empty ones, to show what the
// counters take.
int init_answer = 1;
int finished = 0;
int copy_init(COMP_CTX*) { return init_answer; }
void copy_finish(COMP_CTX*) { ++finished; }
int copy_block(COMP_CTX*, unsigned char* out, unsigned int olen, unsigned char* in, unsigned int ilen) {
  if (ilen == 0 || ilen > olen) return 0;
  std::memcpy(out, in, ilen);
  return static_cast<int>(ilen);
}
COMP_METHOD copy_method = {1, "copy", copy_init, copy_finish, copy_block, copy_block};

// Compressing 5 bytes and then 0 leaves both compress counters at 5, as the empty block is
// refused. Expanding 3 bytes counts, expanding 3 into room for 2 does not, so both expand counters
// stay at 3.
TEST_F(CompTest, CountersTakeOnlyBlocksTheMethodProduced) {
  finished = 0;
  COMP_CTX* ctx = COMP_CTX_new(&copy_method);
  ASSERT_NE(ctx, nullptr);
  unsigned char in[5] = {1, 2, 3, 4, 5}, out[8];
  EXPECT_EQ(COMP_compress_block(ctx, out, sizeof out, in, 5), 5);
  EXPECT_EQ(COMP_compress_block(ctx, out, sizeof out, in, 0), 0);
  EXPECT_EQ(COMP_expand_block(ctx, out, sizeof out, in, 3), 3);
  EXPECT_EQ(COMP_expand_block(ctx, out, 2, in, 3), 0);
  EXPECT_EQ(ctx->compress_in, 5u);
  EXPECT_EQ(ctx->compress_out, 5u);
  EXPECT_EQ(ctx->expand_in, 3u);
  EXPECT_EQ(ctx->expand_out, 3u);
  COMP_CTX_free(ctx);
  EXPECT_EQ(finished, 1);

  // An init answer of 0 makes COMP_CTX_new give null. The answer goes back to 1 so that later
  // contexts can be made.
  init_answer = 0;
  EXPECT_EQ(COMP_CTX_new(&copy_method), nullptr);
  init_answer = 1;
}

TEST_F(CompTest, ErrorTexts) {
  ERR_load_COMP_strings();
  EXPECT_STREQ(ERR_func_error_string(ERR_PACK(ERR_LIB_COMP, COMP_F_COMP_CTX_NEW, 0)),
               "COMP_CTX_new");
}

}  // namespace
