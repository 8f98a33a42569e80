// The driver over a BIO pair with the test role: a whole handshake, every
// kind of blocking, the failure path and the state queries.
#include <algorithm>

#include "ssl/record/record_local.h"
#include "ssl/ssl_ciph_ctx.h"
#include "ssl/ssl_fatal.h"
#include "tests/ssl/statem/statem_fixture.h"

namespace statem_test {
namespace {

constexpr int content_application_data = 23;

int count_events(const side& sd, int event) {
  return static_cast<int>(std::count_if(sd.events.begin(), sd.events.end(),
                                        [&](const auto& e) { return e.first == event; }));
}

bytes finished_of(const unsigned char* md, std::size_t len) { return bytes(md, md + len); }

class DriverTest : public StatemTest {};

TEST_F(DriverTest, AHandshakeAndDataPass) {
  connect_pair();
  ASSERT_TRUE(run_both());

  const ssl3_handshake_tmp& c = client_->s3->tmp;
  const ssl3_handshake_tmp& sv = server_->s3->tmp;
  ASSERT_EQ(c.finish_md_len, 12u);
  // Each side's Finished is what the other expected over its transcript.
  EXPECT_EQ(finished_of(c.finish_md, c.finish_md_len),
            finished_of(sv.peer_finish_md, sv.peer_finish_md_len));
  EXPECT_EQ(finished_of(sv.finish_md, sv.finish_md_len),
            finished_of(c.peer_finish_md, c.peer_finish_md_len));
  EXPECT_NE(finished_of(c.finish_md, 12), finished_of(sv.finish_md, 12));
  EXPECT_EQ(finished_of(client_->s3->previous_client_finished, 12),
            finished_of(server_->s3->previous_client_finished, 12));
  EXPECT_EQ(client_->s3->previous_server_finished_len, 12u);

  for (SSL* s : {client_.get(), server_.get()}) {
    EXPECT_EQ(SSL_is_handshake_finished(s), 1);
    EXPECT_EQ(SSL_in_init_flag(s), 0);
    EXPECT_EQ(SSL_get_handshake_state(s), HS_OK);
    EXPECT_EQ(SSL_is_before_handshake(s), 0);
    EXPECT_EQ(s->init_buf, nullptr);
    EXPECT_EQ(s->bbio, nullptr);
  }
  EXPECT_EQ(client_->handshake_func, tolv_statem_connect);
  EXPECT_EQ(server_->handshake_func, tolv_statem_accept);
  // The read sides switched keys on the peer's ChangeCipherSpec.
  EXPECT_EQ(client_side_.key_switches, (std::vector<int>{0x11}));
  EXPECT_EQ(server_side_.key_switches, (std::vector<int>{0x21}));

  EXPECT_EQ(ctx_->stats.sess_connect, 1);
  EXPECT_EQ(ctx_->stats.sess_accept, 1);
  EXPECT_EQ(ctx_->stats.sess_connect_good, 1);
  EXPECT_EQ(ctx_->stats.sess_accept_good, 1);
  EXPECT_EQ(count_events(client_side_, SSL_CB_HANDSHAKE_START), 1);
  EXPECT_EQ(count_events(client_side_, SSL_CB_HANDSHAKE_DONE), 1);
  EXPECT_EQ(client_side_.events.back(), (std::pair<int, int>{SSL_CB_CONNECT_EXIT, 1}));
  EXPECT_EQ(server_side_.events.back(), (std::pair<int, int>{SSL_CB_ACCEPT_EXIT, 1}));
  EXPECT_TRUE(client_side_.alerts.empty());
  EXPECT_TRUE(server_side_.alerts.empty());

  // Application data after the handshake.
  const unsigned char data[] = "after the handshake";
  std::size_t n = 0;
  ASSERT_EQ(client_->method->ssl_write_bytes(client_.get(), content_application_data, data,
                                             sizeof data, &n),
            1);
  unsigned char got[64] = {};
  std::size_t readbytes = 0;
  ASSERT_EQ(ssl3_read_bytes(server_.get(), content_application_data, nullptr, got, sizeof got, 0,
                            &readbytes),
            1);
  EXPECT_EQ(bytes(got, got + readbytes), bytes(data, data + sizeof data));
}

// Blocking at every byte written and inside the role's work: each call
// resumes where the last stopped, and every byte enters the transcript once
// (the Finished values agree).
TEST_F(DriverTest, BlockingAtEveryStepResumesExactly) {
  connect_pair();
  for (side* sd : {&client_side_, &server_side_}) {
    sd->write_budget = 1;
    sd->write_budget_refill = 1;
  }
  client_side_.post_work_more = 3;
  server_side_.post_work_more = 2;
  ASSERT_TRUE(run_both());
  EXPECT_EQ(finished_of(client_->s3->tmp.finish_md, 12),
            finished_of(server_->s3->tmp.peer_finish_md, 12));
  EXPECT_EQ(finished_of(server_->s3->tmp.finish_md, 12),
            finished_of(client_->s3->tmp.peer_finish_md, 12));
  // Transitions taken once: hello, ChangeCipherSpec, Finished, the end,
  // and the turn to reading after the hello; one loop event per received
  // header (ServerHello, ChangeCipherSpec, Finished).
  EXPECT_EQ(count_events(client_side_, SSL_CB_CONNECT_LOOP), 5 + 3);
  EXPECT_EQ(count_events(client_side_, SSL_CB_HANDSHAKE_START), 1);
  EXPECT_GT(count_events(client_side_, SSL_CB_CONNECT_EXIT), 10);
}

// Reads that come back short or ask to retry at random (the non-blocking
// test filter in front of each read side) resume where they stopped.
TEST_F(DriverTest, ShortAndRetriedReadsResume) {
  BIO* a = nullptr;
  BIO* b = nullptr;
  ASSERT_EQ(BIO_new_bio_pair(&a, 1 << 17, &b, 1 << 17), 1);
  for (auto [s, end] : {std::pair{client_.get(), a}, std::pair{server_.get(), b}}) {
    BIO* filter = BIO_new(BIO_f_nbio_test());
    ASSERT_NE(filter, nullptr);
    BIO_up_ref(end);
    SSL_set_bio(s, BIO_push(filter, end), end);
  }
  ASSERT_TRUE(run_both());
  EXPECT_EQ(finished_of(client_->s3->tmp.finish_md, 12),
            finished_of(server_->s3->tmp.peer_finish_md, 12));
  EXPECT_EQ(SSL_is_handshake_finished(client_.get()), 1);
  EXPECT_EQ(SSL_is_handshake_finished(server_.get()), 1);
}

TEST_F(DriverTest, AFailureSendsOneAlert) {
  connect_pair();
  server_side_.hello_body = bytes(40, 0x33);
  EXPECT_FALSE(run_both(20));
  EXPECT_EQ(server_->statem.state, FLOW_ERROR);
  EXPECT_EQ(server_side_.alerts,
            (std::vector<std::pair<int, int>>{{2, SSL_AD_UNEXPECTED_MESSAGE}}));
  // A later failure raises its error but sends nothing more.
  ERR_clear_error();
  ssl_fatal(server_.get(), SSL_AD_INTERNAL_ERROR, 0, ERR_R_INTERNAL_ERROR, "x");
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), ERR_GET_REASON(ERR_R_INTERNAL_ERROR));
  EXPECT_EQ(server_side_.alerts.size(), 1u);
  // The driver refuses at once, without callbacks.
  const std::size_t events = server_side_.events.size();
  EXPECT_EQ(tolv_statem_accept(server_.get()), -1);
  EXPECT_EQ(server_side_.events.size(), events);
  EXPECT_EQ(tolv_statem_in_error(server_.get()), 1);
  // The client sees the alert record.
  unsigned char buf[8];
  std::size_t readbytes = 0;
  EXPECT_LE(ssl3_read_bytes(client_.get(), 22, nullptr, buf, sizeof buf, 0, &readbytes), 0);
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()),
            SSL_AD_REASON_OFFSET + SSL_AD_UNEXPECTED_MESSAGE);
}

