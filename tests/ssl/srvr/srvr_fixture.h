// A server connection of a TLS context in an opener, with the state a
// handshake step would find, and a builder of ClientHello bodies.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "ssl/statem/statem_srvr_local.h"
#include "tests/ssl/s3_fixture.h"
#include "tolvane/bio.h"
#include "tolvane/err.h"

namespace srvr_test {

using bytes = std::vector<unsigned char>;

// The fields of a ClientHello body in wire order; extensions absent when
// `has_extensions` is false.
struct hello_fields {
  unsigned int version = 0x0303;
  bytes session_id;
  std::vector<std::uint16_t> suites = {0x00FF, 0xC02F};
  bytes compressions = {0};
  bool has_extensions = true;
  bytes extensions;
};

bytes client_hello_body(const hello_fields& f);

class ServerTest : public ssl_test::StateTest {
 protected:
  void SetUp() override {
    StateTest::SetUp();
    SSL_set_accept_state(s());
    // Alerts go out into memory.
    SSL_set_bio(s(), BIO_new(BIO_s_mem()), BIO_new(BIO_s_mem()));
  }

  // The alert the fatal path sent (-1 for none), and the reason of the
  // first error.
  int sent_alert() { return s3()->send_alert[0] != 0 ? s3()->send_alert[1] : -1; }
  int last_reason() { return ERR_GET_REASON(ERR_peek_error()); }
  bool in_error() { return s()->statem.state == FLOW_ERROR; }
  // Clears the error state between rows of a table.
  void reset_error() {
    ERR_clear_error();
    s()->statem.state = FLOW_UNINITED;
    s()->statem.in_init = 1;
    s3()->alert_dispatch = 0;
    s3()->send_alert[0] = 0;
    s3()->send_alert[1] = 0;
  }

  // Parses a body as the ClientHello of the connection. The parsed record
  // points into the body, which is kept as the message buffer would be.
  MSG_PROCESS_RETURN process(const bytes& body) {
    message_ = body;
    PACKET pkt;
    PACKET_buf_init(&pkt, message_.data(), message_.size());
    return tls_process_client_hello(s(), &pkt);
  }

  // A TLS 1.2 or TLS 1.3 method record for the connection (the
  // negotiated version's).
  void use_version(int version);

  bytes message_;
};

}  // namespace srvr_test
