// A server connection prepared as the state machine leaves it before one of
// its messages is built or one of the client's is processed: a negotiated
// version and suite, a session, and a message writer over a buffer. Alerts
// stay in the state record, where the tests read them.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "ssl/session_local.h"
#include "ssl/ssl_cipher_local.h"
#include "ssl/statem/statem_srvr_msg.h"
#include "tests/ssl/s3_fixture.h"
#include "tolvane/buffer.h"
#include "tolvane/err.h"

namespace srvr_test {

using bytes = std::vector<unsigned char>;

class ServerMsgTest : public ssl_test::StateTest {
 protected:
  void SetUp() override {
    StateTest::SetUp();
    prepare_connection();
  }

  // A new connection, for each row of a table.
  void fresh_connection() {
    s_.reset(SSL_new(ctx_.get()));
    ASSERT_NE(s_, nullptr);
    ERR_clear_error();
    prepare_connection();
  }

  void prepare_connection() {
    use_method(0x0303, tlsv1_2_method());
    method_.ssl_dispatch_alert = [](SSL*) { return 1; };
    s_->server = 1;
    s_->session = SSL_SESSION_new();
    ASSERT_NE(s_->session, nullptr);
  }

  // TLS 1.3 as the version negotiation leaves it.
  void use_tls13() { use_method(0x0304, tlsv1_3_method()); }

  void use_suite(const char* name) {
    s_->s3->tmp.new_cipher = ssl3_suite_by_registry_name(name);
    ASSERT_NE(s_->s3->tmp.new_cipher, nullptr) << name;
  }

  // Runs a builder; the body it wrote, and its result in `built_`.
  bytes build(int (*builder)(SSL*, WPACKET*)) {
    BUF_MEM* buf = BUF_MEM_new();
    WPACKET pkt;
    EXPECT_EQ(WPACKET_init(&pkt, buf), 1);
    built_ = builder(s_.get(), &pkt);
    std::size_t len = 0;
    EXPECT_EQ(WPACKET_get_total_written(&pkt, &len), 1);
    bytes out(buf->data, buf->data + len);
    if (built_ == 1) {
      EXPECT_EQ(WPACKET_finish(&pkt), 1);
    } else {
      WPACKET_cleanup(&pkt);
    }
    BUF_MEM_free(buf);
    return out;
  }

  // Runs a message processor over `body`.
  template <typename R>
  R process(R (*processor)(SSL*, PACKET*), const bytes& body) {
    PACKET pkt;
    EXPECT_EQ(PACKET_buf_init(&pkt, body.data(), body.size()), 1);
    return processor(s_.get(), &pkt);
  }

  // The fatal path was taken with this alert and, last, this reason.
  void expect_fatal(int alert, int reason) {
    EXPECT_EQ(s_->statem.state, FLOW_ERROR);
    EXPECT_EQ(s_->s3->send_alert[0], 2);
    EXPECT_EQ(s_->s3->send_alert[1], alert);
    EXPECT_EQ(ERR_GET_LIB(ERR_peek_last_error()), ERR_LIB_SSL);
    EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), ERR_GET_REASON(ERR_PACK(0, 0, reason)));
  }
  void expect_no_error() {
    EXPECT_NE(s_->statem.state, FLOW_ERROR);
    EXPECT_EQ(ERR_peek_error(), 0u);
  }

  int built_ = -1;
};

inline bytes cat(std::initializer_list<bytes> parts) {
  bytes out;
  for (const bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

inline bytes u16(std::size_t v) {
  return {static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v)};
}

}  // namespace srvr_test
