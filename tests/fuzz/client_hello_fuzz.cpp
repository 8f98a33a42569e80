// Fuzz target of the server's ClientHello handling. The first byte picks
// whether the record was in the SSL 2.0 form (bit 0), whether a handshake
// ran before with a secure peer (bit 1), the method (bit 2: TLS 1.2 fixed,
// else version-flexible) and whether a PSK callback serves PSK suites
// (bit 3); the rest is the message body. The body is parsed and, when it
// parses, decided on as the driver would. Every input ends in a decision,
// an ignored message or a failure with its error and at most one alert,
// and the parsed record never outlives the first stage.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "ssl/record/record_local.h"
#include "ssl/s3_local.h"
#include "ssl/statem/statem_srvr_local.h"
#include "ssl/t1_enc_local.h"
#include "support/opener_fixture.h"
#include "tolvane/bio.h"
#include "tolvane/err.h"
#include "tolvane/ssl.h"

namespace {

int alerts_sent = 0;

int count_alert(SSL* s) {
  if (s->s3->send_alert[0] == SSL3_AL_FATAL) ++alerts_sent;
  s->s3->alert_dispatch = 0;
  return 1;
}

SSL_METHOD with_counted_alerts(const SSL_METHOD* from) {
  SSL_METHOD m = *from;
  m.ssl_dispatch_alert = count_alert;
  return m;
}

const SSL_METHOD* fuzz_method(bool fixed) {
  static SSL_METHOD flexible = with_counted_alerts(TLS_server_method());
  static SSL_METHOD tls12 = with_counted_alerts(tlsv1_2_server_method());
  return fixed ? &tls12 : &flexible;
}

unsigned int psk_server(SSL*, const char*, unsigned char* psk, unsigned int max) {
  if (max < 16) return 0;
  std::memset(psk, 0x42, 16);
  return 16;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static qz_test::opener_copy* opener = new qz_test::opener_copy();
  frame::opener_data_scope scope(opener->base());
  if (size == 0) return 0;
  static SSL_CTX* flexible_ctx = SSL_CTX_new(fuzz_method(false));
  static SSL_CTX* tls12_ctx = SSL_CTX_new(fuzz_method(true));
  SSL_CTX* ctx = (data[0] & 4) != 0 ? tls12_ctx : flexible_ctx;
  if (ctx == nullptr) std::abort();

  SSL* s = SSL_new(ctx);
  if (s == nullptr) std::abort();
  SSL_set_accept_state(s);
  SSL_set_bio(s, BIO_new(BIO_s_mem()), BIO_new(BIO_s_mem()));
  if ((data[0] & 8) != 0) SSL_set_psk_server_callback(s, psk_server);
  if (!ssl3_setup_buffers(s) || !ssl3_init_finished_mac(s)) std::abort();
  if ((data[0] & 1) != 0) s->rlayer.rrec[0].rec_version = SSL2_VERSION_MARK;
  if ((data[0] & 2) != 0) {
    s->s3->tmp.finish_md_len = 12;
    s->s3->tmp.peer_finish_md_len = 12;
    s->s3->send_connection_binding = 1;
  }
  s->statem.hand_state = HS_READ_CLIENT_HELLO;
  s->statem.in_handshake = 1;
  alerts_sent = 0;
  ERR_clear_error();

  PACKET pkt;
  PACKET_buf_init(&pkt, data + 1, size - 1);
  const MSG_PROCESS_RETURN parsed = tls_process_client_hello(s, &pkt);
  if (parsed == MSG_PROCESS_CONTINUE_PROCESSING) {
    if (s->clienthello == nullptr) std::abort();
    WORK_STATE wst = WORK_MORE_A;
    // The callbacks in place never ask to be called again.
    wst = tls_post_process_client_hello(s, wst);
    if (wst != WORK_FINISHED_STOP && wst != WORK_ERROR) std::abort();
    if (s->clienthello != nullptr) std::abort();
  } else if (s->clienthello != nullptr) {
    std::abort();
  }
  if (s->statem.state == FLOW_ERROR && ERR_peek_error() == 0) std::abort();
  if (alerts_sent > 1) std::abort();
  SSL_free(s);
  ERR_clear_error();
  return 0;
}
