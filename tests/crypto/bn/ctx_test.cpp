// Scratch contexts: chunk reuse, frame growth, error states.
#include <cstdlib>
#include <set>
#include <string>

#include "bn_support.h"

namespace {

using namespace bn_test;
using BnCtxTest = bn_test::BnOpenerTest;

// Seventeen bignums go one past a group of sixteen, so the second frame must find its way from one
// chunk to the next in the same order as the first.
TEST_F(BnCtxTest, ChunksAreReusedAcrossFrames) {
  ctx_ptr ctx(BN_CTX_new());
  BN_CTX_start(ctx.get());
  BIGNUM* first[17];
  for (BIGNUM*& b : first) {
    b = BN_CTX_get(ctx.get());
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(BN_is_zero(b));
  }
  // The first bignum goes back with a value and a flag on it, so the next frame shows that
  // BN_CTX_get clears both.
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
  // The value 5 is a marker: it must still be there once the inner frames have ended.
  BN_set_word(outer, 5);
  // More than 32 nested frames grow the frame array.
  for (int depth = 0; depth < 40; ++depth) {
    BN_CTX_start(ctx.get());
    ASSERT_NE(BN_CTX_get(ctx.get()), nullptr);
  }
  for (int depth = 0; depth < 40; ++depth) BN_CTX_end(ctx.get());
  EXPECT_TRUE(BN_is_word(outer, 5));
  // The outer frame is still open here, so its bignum is on loan and must not be handed out a
  // second time.
  BIGNUM* next = BN_CTX_get(ctx.get());
  EXPECT_NE(next, outer);
  BN_CTX_end(ctx.get());
}

TEST_F(BnCtxTest, SecureContextLendsSecureBignums) {
  ctx_ptr ctx(BN_CTX_secure_new());
  BN_CTX_start(ctx.get());
  BIGNUM* b = BN_CTX_get(ctx.get());
  // The test looks at the flag of the lent bignum, not at where its words are stored.
  EXPECT_TRUE(BN_get_flags(b, BN_FLG_SECURE));
  BN_CTX_end(ctx.get());
}

TEST_F(BnCtxTest, UnmatchedEndLeavesTheContextUsable) {
  ctx_ptr ctx(BN_CTX_new());
  // Two ends without a start must not push the frame count or the pool below empty, or the frames
  // that follow would go wrong.
  BN_CTX_end(ctx.get());
  BN_CTX_end(ctx.get());
  BN_CTX_start(ctx.get());
  BIGNUM* a = BN_CTX_get(ctx.get());
  ASSERT_NE(a, nullptr);
  BN_CTX_end(ctx.get());
  BN_CTX_start(ctx.get());
  // Getting the same bignum again shows that the matched end really returned it.
  EXPECT_EQ(BN_CTX_get(ctx.get()), a);
  BN_CTX_end(ctx.get());
  BN_CTX_end(nullptr);
}

// The source paths the allocation hooks were handed.
std::set<std::string>& seen_paths() {
  // The three hooks share this set. Its nodes come from the standard allocator, not from the
  // library's, so recording a path does not call the hooks again. There is no lock, so the hooks
  // must run on one thread.
  static std::set<std::string> paths;
  return paths;
}
// The three hooks all sit on the C heap, so a block from one can be resized or released by
// another. A null path is stored as "<null>", which then fails the prefix check of the test.
void* recording_malloc(size_t size, const char* file, int) {
  seen_paths().insert(file != nullptr ? file : "<null>");
  return std::malloc(size);
}
void* recording_realloc(void* block, size_t size, const char* file, int) {
  seen_paths().insert(file != nullptr ? file : "<null>");
  return std::realloc(block, size);
}
void recording_free(void* block, const char* file, int) {
  seen_paths().insert(file != nullptr ? file : "<null>");
  std::free(block);
}

// An application's hook sees the library's own form of the source path
// ("crypto/bn/bn_ctx"), never where or how the library was built.
TEST_F(BnCtxTest, AllocationHooksSeeRelativeSourcePaths) {
  seen_paths().clear();
  ASSERT_EQ(CRYPTO_set_mem_functions(recording_malloc, recording_realloc, recording_free), 1);
  {
    // The scope ends before the set is examined, so the paths passed when ctx, p and r are
    // released are recorded too.
    ctx_ptr ctx(BN_CTX_new());
    // The value is odd, as the Montgomery power requires of its modulus; it doubles as the
    // exponent.
    bn_ptr p = hex("F1E2D3C4B5A6978897A6B5C4D3E2F1E3");
    bn_ptr r(BN_new());
    ASSERT_TRUE(BN_mod_exp_mont_consttime(r.get(), word(7).get(), p.get(), p.get(), ctx.get(), nullptr));
    ASSERT_TRUE(BN_mod_exp_recp(r.get(), word(7).get(), p.get(), p.get(), ctx.get()));
    char* dec = BN_bn2dec(p.get());
    BIGNUM* back = nullptr;
    ASSERT_GT(BN_dec2bn(&back, dec), 0);
    BN_free(back);
    // This call passes the test's own path, which is taken out of the set again before the check.
    CRYPTO_free(dec, "tests/crypto/bn/ctx_test", __LINE__);
    ASSERT_TRUE(BN_rand(r.get(), 100, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY));
    BN_GENCB* cb = BN_GENCB_new();
    ASSERT_NE(cb, nullptr);
    // Returning 1 lets the prime search go on; 0 would stop it.
    BN_GENCB_set(cb, [](int, int, BN_GENCB*) { return 1; }, nullptr);
    ASSERT_TRUE(BN_generate_prime_ex(r.get(), 64, 0, nullptr, nullptr, cb));
    BN_GENCB_free(cb);
    BN_BLINDING* blinding = BN_BLINDING_new(word(3).get(), word(5).get(), p.get());
    ASSERT_NE(blinding, nullptr);
    BN_BLINDING_free(blinding);
  }
  seen_paths().erase("tests/crypto/bn/ctx_test");
  EXPECT_FALSE(seen_paths().empty());
  for (const std::string& path : seen_paths()) {
    // A match at position 0 means the path starts with "crypto/". Banning dots rules out a file
    // extension as well as a "../" step.
    EXPECT_EQ(path.rfind("crypto/", 0), 0u) << path;
    EXPECT_EQ(path.find('.'), std::string::npos) << path;
  }
}

}  // namespace
