/*
 * Checks how an SSL_CTX is created, configured and freed, reading its fields directly next to
 * calls through the public functions. Tests get a context from SSL_CTX_new, held in a ctx_ptr that
 * drops its reference when the test ends. The setter tests look at the return value, the stored
 * field and, for a refusal, the raised error and the value that must survive it. The last test
 * installs the counting allocator and makes creation fail at one allocation after another.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "ssl/ssl_local.h"
#include "support/counting_allocator.h"
#include "support/opener_fixture.h"
#include "support/raised_error.h"
#include "tests/ssl/ssl_test_support.h"

namespace {

using ssl_test::ctx_ptr;
using qz_test::counting_allocator;

using CtxTest = qz_test::OpenerTest;

TEST_F(CtxTest, ANewContextHasTheDefaults) {
  ctx_ptr ctx(SSL_CTX_new(TLS_method()));
  ASSERT_NE(ctx, nullptr);
  const SSL_CTX* c = ctx.get();
  const struct {
    const char* field;
    long value, expected;
  } defaults[] = {
      {"session_timeout", c->session_timeout, 7200},
      {"session_cache_mode", static_cast<long>(c->session_cache_mode), 2},
      {"session_cache_size", static_cast<long>(c->session_cache_size), 20480},
      {"options (tickets keys drawn)", static_cast<long>(c->options), 0x120004},
      {"mode", static_cast<long>(c->mode), 4},
      {"num_tickets", static_cast<long>(c->num_tickets), 2},
      {"max_early_data", static_cast<long>(c->max_early_data), 0},
      {"recv_max_early_data", static_cast<long>(c->recv_max_early_data), 16384},
      {"max_cert_list", static_cast<long>(c->max_cert_list), 102400},
      {"max_send_fragment", static_cast<long>(c->max_send_fragment), 16384},
      {"split_send_fragment", static_cast<long>(c->split_send_fragment), 16384},
      {"max_pipelines", static_cast<long>(c->max_pipelines), 0},
      {"status_type", c->status_type, -1},
      {"verify_mode", c->verify_mode, 0},
      {"min_proto_version", c->min_proto_version, 0},
      {"max_proto_version", c->max_proto_version, 0},
      {"references", c->references, 1},
  };
  // EXPECT rather than ASSERT lets one run report each default that differs, and the field name
  // identifies the row.
  for (const auto& d : defaults) EXPECT_EQ(d.value, d.expected) << d.field;
  EXPECT_EQ(c->md5, EVP_md5());
  EXPECT_EQ(c->sha1, EVP_sha1());
  EXPECT_NE(c->cert_store, nullptr);
  EXPECT_NE(c->param, nullptr);
  EXPECT_NE(c->ctlog_store, nullptr);
  EXPECT_EQ(sk_X509_NAME_num(c->ca_names), 0);
  EXPECT_EQ(sk_X509_NAME_num(c->client_ca_names), 0);
  EXPECT_EQ(c->comp_methods, SSL_COMP_get_compression_methods());
  EXPECT_EQ(SSL_CTX_ctrl(ctx.get(), SSL_CTRL_SESS_NUMBER, 0, nullptr), 0);
}

TEST_F(CtxTest, TicketAndCookieKeysAreDrawnPerContext) {
  ctx_ptr a(SSL_CTX_new(TLS_method()));
  ctx_ptr b(SSL_CTX_new(TLS_method()));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  // The keys are random, so equality would mean that both contexts received the same draw. For the
  // 16-byte name, a chance match has odds of 1 in 2^128.
  EXPECT_NE(0, std::memcmp(a->tick_key_name, b->tick_key_name, 16));
  EXPECT_NE(0, std::memcmp(a->ticket_keys->tick_aes_key, b->ticket_keys->tick_aes_key, 32));
  EXPECT_NE(0, std::memcmp(a->cookie_hmac_key, b->cookie_hmac_key, 32));
}

TEST_F(CtxTest, DatagramContextsHaveNoCompressionList) {
  ctx_ptr ctx(SSL_CTX_new(DTLS_method()));
  ASSERT_NE(ctx, nullptr);
  EXPECT_EQ(ctx->comp_methods, nullptr);
}

TEST_F(CtxTest, NoMethodIsRefused) {
  EXPECT_EQ(SSL_CTX_new(nullptr), nullptr);
  EXPECT_EQ(qz_test::last_raised_error(),
            (qz_test::raised_error{ERR_LIB_SSL, SSL_F_SSL_CTX_NEW, SSL_R_NULL_SSL_METHOD_PASSED,
                                   "ssl/ssl_ctx"}));
}

TEST_F(CtxTest, TheLastReferenceFrees) {
  ctx_ptr ctx(SSL_CTX_new(TLS_method()));
  ASSERT_NE(ctx, nullptr);
  EXPECT_EQ(SSL_CTX_up_ref(ctx.get()), 1);
  // The count goes from 1 to 2 with the up_ref and back to 1 here, so the context can still be
  // read on the next line. The ctx_ptr then releases the last reference.
  SSL_CTX_free(ctx.get());
  EXPECT_EQ(ctx->references, 1);
  SSL_CTX_free(nullptr);
}

TEST_F(CtxTest, SettingsWithLimits) {
  ctx_ptr ctx(SSL_CTX_new(TLS_method()));
  ASSERT_NE(ctx, nullptr);
  // The array is one byte longer than the longest accepted id, so the same buffer serves both the
  // 32-byte call and the refused 33-byte one.
  const unsigned char id[33] = {1, 2, 3};
  EXPECT_EQ(SSL_CTX_set_session_id_context(ctx.get(), id, 32), 1);
  EXPECT_EQ(ctx->sid_ctx_length, 32u);
  EXPECT_EQ(SSL_CTX_set_session_id_context(ctx.get(), id, 33), 0);
  EXPECT_EQ(qz_test::last_raised_error().reason, SSL_R_SSL_SESSION_ID_CONTEXT_TOO_LONG);
  EXPECT_EQ(ctx->sid_ctx_length, 32u);
  EXPECT_EQ(SSL_CTX_set_block_padding(ctx.get(), 1), 1);
  // A block size of 1 pads nothing, so it is accepted but stored as 0.
  EXPECT_EQ(ctx->block_padding, 0u);
  EXPECT_EQ(SSL_CTX_set_block_padding(ctx.get(), 16384), 1);
  EXPECT_EQ(SSL_CTX_set_block_padding(ctx.get(), 16385), 0);
  // 16384 is the largest block accepted. The refused 16385 returns 0 and leaves the earlier value
  // in place.
  EXPECT_EQ(ctx->block_padding, 16384u);
  // Both calls return the resulting options, not the previous ones: 0x120004 | 0x400000 is
  // 0x520004, and clearing 0x4 from that gives 0x520000.
  EXPECT_EQ(SSL_CTX_set_options(ctx.get(), 0x400000), 0x520004u);
  EXPECT_EQ(SSL_CTX_clear_options(ctx.get(), 0x4), 0x520000u);
  SSL_CTX_set_verify_depth(ctx.get(), 5);
  EXPECT_EQ(SSL_CTX_get_verify_depth(ctx.get()), 5);
}

TEST_F(CtxTest, TrustStoreReplacement) {
  ctx_ptr ctx(SSL_CTX_new(TLS_method()));
  ASSERT_NE(ctx, nullptr);
  X509_STORE* shared = X509_STORE_new();
  // The set1 form takes a reference of its own, so the store now has two: the caller's and the
  // context's.
  SSL_CTX_set1_cert_store(ctx.get(), shared);
  EXPECT_EQ(SSL_CTX_get_cert_store(ctx.get()), shared);
  // This form takes over the new store without adding a reference and releases the context's hold
  // on the shared one.
  SSL_CTX_set_cert_store(ctx.get(), X509_STORE_new());
  // The shared store kept the caller's reference.
  EXPECT_EQ(X509_STORE_up_ref(shared), 1);
  // One free undoes the up_ref above and the other gives back the reference from X509_STORE_new.
  X509_STORE_free(shared);
  X509_STORE_free(shared);
}

TEST_F(CtxTest, DefaultLocationsAddLookupsEvenWhenEmpty) {
  ctx_ptr ctx(SSL_CTX_new(TLS_method()));
  ASSERT_NE(ctx, nullptr);
  EXPECT_EQ(SSL_CTX_set_default_verify_dir(ctx.get()), 1);
  EXPECT_EQ(SSL_CTX_set_default_verify_file(ctx.get()), 1);
  EXPECT_EQ(ERR_peek_error(), 0u);
  EXPECT_EQ(SSL_CTX_sessions(ctx.get()), ctx->sessions);
}

TEST_F(CtxTest, ExtraDataOfClassOne) {
  ctx_ptr ctx(SSL_CTX_new(TLS_method()));
  ASSERT_NE(ctx, nullptr);
  const int idx = CRYPTO_get_ex_new_index(CRYPTO_EX_INDEX_SSL_CTX, 0, nullptr, nullptr, nullptr,
                                          nullptr);
  ASSERT_GE(idx, 0);
  int value = 7;
  EXPECT_EQ(SSL_CTX_set_ex_data(ctx.get(), idx, &value), 1);
  EXPECT_EQ(SSL_CTX_get_ex_data(ctx.get(), idx), &value);
}

// Every allocation of a context's creation may fail: each failure is an
// error and leaves nothing behind.
TEST_F(CtxTest, AllocationFailuresLeaveNothing) {
  ASSERT_TRUE(counting_allocator::install());
  // The random generators are set up once: a first context does it.
  SSL_CTX_free(SSL_CTX_new(TLS_method()));
  ERR_clear_error();
  // Each round allows one more allocation than the last, starting from none, until creation
  // succeeds. Every failure point on the way is therefore visited once.
  for (int succeeding = 0;; ++succeeding) {
    const int before = counting_allocator::live_blocks;
    counting_allocator::allocations_left = succeeding;
    SSL_CTX* ctx = SSL_CTX_new(TLS_method());
    // The limit is lifted before anything else runs, so the checks and the frees below are not
    // starved of memory.
    counting_allocator::allocations_left = -1;
    if (ctx != nullptr) {
      EXPECT_GE(succeeding, 8);
      SSL_CTX_free(ctx);
      EXPECT_EQ(counting_allocator::live_blocks, before);
      break;
    }
    EXPECT_NE(ERR_peek_error(), 0u) << succeeding;
    // The queue is emptied before the blocks are counted, so memory held by queued errors cannot
    // look like a leak.
    ERR_clear_error();
    EXPECT_EQ(counting_allocator::live_blocks, before) << succeeding;
  }
}

}  // namespace
