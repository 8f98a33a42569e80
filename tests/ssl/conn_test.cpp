/*
 * Checks the life of a connection: what it copies from its context, which references it holds, how
 * it swaps BIOs and contexts, and when it may be cleared or duplicated. The fixture makes one
 * context in a fresh opener, and make() derives connections from it, so settings a connection
 * should inherit have to be applied to the context first. A connection holds its context twice, as
 * ctx and as session_ctx, and the reference counts expected below follow from that. The last test
 * stands outside the fixture, because its counting allocator has to be in place before the first
 * object is made.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "ssl/s3_local.h"
#include "ssl/session_local.h"
#include "ssl/ssl_ciph_ctx.h"
#include "ssl/ssl_local.h"
#include "support/counting_allocator.h"
#include "support/opener_fixture.h"
#include "support/raised_error.h"
#include "tests/ssl/ssl_test_support.h"

namespace {

using qz_test::counting_allocator;
using ssl_test::ctx_ptr;
using ssl_test::ssl_ptr;

class ConnTest : public qz_test::OpenerTest {
 protected:
  void SetUp() override {
    qz_test::OpenerTest::SetUp();
    ctx_.reset(SSL_CTX_new(TLS_method()));
    ASSERT_NE(ctx_, nullptr);
  }
  // The context was made inside the opener, so it has to be freed before the base class takes the
  // opener down.
  void TearDown() override {
    ctx_.reset();
    qz_test::OpenerTest::TearDown();
  }
  ssl_ptr make() { return ssl_ptr(SSL_new(ctx_.get())); }
  ctx_ptr ctx_;
};

TEST_F(ConnTest, ANewConnectionCopiesItsContext) {
  // These values differ from the defaults, so a field the constructor failed to copy would show
  // up. They must be set before make(), since a later change to the context does not reach an
  // existing connection.
  SSL_CTX_set_options(ctx_.get(), 0x400000);
  SSL_CTX_ctrl(ctx_.get(), SSL_CTRL_SET_MAX_CERT_LIST, 4096, nullptr);
  SSL_CTX_ctrl(ctx_.get(), SSL_CTRL_SET_READ_AHEAD, 1, nullptr);
  SSL_CTX_set_num_tickets(ctx_.get(), 5);
  const unsigned char id[] = {9, 8, 7};
  ASSERT_EQ(SSL_CTX_set_session_id_context(ctx_.get(), id, 3), 1);
  ssl_ptr s = make();
  ASSERT_NE(s, nullptr);
  // The options are the default 0x120004 with the 0x400000 set above, which gives 0x520004. The
  // rows not set above hold defaults, with -1 standing for "nothing chosen yet" in key_update,
  // dane.mdpth and status_type.
  const struct {
    const char* field;
    long value, expected;
  } copied[] = {
      {"options", static_cast<long>(s->options), 0x520004},
      {"mode", static_cast<long>(s->mode), 4},
      {"max_cert_list", static_cast<long>(s->max_cert_list), 4096},
      {"read_ahead", s->rlayer.read_ahead, 1},
      {"num_tickets", static_cast<long>(s->num_tickets), 5},
      {"recv_max_early_data", static_cast<long>(s->recv_max_early_data), 16384},
      {"max_send_fragment", static_cast<long>(s->max_send_fragment), 16384},
      {"sid_ctx_length", static_cast<long>(s->sid_ctx_length), 3},
      {"key_update", s->key_update, -1},
      {"rwstate", s->rwstate, SSL_NOTHING},
      {"version", s->version, 0x304},  // the any-version method starts at TLS 1.3
      {"server (any-role record)", s->server, 1},
      {"references", s->references, 1},
      {"dane.mdpth", s->dane.mdpth, -1},
      {"status_type", s->ext.status_type, -1},
  };
  for (const auto& c : copied) EXPECT_EQ(c.value, c.expected) << c.field;
  EXPECT_EQ(std::memcmp(s->sid_ctx, id, 3), 0);
  EXPECT_EQ(s->ctx, ctx_.get());
  EXPECT_EQ(s->session_ctx, ctx_.get());
  EXPECT_EQ(ctx_->references, 3);  // the caller's, ctx and session_ctx
  // Although the any-role method marks the connection as a server, no handshake function is set
  // until a role is chosen. SSL_set_connect_state then changes both the role and the function.
  EXPECT_EQ(s->handshake_func, nullptr);
  EXPECT_EQ(SSL_is_dtls(s.get()), 0);
  SSL_set_connect_state(s.get());
  EXPECT_EQ(SSL_is_server(s.get()), 0);
  EXPECT_EQ(s->handshake_func, TLS_method()->ssl_connect);
}

TEST_F(ConnTest, NullContextIsRefused) {
  EXPECT_EQ(SSL_new(nullptr), nullptr);
  EXPECT_EQ(qz_test::last_raised_error(),
            (qz_test::raised_error{ERR_LIB_SSL, SSL_F_SSL_NEW, SSL_R_NULL_SSL_CTX,
                                   "ssl/ssl_conn"}));
}

TEST_F(ConnTest, ContextsOfClientRecordsMakeClients) {
  // No role is set on the connection here; the method of the context alone makes it a client.
  ctx_ptr client(SSL_CTX_new(TLS_client_method()));
  ASSERT_NE(client, nullptr);
  ssl_ptr s(SSL_new(client.get()));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(SSL_is_server(s.get()), 0);
  ctx_ptr dtls(SSL_CTX_new(DTLS_method()));
  ASSERT_NE(dtls, nullptr);
  ssl_ptr d(SSL_new(dtls.get()));
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(SSL_is_dtls(d.get()), 1);
}

TEST_F(ConnTest, FreeingTheContextFirstKeepsItForTheConnection) {
  ssl_ptr s = make();
  ASSERT_NE(s, nullptr);
  // The pointer is taken out of the fixture so that TearDown does not free the context a second
  // time. Of the three references, SSL_CTX_free drops the caller's; the two held by the connection
  // keep the context readable below.
  SSL_CTX* ctx = ctx_.release();
  SSL_CTX_free(ctx);
  EXPECT_EQ(ctx->references, 2);
  EXPECT_EQ(SSL_get_SSL_CTX(s.get()), ctx);
}

struct bio_free {
  void operator()(BIO* b) const { BIO_free(b); }
};

// The caller hands over one reference per argument; one BIO for both sides
// counts as one handed over for two uses.
TEST_F(ConnTest, BioOwnership) {
  {
    ssl_ptr s = make();
    BIO* b = BIO_new(BIO_s_mem());
    // One reference is handed over but two uses are stored, so SSL_set_bio has to take the second
    // one itself. With the test's own reference from BIO_up_ref the count is then 3, and freeing
    // the connection brings it to 1.
    SSL_set_bio(s.get(), b, b);
    EXPECT_EQ(SSL_get_read_bio(s.get()), b);
    EXPECT_EQ(SSL_get_write_bio(s.get()), b);
    ASSERT_EQ(BIO_up_ref(b), 1);
    s.reset();  // frees its two references
    EXPECT_EQ(BIO_free(b), 1);  // the last one, ours
  }
  {
    ssl_ptr s = make();
    BIO* r = BIO_new(BIO_s_mem());
    BIO* w = BIO_new(BIO_s_mem());
    SSL_set_bio(s.get(), r, w);
    // The same pair again: nothing changes, nothing is taken.
    SSL_set_bio(s.get(), r, w);
    BIO* w2 = BIO_new(BIO_s_mem());
    // The current read BIO and a new write BIO: only the write side moves.
    ASSERT_EQ(BIO_up_ref(w), 1);
    SSL_set_bio(s.get(), r, w2);
    EXPECT_EQ(SSL_get_read_bio(s.get()), r);
    EXPECT_EQ(SSL_get_write_bio(s.get()), w2);
    EXPECT_EQ(BIO_free(w), 1);  // the connection had let its reference go
  }
  {
    ssl_ptr s = make();
    BIO* b = BIO_new(BIO_s_mem());
    SSL_set_bio(s.get(), b, b);
    // The buffer is pushed on top of the write BIO, so s->wbio is now the buffer while the getter
    // looks through it to b.
    ASSERT_EQ(ssl_init_wbio_buffer(s.get()), 1);
    EXPECT_EQ(SSL_get_write_bio(s.get()), b);
    EXPECT_NE(s->wbio, b);
    BIO* w = BIO_new(BIO_s_mem());
    // The replacement goes in below the buffer, which stays on top with w as its next BIO. The
    // read side is still the memory BIO b, which has no descriptor, hence -1.
    SSL_set0_wbio(s.get(), w);
    EXPECT_EQ(SSL_get_write_bio(s.get()), w);
    EXPECT_EQ(BIO_next(s->wbio), w);
    EXPECT_EQ(SSL_get_fd(s.get()), -1);
  }
}

TEST_F(ConnTest, DescriptorsShareOneSocketBio) {
  ssl_ptr s = make();
  ASSERT_EQ(SSL_set_fd(s.get(), 5), 1);
  EXPECT_EQ(SSL_get_fd(s.get()), 5);
  EXPECT_EQ(SSL_get_wfd(s.get()), 5);
  EXPECT_EQ(SSL_get_read_bio(s.get()), SSL_get_write_bio(s.get()));
  // Asking for the descriptor that the read side already uses shares its BIO instead of making a
  // second one. A different number, 6, gives the write side its own BIO and leaves the read side
  // at 5.
  ASSERT_EQ(SSL_set_wfd(s.get(), 5), 1);
  EXPECT_EQ(SSL_get_read_bio(s.get()), SSL_get_write_bio(s.get()));
  ASSERT_EQ(SSL_set_wfd(s.get(), 6), 1);
  EXPECT_EQ(SSL_get_wfd(s.get()), 6);
  EXPECT_EQ(SSL_get_rfd(s.get()), 5);
}

TEST_F(ConnTest, ClearRefusesWhileARenegotiationIsPending) {
  ssl_ptr s = make();
  // A resumed handshake is imitated by setting the flag by hand; clearing must forget it.
  s->hit = 1;
  EXPECT_EQ(SSL_clear(s.get()), 1);
  EXPECT_EQ(s->hit, 0);
  s->renegotiate = 1;
  EXPECT_EQ(SSL_clear(s.get()), 0);
  EXPECT_EQ(qz_test::last_raised_error(),
            (qz_test::raised_error{ERR_LIB_SSL, SSL_F_SSL_CLEAR, ERR_R_INTERNAL_ERROR,
                                   "ssl/ssl_conn"}));
  s->renegotiate = 0;
  // A method that version negotiation switched goes back to the context's.
  s->method = tlsv1_2_method();
  EXPECT_EQ(SSL_clear(s.get()), 1);
  EXPECT_EQ(s->method, TLS_method());
}

TEST_F(ConnTest, DuplicateCopiesBeforeTheHandshakeAndSharesAfter) {
  ssl_ptr s = make();
  SSL_set_connect_state(s.get());
  SSL_set_verify(s.get(), SSL_VERIFY_PEER, nullptr);
  // Without a dup callback the stored pointer itself is carried over, so the copy must return the
  // address of the same variable.
  const int idx =
      CRYPTO_get_ex_new_index(CRYPTO_EX_INDEX_SSL, 0, nullptr, nullptr, nullptr, nullptr);
  int value = 1;
  ASSERT_EQ(SSL_set_ex_data(s.get(), idx, &value), 1);
  ssl_ptr copy(SSL_duplicate(s.get()));
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy.get(), s.get());
  EXPECT_EQ(SSL_is_server(copy.get()), 0);
  EXPECT_EQ(copy->handshake_func, s->handshake_func);
  EXPECT_EQ(SSL_get_verify_mode(copy.get()), SSL_VERIFY_PEER);
  EXPECT_EQ(SSL_get_ex_data(copy.get(), idx), &value);
  // In the middle of a handshake: the same connection, one more reference.
  s->statem.hand_state = 1;
  SSL* same = SSL_duplicate(s.get());
  EXPECT_EQ(same, s.get());
  EXPECT_EQ(s->references, 2);
  SSL_free(same);
}

TEST_F(ConnTest, SwitchingContexts) {
  ctx_ptr other(SSL_CTX_new(TLS_method()));
  ASSERT_NE(other, nullptr);
  const unsigned char id[] = {1, 2};
  ASSERT_EQ(SSL_CTX_set_session_id_context(other.get(), id, 2), 1);
  ssl_ptr s = make();
  // The connection starts with two of the three references to ctx_. The switch moves one of them
  // to the new context: other goes from 1 to 2, and ctx_ from 3 to 2. No session id context was
  // set on the connection itself, so the new context's replaces the old one.
  EXPECT_EQ(SSL_set_SSL_CTX(s.get(), other.get()), other.get());
  EXPECT_EQ(s->sid_ctx_length, 2u);  // it followed the context's
  EXPECT_EQ(other->references, 2);
  EXPECT_EQ(ctx_->references, 2);  // the caller's and session_ctx
  // Null means the session context.
  EXPECT_EQ(SSL_set_SSL_CTX(s.get(), nullptr), ctx_.get());
  EXPECT_EQ(other->references, 1);
}

TEST_F(ConnTest, SettingsWithLimits) {
  ssl_ptr s = make();
  // The id context holds at most 32 bytes and block padding at most 16384, so both values are one
  // too large.
  const unsigned char id[33] = {};
  EXPECT_EQ(SSL_set_session_id_context(s.get(), id, 33), 0);
  EXPECT_EQ(qz_test::last_raised_error().func, SSL_F_SSL_SET_SESSION_ID_CONTEXT);
  EXPECT_EQ(SSL_set_block_padding(s.get(), 16385), 0);
  // Both calls return the whole new mask: 0x120004 with 0x1 gives 0x120005, and clearing 0x120000
  // leaves 0x5.
  EXPECT_EQ(SSL_set_options(s.get(), 0x1), 0x120005u);
  EXPECT_EQ(SSL_clear_options(s.get(), 0x120000), 0x5u);
  EXPECT_EQ(SSL_get_option_bits(s.get()), 0x5u);
  SSL_set_verify_result(s.get(), 20);
  EXPECT_EQ(SSL_get_verify_result(s.get()), 20);
  EXPECT_EQ(SSL_get_default_timeout(s.get()), 7200);
  // The connection has no cipher list of its own, so the getter hands out the context's stack
  // itself, not a copy.
  EXPECT_EQ(SSL_get_cipher_stack(s.get()), ctx_->cipher_list);
  EXPECT_EQ(SSL_get_client_ciphers(s.get()), nullptr);
  SSL_set_ignored_value(s.get(), 1);
}

TEST_F(ConnTest, HandshakeQueriesCopyAtMostWhatIsAsked) {
  ssl_ptr s = make();
  EXPECT_EQ(SSL_get_current_cipher(s.get()), nullptr) << "no session";
  EXPECT_EQ(SSL_get_psk_identity(s.get()), nullptr);
  EXPECT_EQ(SSL_get_psk_identity_hint(nullptr), nullptr);
  unsigned char out[40] = {};
  // A zero length asks for the size of the random, so the null buffer is not written to.
  EXPECT_EQ(SSL_get_client_random(s.get(), nullptr, 0), 32u);
  std::memset(s->s3->server_random, 0xA5, 32);
  EXPECT_EQ(SSL_get_server_random(s.get(), out, 5), 5u);
  EXPECT_EQ(out[4], 0xA5);
  EXPECT_EQ(out[5], 0);
  EXPECT_EQ(SSL_get_server_random(s.get(), out, sizeof out), 32u);
  EXPECT_EQ(out[32], 0) << "never beyond the random";

  std::memset(out, 0, sizeof out);
  std::memset(s->s3->tmp.finish_md, 0x11, 12);
  s->s3->tmp.finish_md_len = 12;
  s->s3->tmp.peer_finish_md_len = 0;
  // Unlike the random getters, which return the number of bytes copied, this one returns the full
  // stored length: 4 bytes are written but 12 is the answer. A caller with a short buffer can tell
  // from this that it got a part.
  EXPECT_EQ(SSL_get_finished(s.get(), out, 4), 12u) << "the stored length, not the copied";
  EXPECT_EQ(out[3], 0x11);
  EXPECT_EQ(out[4], 0);
  EXPECT_EQ(SSL_get_peer_finished(s.get(), out, sizeof out), 0u);

  SSL_SESSION* session = SSL_SESSION_new();
  ASSERT_NE(session, nullptr);
  session->cipher = ssl3_get_cipher_by_char(reinterpret_cast<const unsigned char*>("\x13\x01"));
  ASSERT_EQ(SSL_set_session(s.get(), session), 1);
  // The connection took its own reference in SSL_set_session, so the test can give up its
  // reference at once. The current cipher is read from the session, while the pending one belongs
  // to a handshake and stays null.
  SSL_SESSION_free(session);
  ASSERT_NE(SSL_get_current_cipher(s.get()), nullptr);
  EXPECT_STREQ(SSL_CIPHER_get_name(SSL_get_current_cipher(s.get())), "TLS_AES_128_GCM_SHA256");
  EXPECT_EQ(SSL_get_pending_cipher(s.get()), nullptr);
}

// Stream and datagram connections (the DTLS state with its queues and
// record-layer part).
TEST(ConnAllocation, AllocationFailuresLeaveNothing) {
  qz_test::opener_copy opener;
  frame::opener_data_scope scope(opener.base());
  // The allocator has to be installed before the library allocates its first block, or blocks from
  // another allocator would reach its free function.
  ASSERT_TRUE(counting_allocator::install());
  for (const SSL_METHOD* (*method)() : {TLS_method, DTLS_method}) {
    ctx_ptr ctx(SSL_CTX_new(method()));
    ASSERT_NE(ctx, nullptr);
    ERR_clear_error();
    // Round n lets n allocations succeed and fails the next one, so SSL_new is broken off at each
    // of its allocations in turn. The loop ends with the first connection that is completed;
    // needing at least 4 shows that several failure points were really visited.
    for (int succeeding = 0;; ++succeeding) {
      const int before = counting_allocator::live_blocks;
      counting_allocator::allocations_left = succeeding;
      SSL* s = SSL_new(ctx.get());
      // The limit is lifted before anything else runs, so that the checks and clean-up below can
      // allocate.
      counting_allocator::allocations_left = -1;
      if (s != nullptr) {
        EXPECT_GE(succeeding, 4);
        SSL_free(s);
        EXPECT_EQ(counting_allocator::live_blocks, before);
        break;
      }
      EXPECT_NE(ERR_peek_error(), 0u) << succeeding;
      ERR_clear_error();
      EXPECT_EQ(counting_allocator::live_blocks, before) << succeeding;
      // A broken-off connection must give back both references it may have taken, leaving the
      // test's own.
      EXPECT_EQ(ctx->references, 1) << succeeding;
    }
  }
}

}  // namespace
