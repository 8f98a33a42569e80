// Turning CT on, and the check of the server's SCTs after its chain
// verified: strict and permissive, with and without peer verification.
#include <gtest/gtest.h>

#include "ssl/s3_local.h"
#include "ssl/session_local.h"
#include "ssl/ssl_ct_local.h"
#include "tests/ssl/certtool_credentials.h"
#include "tests/ssl/connection_fixture.h"
#include "tolvane/ct.h"
#include "tolvane/err.h"

namespace {

using CtTest = ssl_test::ConnectionTest;

// The verify result that a strict check stores when it finds no valid SCT.
constexpr int verify_no_valid_scts = 71;

// Peeks at the newest error and leaves it queued, so a later call has to follow a newer failure to
// mean anything.
int raised_reason() { return ERR_GET_REASON(ERR_peek_last_error()); }

TEST_F(CtTest, ModesAndTheirRefusals) {
  // 2 and -1 lie outside the two validation modes. A refused mode must not leave CT switched on.
  EXPECT_EQ(SSL_CTX_enable_ct(ctx_.get(), 2), 0);
  EXPECT_EQ(raised_reason(), SSL_R_INVALID_CT_VALIDATION_TYPE);
  EXPECT_EQ(SSL_enable_ct(s_.get(), -1), 0);
  EXPECT_EQ(raised_reason(), SSL_R_INVALID_CT_VALIDATION_TYPE);
  EXPECT_EQ(SSL_CTX_ct_is_enabled(ctx_.get()), 0);

  ASSERT_EQ(SSL_enable_ct(s_.get(), SSL_CT_VALIDATION_STRICT), 1);
  EXPECT_EQ(SSL_ct_is_enabled(s_.get()), 1);
  // The SCTs may come stapled.
  EXPECT_EQ(s_->ext.status_type, 1);
  ASSERT_EQ(SSL_CTX_enable_ct(ctx_.get(), SSL_CT_VALIDATION_PERMISSIVE), 1);
  EXPECT_EQ(SSL_CTX_ct_is_enabled(ctx_.get()), 1);
  // A null callback is the way to turn CT off again.
  ASSERT_EQ(SSL_CTX_set_ct_validation_callback(ctx_.get(), nullptr, nullptr), 1);
  EXPECT_EQ(SSL_CTX_ct_is_enabled(ctx_.get()), 0);

  // An application's own SCT extension excludes CT validation.
  ssl_test::ctx_ptr custom(SSL_CTX_new(TLS_method()));
  // 18 is the registered number of the SCT extension. With it handled by the application, the
  // library would not see the timestamps itself, so both the context and a connection made from it
  // refuse to enable CT.
  ASSERT_EQ(
      SSL_CTX_add_client_custom_ext(custom.get(), 18, nullptr, nullptr, nullptr, nullptr, nullptr),
      1);
  EXPECT_EQ(SSL_CTX_enable_ct(custom.get(), SSL_CT_VALIDATION_STRICT), 0);
  EXPECT_EQ(raised_reason(), SSL_R_CUSTOM_EXT_HANDLER_ALREADY_INSTALLED);
  ssl_test::ssl_ptr conn(SSL_new(custom.get()));
  EXPECT_EQ(SSL_enable_ct(conn.get(), SSL_CT_VALIDATION_STRICT), 0);
  EXPECT_EQ(SSL_ct_is_enabled(conn.get()), 0);
}

TEST_F(CtTest, LogStoreReplaced) {
  CTLOG_STORE* logs = CTLOG_STORE_new();
  // The context takes over the store, so the test does not free it.
  SSL_CTX_set0_ctlog_store(ctx_.get(), logs);
  EXPECT_EQ(SSL_CTX_get0_ctlog_store(ctx_.get()), logs);
  EXPECT_EQ(SSL_CTX_set_ctlog_list_file(ctx_.get(), "/nonexistent/ct_log_list.cnf"), 0);
}

// A client that verified a server chain of two with no SCTs anywhere.
class CtCheckTest : public ssl_test::ConnectionTest {
 protected:
  // Builds by hand the state a client has after verifying its peer, so the check can run without a
  // handshake. The certificates are stored as raw pointers that the connection will free, so each
  // place takes a reference first: leaf ends with three, held by the fixture, the session and the
  // chain. The queue is emptied last, because the tests read it from its oldest entry.
  void SetUp() override {
    ConnectionTest::SetUp();
    s = s_.get();
    SSL_set_connect_state(s);
    s->session = SSL_SESSION_new();
    leaf = ssl_test::certtool_cert("ecdsa", "leaf");
    ca = ssl_test::certtool_cert("ecdsa", "ca");
    ASSERT_NE(leaf, nullptr);
    ASSERT_NE(ca, nullptr);
    X509_up_ref(leaf.get());
    s->session->peer = leaf.get();
    s->verified_chain = sk_X509_new_null();
    X509_up_ref(leaf.get());
    sk_X509_push(s->verified_chain, leaf.get());
    X509_up_ref(ca.get());
    sk_X509_push(s->verified_chain, ca.get());
    ERR_clear_error();
  }

