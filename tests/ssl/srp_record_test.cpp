// The SRP record: a context's set-up and release, a connection's copy of
// its context's record, and the wiping of the secrets.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/counting_allocator.h"
#include "support/raised_error.h"
#include "support/wipe_checking_allocator.h"
#include "tests/ssl/srp_fixture.h"

namespace {

using qz_test::counting_allocator;
using srp_test::bn_ptr;
using srp_test::SrpTest;

// Named functions give the copy test addresses to compare; their return values play no part in
// this file.
int callback_user(SSL*, int*, void*) { return 0; }
int callback_verify(SSL*, void*) { return 1; }
char* callback_pwd(SSL*, void*) { return nullptr; }

// Fills every field of a context's record.
void fill(SRP_CTX* srp, void* arg) {
  srp->SRP_cb_arg = arg;
  srp->TLS_ext_srp_username_callback = callback_user;
  srp->SRP_verify_param_callback = callback_verify;
  srp->SRP_give_srp_client_pwd_callback = callback_pwd;
  // Allocated by the library because releasing the record frees the texts; a string literal here
  // would break that.
  srp->login = CRYPTO_strdup("alice", __FILE__, __LINE__);
  srp->info = CRYPTO_strdup("info", __FILE__, __LINE__);
  // The numbers get 11 to 18 in this order, all different, so a copy that mixed up two fields
  // would be noticed.
  BIGNUM** numbers[] = {&srp->N, &srp->g, &srp->s, &srp->B, &srp->A, &srp->a, &srp->b, &srp->v};
  BN_ULONG w = 11;
  for (BIGNUM** n : numbers) *n = srp_test::word(w++);
  // Differs from the initial 1024, so both copying and resetting the strength are visible.
  srp->strength = 2048;
  srp->srp_Mask = 0x20;
}

// Compares the whole record byte for byte, so a field added later is covered without a change
// here. The strength is a parameter because an empty record holds 1024 after set-up or release but
// 0 after a failed copy.
bool record_is_zero(const SRP_CTX& srp, int strength) {
  SRP_CTX zero{};
  zero.strength = strength;
  return std::memcmp(&srp, &zero, sizeof(zero)) == 0;
}

TEST_F(SrpTest, ContextRecordStartsEmptyAndIsEmptiedOnFree) {
  EXPECT_TRUE(record_is_zero(ctx_->srp_ctx, 1024));
  int arg = 0;
  fill(&ctx_->srp_ctx, &arg);
  EXPECT_EQ(SSL_CTX_SRP_CTX_free(ctx_.get()), 1);
  // Release returns the record to its state after set-up, including the strength of 1024 and
  // cleared callbacks.
  EXPECT_TRUE(record_is_zero(ctx_->srp_ctx, 1024));
  // All four functions answer a null object with 0 instead of reading through it.
  EXPECT_EQ(SSL_CTX_SRP_CTX_init(nullptr), 0);
  EXPECT_EQ(SSL_CTX_SRP_CTX_free(nullptr), 0);
  EXPECT_EQ(SSL_SRP_CTX_init(nullptr), 0);
  EXPECT_EQ(SSL_SRP_CTX_free(nullptr), 0);
}

TEST_F(SrpTest, ConnectionCopiesItsContextsRecord) {
  int arg = 0;
  fill(&ctx_->srp_ctx, &arg);
  // The fixture has already initialised this record from an empty context, so it is released
  // before the filled one is copied.
  SSL_SRP_CTX_free(ssl_.get());
  ASSERT_EQ(SSL_SRP_CTX_init(ssl_.get()), 1);
  const SRP_CTX& from = ctx_->srp_ctx;
  const SRP_CTX& to = srp();
  EXPECT_EQ(to.SRP_cb_arg, &arg);
  EXPECT_EQ(to.TLS_ext_srp_username_callback, callback_user);
  EXPECT_EQ(to.SRP_verify_param_callback, callback_verify);
  EXPECT_EQ(to.SRP_give_srp_client_pwd_callback, callback_pwd);
  EXPECT_EQ(to.strength, 2048);
  EXPECT_EQ(to.srp_Mask, 0x20u);
  // The texts must be separate, since each record frees its own; a shared pointer would be freed
  // twice.
  ASSERT_NE(to.login, from.login);
  EXPECT_STREQ(to.login, "alice");
  ASSERT_NE(to.info, from.info);
  EXPECT_STREQ(to.info, "info");
  const BIGNUM* const copies[] = {to.N, to.g, to.s, to.B, to.A, to.a, to.b, to.v};
  const BIGNUM* const originals[] = {from.N, from.g, from.s, from.B, from.A, from.a, from.b, from.v};
  for (int i = 0; i < 8; ++i) {
    // Must be fatal, because BN_cmp would not flag two nulls as a missing copy.
    ASSERT_NE(copies[i], nullptr) << i;
    EXPECT_NE(copies[i], originals[i]) << i;
    EXPECT_EQ(BN_cmp(copies[i], originals[i]), 0) << i;
  }
  EXPECT_EQ(SSL_SRP_CTX_free(ssl_.get()), 1);
  EXPECT_TRUE(record_is_zero(srp(), 1024));
}

TEST_F(SrpTest, ConnectionWithoutContextIsRefused) {
  // Kept so that the pointer can be put back before the teardown releases the connection.
  SSL_CTX* ctx = ssl_->ctx;
  ssl_->ctx = nullptr;
  EXPECT_EQ(SSL_SRP_CTX_init(ssl_.get()), 0);
  ssl_->ctx = ctx;
}

// Every allocation of the copy may fail: each failure raises "BN lib" (a
// number) or "internal error" (a text) and leaves an empty record behind.
TEST(SrpRecordAllocation, FailedCopiesLeaveAnEmptyRecord) {
  qz_test::opener_copy opener;
  frame::opener_data_scope scope(opener.base());
  // Installed before the context and connection exist, so that every block they use comes from
  // this allocator. That is why the test builds its own set-up instead of using the fixture.
  ASSERT_TRUE(counting_allocator::install());
  ssl_test::ctx_ptr ctx(SSL_CTX_new(TLS_method()));
  ASSERT_NE(ctx, nullptr);
  ssl_test::ssl_ptr ssl(SSL_new(ctx.get()));
  ASSERT_NE(ssl, nullptr);
  int arg = 0;
  fill(&ctx->srp_ctx, &arg);
  ERR_clear_error();
  bool saw_bn = false, saw_internal = false;
  // Round k lets k allocations succeed and fails the next one, so the point of failure moves
  // through the copy step by step. The first round that succeeds ends the loop.
  for (int succeeding = 0;; ++succeeding) {
    const int before = counting_allocator::live_blocks;
    counting_allocator::allocations_left = succeeding;
    const int ok = SSL_SRP_CTX_init(ssl.get());
    // Lifts the limit before the checks, which may need memory themselves.
    counting_allocator::allocations_left = -1;
    if (ok == 1) {
      SSL_SRP_CTX_free(ssl.get());
      // A full copy and its release must also leave the block count unchanged.
      EXPECT_EQ(counting_allocator::live_blocks, before);
      break;
    }
    const qz_test::raised_error e = qz_test::last_raised_error();
    EXPECT_EQ(e.func, SSL_F_SSL_SRP_CTX_INIT) << succeeding;
    EXPECT_EQ(e.file, "ssl/tls_srp_ctx");
    saw_bn |= e.reason == ERR_R_BN_LIB;
    saw_internal |= e.reason == ERR_R_INTERNAL_ERROR;
    ERR_clear_error();
    // The strength is 0 here, not 1024: a failed copy leaves the record all zero.
    EXPECT_TRUE(record_is_zero(ssl->srp_ctx, 0)) << succeeding;
    EXPECT_EQ(counting_allocator::live_blocks, before) << succeeding;
  }
  // Shows that the loop really reached failures of both kinds, numbers as well as texts.
  EXPECT_TRUE(saw_bn);
  EXPECT_TRUE(saw_internal);
  SSL_CTX_SRP_CTX_free(ctx.get());
}

// a, b, v and the password held in info are wiped before their memory goes
// back, on the context and on the connection.
TEST(SrpRecordWipe, SecretsAreWipedOnFree) {
  qz_test::opener_copy opener;
  frame::opener_data_scope scope(opener.base());
  // All bytes are equal, so the pattern looks the same whatever order a number stores its bytes
  // in.
  const std::string marker(24, '\x5A');
  ASSERT_TRUE(qz_test::wipe_checking_allocator::install(marker));
  {
    ssl_test::ctx_ptr ctx(SSL_CTX_new(TLS_method()));
    ASSERT_NE(ctx, nullptr);
    ssl_test::ssl_ptr ssl(SSL_new(ctx.get()));
    ASSERT_NE(ssl, nullptr);
    const auto* bytes = reinterpret_cast<const unsigned char*>(marker.data());
    SRP_CTX& srp = ctx->srp_ctx;
    srp.a = BN_bin2bn(bytes, 24, nullptr);
    srp.b = BN_bin2bn(bytes, 24, nullptr);
    srp.v = BN_bin2bn(bytes, 24, nullptr);
    ASSERT_EQ(SSL_CTX_set_srp_password(ctx.get(), const_cast<char*>(marker.c_str())), 1);
    // Gives the connection copies of the secrets, so its release is tested apart from the
    // context's.
    ASSERT_EQ(SSL_SRP_CTX_init(ssl.get()), 1);
    EXPECT_EQ(SSL_SRP_CTX_free(ssl.get()), 1);
  }
  // Read after the inner scope has ended, so that the blocks released with the context count too.
  EXPECT_EQ(qz_test::wipe_checking_allocator::unwiped_releases, 0);
}

}  // namespace