TEST_F(DriverTest, AlertlessAndKeyChangeFailuresSendNothing) {
  connect_pair();
  ssl_fatal(client_.get(), SSL_AD_NO_ALERT, 0, ERR_R_INTERNAL_ERROR, "x");
  EXPECT_EQ(client_->statem.state, FLOW_ERROR);
  server_->statem.enc_write_state = ENC_WRITE_INVALID;
  ssl_fatal(server_.get(), SSL_AD_INTERNAL_ERROR, 0, ERR_R_INTERNAL_ERROR, "x");
  EXPECT_EQ(server_->statem.state, FLOW_ERROR);
  EXPECT_TRUE(client_side_.alerts.empty());
  EXPECT_TRUE(server_side_.alerts.empty());
}

// A message exactly at the role's limit passes; one byte more is refused.
TEST_F(DriverTest, TheSizeLimitOfTheState) {
  connect_pair();
  server_side_.max_message_size = client_side_.hello_body.size();
  ASSERT_TRUE(run_both());

  StatemTest::TearDown();
  StatemTest::SetUp();
  connect_pair();
  server_side_.max_message_size = client_side_.hello_body.size() - 1;
  EXPECT_FALSE(run_both(20));
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_error()), SSL_R_EXCESSIVE_MESSAGE_SIZE);
  EXPECT_EQ(server_side_.alerts, (std::vector<std::pair<int, int>>{{2, SSL_AD_ILLEGAL_PARAMETER}}));
}

