// A server connection as ClientHello processing leaves it for the
// extension handlers, and helpers that run one handler over given bytes.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "ssl/s3_local.h"
#include "ssl/session_local.h"
#include "ssl/statem/extensions_srvr.h"
#include "tests/ssl/connection_fixture.h"
#include "tolvane/bio.h"
#include "tolvane/buffer.h"
#include "tolvane/err.h"

namespace ext_srvr_test {

using bytes = std::vector<unsigned char>;

// Context bits of the messages the tests pass.
inline constexpr unsigned int ctx_client_hello = SSL_EXT_CLIENT_HELLO;
inline constexpr unsigned int ctx_server_hello12 = 0x100;
inline constexpr unsigned int ctx_server_hello13 = 0x200;
inline constexpr unsigned int ctx_encrypted_extensions = 0x400;
inline constexpr unsigned int ctx_hello_retry = 0x800;
inline constexpr unsigned int ctx_new_session_ticket = 0x2000;

// Alerts and reasons the tables check.
inline constexpr int alert_handshake_failure = 40;
inline constexpr int alert_illegal_parameter = 47;
inline constexpr int alert_decode_error = 50;
inline constexpr int alert_internal_error = 80;
inline constexpr int alert_missing_extension = 109;
inline constexpr int alert_unrecognized_name = 112;

class ExtSrvrTest : public ssl_test::ConnectionTest {
 protected:
  void SetUp() override {
    ConnectionTest::SetUp();
    SetUpConnection();
  }

  // A fresh connection in s_ as the tests start from.
  void SetUpConnection() {
    SSL_set_accept_state(s());
    // Alerts go out through a memory BIO, so the handler's error is the last
    // one queued.
    SSL_set_bio(s(), BIO_new(BIO_s_mem()), BIO_new(BIO_s_mem()));
    SSL_SESSION_free(s()->session);
    s()->session = SSL_SESSION_new();
    ASSERT_NE(s()->session, nullptr);
    ERR_clear_error();
  }

  SSL* s() { return s_.get(); }

  // Turns the connection into a negotiated TLS 1.3 or TLS 1.2 server.
  void use_tls13() {
    s()->method = tlsv1_3_server_method();
    s()->version = 0x304;
  }
  void use_tls12() {
    s()->method = tlsv1_2_server_method();
    s()->version = 0x303;
  }
  // The suite with these wire bytes becomes the chosen one.
  void choose_suite(unsigned char hi, unsigned char lo) {
    const unsigned char wire[2] = {hi, lo};
    s()->s3->tmp.new_cipher = SSL_find_cipher_by_bytes(s(), wire);
    ASSERT_NE(s()->s3->tmp.new_cipher, nullptr);
  }

  int parse(ext_parse_f handler, const bytes& body, unsigned int context = ctx_client_hello) {
    PACKET pkt;
    PACKET_buf_init(&pkt, body.data(), body.size());
    return handler(s(), &pkt, context, nullptr, 0);
  }

  // The handler's result and what it wrote.
  struct written {
    EXT_RETURN result;
    bytes out;
  };
  written construct(ext_construct_f handler, unsigned int context, std::size_t chainidx = 0) {
    BUF_MEM* buf = BUF_MEM_new();
    WPACKET pkt;
    written w{EXT_RETURN_FAIL, {}};
    if (buf == nullptr || !WPACKET_init(&pkt, buf)) {
      BUF_MEM_free(buf);
      ADD_FAILURE() << "no writer";
      return w;
    }
    w.result = handler(s(), &pkt, context, nullptr, chainidx);
    std::size_t len = 0;
    if (WPACKET_get_total_written(&pkt, &len) && WPACKET_finish(&pkt)) {
      w.out.assign(buf->data, buf->data + len);
    } else {
      WPACKET_cleanup(&pkt);
    }
    BUF_MEM_free(buf);
    return w;
  }

  // The fatal path was taken with this alert and reason.
  void expect_fatal(int alert, int reason) {
    EXPECT_EQ(s()->statem.state, FLOW_ERROR);
    EXPECT_EQ(s()->s3->send_alert[1], alert);
    EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), reason);
  }
  void expect_no_error() {
    EXPECT_NE(s()->statem.state, FLOW_ERROR);
    EXPECT_EQ(ERR_peek_error(), 0u);
  }
};

}  // namespace ext_srvr_test
