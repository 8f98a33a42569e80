// A client connection in the middle of a handshake, for the tests of the
// client's processing of the server's messages and of its own key exchange:
// a chosen suite and version, a session, a memory BIO that takes whatever
// alert is sent, and checks of the fatal path's alert and reason.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ssl/packet_local.h"
#include "ssl/s3_local.h"
#include "ssl/session_local.h"
#include "ssl/ssl_cipher_local.h"
#include "ssl/statem/statem_clnt_msg.h"
#include "ssl/wpacket.h"
#include "tests/ssl/connection_fixture.h"
#include "tolvane/bio.h"
#include "tolvane/buffer.h"
#include "tolvane/err.h"

namespace clnt_test {

using bytes = std::vector<unsigned char>;

inline bytes concat(std::initializer_list<bytes> parts) {
  bytes out;
  for (const bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
inline bytes u16(std::size_t v) {
  return {static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v)};
}
inline bytes u24(std::size_t v) {
  return {static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 8),
          static_cast<unsigned char>(v)};
}
// A block with a 1-, 2- or 3-byte length.
inline bytes vec8(const bytes& b) { return concat({{static_cast<unsigned char>(b.size())}, b}); }
inline bytes vec16(const bytes& b) { return concat({u16(b.size()), b}); }
inline bytes vec24(const bytes& b) { return concat({u24(b.size()), b}); }
inline bytes text(const std::string& s) { return bytes(s.begin(), s.end()); }

class ClientMsgTest : public ssl_test::ConnectionTest {
 protected:
  void SetUp() override {
    ConnectionTest::SetUp();
    SSL* s = ssl();
    SSL_set_connect_state(s);
    s->method = tlsv1_2_client_method();
    s->version = 0x0303;
    s->session = SSL_SESSION_new();
    ASSERT_NE(s->session, nullptr);
    BIO* out = BIO_new(BIO_s_mem());
    SSL_set_bio(s, out, out);
    ERR_clear_error();
  }
  void TearDown() override {
    ERR_clear_error();
    ConnectionTest::TearDown();
  }

  SSL* ssl() { return s_.get(); }

  void use_suite(unsigned char hi, unsigned char lo) {
    const unsigned char wire[2] = {hi, lo};
    ssl()->s3->tmp.new_cipher = ssl3_suite_by_wire(wire);
    ASSERT_NE(ssl()->s3->tmp.new_cipher, nullptr);
  }
  void use_tls13() {
    ssl()->method = tlsv1_3_client_method();
    ssl()->version = 0x0304;
  }

  // The alert the fatal path sent (-1 for none) and the reason of the first
  // TLS error queued (lower layers may queue theirs before it).
  int alert_sent() {
    return ssl()->s3->alert_dispatch != 0 || sent_any_alert() ? ssl()->s3->send_alert[1] : -1;
  }
  static int first_reason() {
    unsigned long e = 0;
    while ((e = ERR_get_error()) != 0) {
      if (ERR_GET_LIB(e) == ERR_LIB_SSL) return ERR_GET_REASON(e);
    }
    return 0;
  }
  bool in_error() { return tolv_statem_in_error(ssl()) != 0; }

  // Runs a parser over body.
  template <typename F>
  auto process(F f, const bytes& body) {
    PACKET pkt;
    PACKET_buf_init(&pkt, body.data(), body.size());
    return f(ssl(), &pkt);
  }

  // Runs a builder; the message body it wrote, or nothing after a failure
  // (*ok tells which).
  template <typename F>
  bytes construct(F f, int* ok) {
    BUF_MEM* buf = BUF_MEM_new();
    WPACKET pkt;
    bytes out;
    EXPECT_TRUE(WPACKET_init(&pkt, buf));
    *ok = f(ssl(), &pkt);
    std::size_t len = 0;
    if (*ok && WPACKET_get_total_written(&pkt, &len) && WPACKET_finish(&pkt)) {
      out.assign(buf->data, buf->data + len);
    } else {
      WPACKET_cleanup(&pkt);
    }
    BUF_MEM_free(buf);
    return out;
  }

 private:
  bool sent_any_alert() {
    BIO* out = ssl()->wbio;
    return out != nullptr && BIO_ctrl_pending(out) != 0;
  }
};

// An alert and a reason: one row of a failure table.
struct fatal_case {
  const char* name;
  bytes body;
  int alert;
  int reason;
};

}  // namespace clnt_test