TEST_F(DriverTest, AStateThatSendsNothingGoesToItsPostWork) {
  connect_pair();
  client_side_.hello_type = SSL3_MT_NONE;
  EXPECT_EQ(tolv_statem_connect(client_.get()), -1);
  EXPECT_EQ(BIO_ctrl_pending(server_->rbio), 0u);
  EXPECT_EQ(client_->statem.state, FLOW_READING);
  EXPECT_EQ(client_->rwstate, SSL_READING);
  EXPECT_EQ(ERR_peek_error(), 0u);
}

TEST_F(DriverTest, ABlockedMessageLeavesNoError) {
  connect_pair();
  EXPECT_EQ(tolv_statem_accept(server_.get()), -1);
  EXPECT_EQ(server_->rwstate, SSL_READING);
  EXPECT_EQ(ERR_peek_error(), 0u);
  EXPECT_EQ(SSL_get_handshake_state(server_.get()), HS_BEFORE);
  EXPECT_EQ(SSL_in_init_flag(server_.get()), 1);
  EXPECT_EQ(SSL_is_before_handshake(server_.get()), 0);
}

TEST_F(DriverTest, NoSuiteAtTheHighestVersion) {
  connect_pair();
  // Only a TLS 1.3 suite on a TLS 1.2 connection.
  const unsigned char tls13_suite[2] = {0x13, 0x01};
  STACK_OF(SSL_CIPHER)* only_tls13 = sk_SSL_CIPHER_new_null();
  ASSERT_NE(only_tls13, nullptr);
  ASSERT_GT(sk_SSL_CIPHER_push(only_tls13, ssl3_get_cipher_by_char(tls13_suite)), 0);
  sk_SSL_CIPHER_free(server_->cipher_list);
  server_->cipher_list = only_tls13;
  EXPECT_EQ(tolv_statem_accept(server_.get()), -1);
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_error()), SSL_R_NO_CIPHERS_AVAILABLE);
  const char* data = nullptr;
  int flags = 0;
  ERR_peek_error_line_data(nullptr, nullptr, &data, &flags);
  EXPECT_STREQ(data, "No ciphers enabled for max supported SSL/TLS version");
  EXPECT_EQ(server_side_.alerts, (std::vector<std::pair<int, int>>{{2, SSL_AD_HANDSHAKE_FAILURE}}));
}

}  // namespace
}  // namespace statem_test
