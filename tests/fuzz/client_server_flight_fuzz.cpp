// Fuzz target of the client's parsers of the server's messages after
// ServerHello. The first byte picks the message (bits 0-2: ServerKeyExchange,
// Certificate, CertificateStatus, CertificateRequest, ServerHelloDone,
// NewSessionTicket, EncryptedExtensions), the suite (bits 3-5: PSK,
// DHE-PSK, ECDHE-PSK, ADH, AECDH, SRP, ECDHE-RSA, RSA) and TLS 1.3 (bit 6);
// the rest is the body. A refused message has taken the fatal path with an
// error queued and sent at most one alert; no server key stays behind a
// refused ServerKeyExchange. An accepted ServerKeyExchange is answered with
// ClientKeyExchange, which either succeeds or holds no secret afterwards.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "ssl/s3_local.h"
#include "ssl/session_local.h"
#include "ssl/ssl_cipher_local.h"
#include "ssl/statem/statem_clnt_msg.h"
#include "ssl/t1_enc_local.h"
#include "ssl/wpacket.h"
#include "support/opener_fixture.h"
#include "tolvane/bio.h"
#include "tolvane/buffer.h"
#include "tolvane/err.h"
#include "tolvane/ssl.h"

namespace {

using parser = MSG_PROCESS_RETURN (*)(SSL*, PACKET*);

constexpr std::array<parser, 8> parsers = {
    tls_process_key_exchange,         tls_process_server_certificate,
    tls_process_cert_status,          tls_process_certificate_request,
    tls_process_server_done,          tls_process_new_session_ticket,
    tls_process_encrypted_extensions, tls_process_key_exchange,
};
constexpr std::array<std::array<unsigned char, 2>, 8> suites = {{
    {0x00, 0x8C},
    {0x00, 0x90},
    {0xC0, 0x35},
    {0x00, 0x34},
    {0xC0, 0x18},
    {0xC0, 0x1D},
    {0xC0, 0x13},
    {0x00, 0x2F},
}};

int alerts_sent = 0;

int count_alert(SSL* s) {
  ++alerts_sent;
  s->s3->alert_dispatch = 0;
  return 1;
}

SSL_METHOD with_counted_alerts(const SSL_METHOD* base) {
  SSL_METHOD m = *base;
  m.ssl_dispatch_alert = count_alert;
  return m;
}

unsigned int fuzz_psk(SSL*, const char*, char* identity, unsigned int, unsigned char* psk,
                      unsigned int) {
  identity[0] = 'f';
  psk[0] = 1;
  return 1;
}

void answer_key_exchange(SSL* s) {
  BUF_MEM* buf = BUF_MEM_new();
  WPACKET pkt;
  if (buf == nullptr || !WPACKET_init(&pkt, buf)) std::abort();
  const int ok = tls_construct_client_key_exchange(s, &pkt);
  if (ok != 0 && ok != 1) std::abort();
  if (ok == 0 && (s->s3->tmp.pms != nullptr || s->s3->tmp.psk != nullptr)) std::abort();
  WPACKET_cleanup(&pkt);
  BUF_MEM_free(buf);
}

bool is_result(MSG_PROCESS_RETURN r) {
  return r == MSG_PROCESS_ERROR || r == MSG_PROCESS_FINISHED_READING ||
         r == MSG_PROCESS_CONTINUE_PROCESSING || r == MSG_PROCESS_CONTINUE_READING;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static qz_test::opener_copy* opener = new qz_test::opener_copy();
  frame::opener_data_scope scope(opener->base());
  static SSL_METHOD tls12 = with_counted_alerts(tlsv1_2_client_method());
  static SSL_METHOD tls13 = with_counted_alerts(tlsv1_3_client_method());
  static SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
  if (ctx == nullptr) std::abort();
  if (size == 0) return 0;

  SSL* s = SSL_new(ctx);
  if (s == nullptr) std::abort();
  SSL_set_connect_state(s);
  const bool use_tls13 = (data[0] & 0x40) != 0;
  s->method = use_tls13 ? &tls13 : &tls12;
  s->version = use_tls13 ? 0x0304 : 0x0303;
  s->session = SSL_SESSION_new();
  BIO* out = BIO_new(BIO_s_mem());
  SSL_set_bio(s, out, out);
  const auto& suite = suites[(data[0] >> 3) & 7];
  s->s3->tmp.new_cipher = ssl3_suite_by_wire(suite.data());
  if (s->session == nullptr || s->s3->tmp.new_cipher == nullptr || !ssl3_init_finished_mac(s)) {
    std::abort();
  }
  alerts_sent = 0;
  ERR_clear_error();

  const parser f = parsers[data[0] & 7];
  PACKET pkt;
  PACKET_buf_init(&pkt, data + 1, size - 1);
  const MSG_PROCESS_RETURN r = f(s, &pkt);
  if (!is_result(r)) std::abort();
  if (r == MSG_PROCESS_ERROR) {
    if (!tolv_statem_in_error(s) || ERR_peek_error() == 0) std::abort();
    if (f == tls_process_key_exchange && s->s3->peer_tmp != nullptr) std::abort();
  } else if (f == tls_process_key_exchange && alerts_sent == 0) {
    SSL_set_psk_client_callback(s, fuzz_psk);
    answer_key_exchange(s);
  }
  if (alerts_sent > 1) std::abort();
  SSL_free(s);
  ERR_clear_error();
  return 0;
}
