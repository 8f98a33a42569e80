// Fuzz target of the client's processing of the server's answer to its
// ClientHello, through the client's dispatch. The first byte picks the
// state (ServerHello, HelloVerifyRequest or HelloRequest), the version the
// client offered and whether its legacy session id was sent; the rest is
// the message body.
// Every input ends in a result; a failure has its error and at most one
// alert; a HelloRetryRequest is recognised only for a TLS 1.3 offer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "ssl/s3_local.h"
#include "ssl/session_local.h"
#include "ssl/statem/statem_clnt_local.h"
#include "ssl/t1_enc_local.h"
#include "support/opener_fixture.h"
#include "tolvane/bio.h"
#include "tolvane/err.h"
#include "tolvane/ssl.h"

namespace {

constexpr std::size_t header_len = 4;
int alerts_sent = 0;

int count_alert(SSL* s) {
  ++alerts_sent;
  s->s3->alert_dispatch = 0;
  return 1;
}

// The client method with its alerts counted instead of sent.
SSL_METHOD counting_alerts(const SSL_METHOD* base) {
  SSL_METHOD m = *base;
  m.ssl_dispatch_alert = count_alert;
  return m;
}

const SSL_METHOD* tls_fuzz_method() {
  static SSL_METHOD method = counting_alerts(TLS_client_method());
  return &method;
}

// HelloVerifyRequest only reaches a DTLS client.
const SSL_METHOD* dtls_fuzz_method() {
  static SSL_METHOD method = counting_alerts(DTLS_client_method());
  return &method;
}

// The message as the driver leaves it: header and body in init_buf.
bool place_message(SSL* s, const std::uint8_t* body, std::size_t len) {
  s->init_buf = BUF_MEM_new();
  if (s->init_buf == nullptr || BUF_MEM_grow(s->init_buf, len + header_len) == 0) return false;
  auto* msg = reinterpret_cast<unsigned char*>(s->init_buf->data);
  msg[0] = 2;
  msg[1] = static_cast<unsigned char>(len >> 16);
  msg[2] = static_cast<unsigned char>(len >> 8);
  msg[3] = static_cast<unsigned char>(len);
  if (len > 0) std::memcpy(msg + header_len, body, len);
  s->init_msg = msg + header_len;
  s->init_num = len;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static qz_test::opener_copy* opener = new qz_test::opener_copy();
  frame::opener_data_scope scope(opener->base());
  static SSL_CTX* tls_ctx = SSL_CTX_new(tls_fuzz_method());
  static SSL_CTX* dtls_ctx = SSL_CTX_new(dtls_fuzz_method());
  if (tls_ctx == nullptr || dtls_ctx == nullptr || size == 0) return 0;

  const std::uint8_t pick = data[0];
  const bool hello_verify = (pick & 8) != 0;
  SSL* s = SSL_new(hello_verify ? dtls_ctx : tls_ctx);
  if (s == nullptr) std::abort();
  SSL_set_connect_state(s);
  SSL_set_bio(s, BIO_new(BIO_s_mem()), BIO_new(BIO_s_mem()));
  const bool tls13_offer = !hello_verify && (pick & 2) != 0;
  s->version = hello_verify ? 0xFEFD : tls13_offer ? 0x304 : 0x303;
  s->statem.in_handshake = 1;
  s->statem.hand_state = hello_verify       ? HS_READ_HELLO_VERIFY_REQUEST
                         : (pick & 1) != 0 ? HS_READ_HELLO_REQUEST
                                           : HS_READ_SERVER_HELLO;
  if ((pick & 4) != 0) {
    std::memset(s->tmp_session_id, 0x5A, sizeof(s->tmp_session_id));
    s->tmp_session_id_len = 32;
  }
  if (!ssl_get_new_session(s, 0) || !ssl3_init_finished_mac(s) ||
      !place_message(s, data + 1, size - 1)) {
    std::abort();
  }
  alerts_sent = 0;
  ERR_clear_error();

  PACKET pkt;
  PACKET_buf_init(&pkt, data + 1, size - 1);
  const MSG_PROCESS_RETURN ret = tolv_statem_client_process_message(s, &pkt);
  if (ret == MSG_PROCESS_ERROR && ERR_peek_error() == 0) std::abort();
  if (ret != MSG_PROCESS_ERROR && s->statem.state == FLOW_ERROR) std::abort();
  if (alerts_sent > 1) std::abort();
  if (s->hello_retry_request != 0 && !tls13_offer) std::abort();
  SSL_free(s);
  ERR_clear_error();
  return 0;
}