  // Connection and certificates are freed while the opener still exists. The base class resets s_
  // again, which does nothing on an empty pointer.
  void TearDown() override {
    s_.reset();
    leaf.reset();
    ca.reset();
    ConnectionTest::TearDown();
  }

  bool fatal_path_taken() const { return s->statem.state == FLOW_ERROR; }

  // A plain alias of s_, which owns the connection.
  SSL* s = nullptr;
  ssl_test::x509_ptr leaf;
  ssl_test::x509_ptr ca;
};

TEST_F(CtCheckTest, StrictWithPeerVerificationEndsTheHandshake) {
  s->verify_mode = SSL_VERIFY_PEER;
  ASSERT_EQ(SSL_enable_ct(s, SSL_CT_VALIDATION_STRICT), 1);
  EXPECT_EQ(ssl_validate_ct(s), 0);
  EXPECT_TRUE(fatal_path_taken());
  // The alert is a level byte followed by a description byte; index 1 is the description.
  EXPECT_EQ(s->s3->send_alert[1], SSL_AD_HANDSHAKE_FAILURE);
  EXPECT_EQ(SSL_get_verify_result(s), verify_no_valid_scts);
  // ERR_get_error takes the oldest entry first: the callback reports the missing SCTs, then the
  // caller reports that the callback failed.
  const unsigned long first = ERR_get_error();
  EXPECT_EQ(ERR_GET_FUNC(first), SSL_F_CT_STRICT);
  EXPECT_EQ(ERR_GET_REASON(first), SSL_R_NO_VALID_SCTS);
  const unsigned long second = ERR_get_error();
  EXPECT_EQ(ERR_GET_FUNC(second), SSL_F_SSL_VALIDATE_CT);
  EXPECT_EQ(ERR_GET_REASON(second), SSL_R_CALLBACK_FAILED);
}

TEST_F(CtCheckTest, StrictWithoutPeerVerificationOnlyRecordsTheResult) {
  s->verify_mode = SSL_VERIFY_NONE;
  ASSERT_EQ(SSL_enable_ct(s, SSL_CT_VALIDATION_STRICT), 1);
  // Strict mode still fails inside, but without peer verification that must not end the handshake.
  // The errors are removed from the queue, no alert is waiting, and the verify result is the one
  // trace left.
  EXPECT_EQ(ssl_validate_ct(s), 1);
  EXPECT_FALSE(fatal_path_taken());
  EXPECT_EQ(s->s3->alert_dispatch, 0);
  EXPECT_EQ(ERR_peek_error(), 0u);
  EXPECT_EQ(SSL_get_verify_result(s), verify_no_valid_scts);
}

TEST_F(CtCheckTest, CasesWhereCtDoesNotApplyOrPasses) {
  s->verify_mode = SSL_VERIFY_PEER;
  ASSERT_EQ(SSL_enable_ct(s, SSL_CT_VALIDATION_PERMISSIVE), 1);
  EXPECT_EQ(ssl_validate_ct(s), 1);
  EXPECT_EQ(SSL_get_verify_result(s), 0);
  // The SCTs were collected: none.
  const STACK_OF(SCT)* scts = SSL_get0_peer_scts(s);
  // An empty stack, not null, tells that collection ran and found nothing.
  ASSERT_NE(scts, nullptr);
  EXPECT_EQ(sk_SCT_num(scts), 0);

  ASSERT_EQ(SSL_enable_ct(s, SSL_CT_VALIDATION_STRICT), 1);
  // A chain of one certificate.
  X509_free(sk_X509_pop(s->verified_chain));
  EXPECT_EQ(ssl_validate_ct(s), 1);
  EXPECT_FALSE(fatal_path_taken());
  // A chain that failed verification already.
  X509_up_ref(ca.get());
  sk_X509_push(s->verified_chain, ca.get());
  // The earlier failure has to survive: 20 must not be overwritten by 71. It is set back to 0
  // afterwards, so that the next case does not pass for this reason.
  s->verify_result = 20;
  EXPECT_EQ(ssl_validate_ct(s), 1);
  EXPECT_EQ(SSL_get_verify_result(s), 20);
  s->verify_result = 0;

  // A peer matched by a DANE-EE record.
  danetls_record record{};
  record.usage = qz_dane::usage_dane_ee;
  TOLVANE_STACK* records = TOLVANE_sk_new_null();
  s->dane.trecs = records;
  s->dane.mtlsa = &record;
  EXPECT_EQ(ssl_validate_ct(s), 1);
  // The record lives on the test's stack and the list is freed by the test, so both are detached
  // before the connection is destroyed.
  s->dane.mtlsa = nullptr;
  s->dane.trecs = nullptr;
  TOLVANE_sk_free(records);
  EXPECT_FALSE(fatal_path_taken());
  EXPECT_EQ(SSL_get_verify_result(s), 0);
}

TEST_F(CtCheckTest, TimestampsCollectedOnceFromEachSource) {
  // The list length 5 covers one entry: a two-byte length of 3 and its 3 bytes. The copies are
  // made with the library's allocator because the connection frees them.
  s->ext.scts = static_cast<unsigned char*>(CRYPTO_memdup("\x00\x05\x00\x03xyz", 7, "test", 0));
  s->ext.scts_len = 7;
  s->ext.ocsp.resp = static_cast<unsigned char*>(CRYPTO_memdup("\x30\x01", 2, "test", 0));
  s->ext.ocsp.resp_len = 2;
  // One SCT of an unknown version from the extension; the response does
  // not decode and adds none.
  const STACK_OF(SCT)* scts = SSL_get0_peer_scts(s);
  ASSERT_NE(scts, nullptr);
  ASSERT_EQ(sk_SCT_num(scts), 1);
  EXPECT_EQ(SCT_get_source(sk_SCT_value(scts, 0)), SCT_SOURCE_TLS_EXTENSION);
  EXPECT_EQ(s->scts_parsed, 1);
  // The second call returns the same stack without parsing again, so the entry is not added twice.
  EXPECT_EQ(SSL_get0_peer_scts(s), scts);
}

TEST_F(CtCheckTest, AListThatDoesNotDecodeGivesNone) {
  // The list claims 9 bytes, but 5 follow its length field. The result is an empty stack, not
  // null.
  s->ext.scts = static_cast<unsigned char*>(CRYPTO_memdup("\x00\x09\x00\x03xyz", 7, "test", 0));
  s->ext.scts_len = 7;
  const STACK_OF(SCT)* scts = SSL_get0_peer_scts(s);
  ASSERT_NE(scts, nullptr);
  EXPECT_EQ(sk_SCT_num(scts), 0);
}

}  // namespace
