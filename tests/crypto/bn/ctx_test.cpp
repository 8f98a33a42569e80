// Scratch contexts: chunk reuse, frame growth, error states.
#include "bn_support.h"

namespace {

using namespace bn_test;
using BnCtxTest = bn_test::BnOpenerTest;

TEST_F(BnCtxTest, ChunksAreReusedAcrossFrames) {
  ctx_ptr ctx(BN_CTX_new());
  BN_CTX_start(ctx.get());
  BIGNUM* first[17];
  for (BIGNUM*& b : first) {
    b = BN_CTX_get(ctx.get());
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(BN_is_zero(b));
  }
  BN_set_flags(first[0], BN_FLG_CONSTTIME);
  BN_set_word(first[0], 77);
  BN_CTX_end(ctx.get());

  BN_CTX_start(ctx.get());
  BIGNUM* again = BN_CTX_get(ctx.get());
  EXPECT_EQ(again, first[0]);
  EXPECT_TRUE(BN_is_zero(again));
  EXPECT_FALSE(BN_get_flags(again, BN_FLG_CONSTTIME));
  for (int i = 1; i < 16; ++i) EXPECT_EQ(BN_CTX_get(ctx.get()), first[i]);
  EXPECT_EQ(BN_CTX_get(ctx.get()), first[16]);
  BN_CTX_end(ctx.get());
}

TEST_F(BnCtxTest, NestedFramesGiveBackOnlyTheirOwn) {
  ctx_ptr ctx(BN_CTX_new());
  BN_CTX_start(ctx.get());
  BIGNUM* outer = BN_CTX_get(ctx.get());
  BN_set_word(outer, 5);
  // More than 32 nested frames grow the frame array.
  for (int depth = 0; depth < 40; ++depth) {
    BN_CTX_start(ctx.get());
    ASSERT_NE(BN_CTX_get(ctx.get()), nullptr);
  }
  for (int depth = 0; depth < 40; ++depth) BN_CTX_end(ctx.get());
  EXPECT_TRUE(BN_is_word(outer, 5));
  BIGNUM* next = BN_CTX_get(ctx.get());
  EXPECT_NE(next, outer);
  BN_CTX_end(ctx.get());
}

TEST_F(BnCtxTest, SecureContextLendsSecureBignums) {
  ctx_ptr ctx(BN_CTX_secure_new());
  BN_CTX_start(ctx.get());
  BIGNUM* b = BN_CTX_get(ctx.get());
  EXPECT_TRUE(BN_get_flags(b, BN_FLG_SECURE));
  BN_CTX_end(ctx.get());
}

TEST_F(BnCtxTest, UnmatchedEndLeavesTheContextUsable) {
  ctx_ptr ctx(BN_CTX_new());
  BN_CTX_end(ctx.get());
  BN_CTX_end(ctx.get());
  BN_CTX_start(ctx.get());
  BIGNUM* a = BN_CTX_get(ctx.get());
  ASSERT_NE(a, nullptr);
  BN_CTX_end(ctx.get());
  BN_CTX_start(ctx.get());
  EXPECT_EQ(BN_CTX_get(ctx.get()), a);
  BN_CTX_end(ctx.get());
  BN_CTX_end(nullptr);
}

}  // namespace
