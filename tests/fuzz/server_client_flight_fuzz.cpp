// Fuzz target of the server's processing of the client's flight. The first
// byte picks the message (ClientKeyExchange of the PSK, DHE-PSK, ECDHE-PSK,
// SRP, RSA and GOST kinds, the client's Certificate in TLS 1.2 and 1.3, its
// answer to a post-handshake request, NextProtocol, EndOfEarlyData); the
// rest is the message body. Every input ends in success or in a failure with
// its error, the fatal path and at most one alert, with no PSK left behind.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "ssl/s3_local.h"
#include "ssl/session_local.h"
#include "ssl/ssl_cipher_local.h"
#include "ssl/statem/statem_srvr_msg.h"
#include "ssl/t1_enc_local.h"
#include "ssl/t1_lib_local.h"
#include "support/opener_fixture.h"
#include "tolvane/bn.h"
#include "tolvane/dh.h"
#include "tolvane/err.h"
#include "tolvane/ssl.h"

namespace {

int alerts_sent = 0;

// Takes the place of the method's alert dispatch: the alert is counted and its pending flag
// cleared, and 1 reports it as sent, so nothing needs a transport.
int count_alert(SSL* s) {
  ++alerts_sent;
  s->s3->alert_dispatch = 0;
  return 1;
}

// Reports success without installing any keys, so a message whose processing ends in a key change
// can finish on a connection that never ran a handshake.
int no_key_switch(SSL*, int) { return 1; }

// Both tables are copied before they are changed, so the library's own stay as they were. The
// returned method keeps the enc pointer, so enc must live as long as the method does.
SSL_METHOD with_test_alerts(const SSL_METHOD* from, SSL3_ENC_METHOD* enc) {
  SSL_METHOD m = *from;
  *enc = *from->ssl3_enc;
  enc->change_cipher_state = no_key_switch;
  m.ssl3_enc = enc;
  m.ssl_dispatch_alert = count_alert;
  return m;
}

const SSL_METHOD* method_of(bool tls13) {
  static SSL3_ENC_METHOD enc12;
  static SSL3_ENC_METHOD enc13;
  static SSL_METHOD tls12 = with_test_alerts(tlsv1_2_method(), &enc12);
  static SSL_METHOD tls13m = with_test_alerts(tlsv1_3_method(), &enc13);
  return tls13 ? &tls13m : &tls12;
}

// Gives a 16-byte key for the identity "id" alone. A return of 0 means no key, also when max is
// too small for the 16 bytes written.
unsigned int psk_for_id(SSL*, const char* identity, unsigned char* psk, unsigned int max) {
  if (std::strcmp(identity, "id") != 0 || max < 16) return 0;
  std::memset(psk, 0x77, 16);
  return 16;
}

// The first input byte modulo count picks the entry: 13 % 11 is 2, cke_ecdhe_psk. Adding or moving
// an entry changes what existing inputs select, and count must stay last.
enum class message {
  cke_psk,
  cke_dhe_psk,
  cke_ecdhe_psk,
  cke_srp,
  cke_rsa,
  cke_gost,
  certificate12,
  certificate13,
  certificate_pha,
  next_proto,
  end_of_early_data,
  count
};

const char* suite_of(message m) {
  switch (m) {
    case message::cke_dhe_psk:
      return "TLS_DHE_PSK_WITH_AES_128_GCM_SHA256";
    case message::cke_ecdhe_psk:
      return "TLS_ECDHE_PSK_WITH_AES_128_CBC_SHA256";
    case message::cke_srp:
      return "TLS_SRP_SHA_WITH_AES_128_CBC_SHA";
    case message::cke_rsa:
      return "TLS_RSA_WITH_AES_128_GCM_SHA256";
    case message::cke_gost:
      return "TLS_GOSTR341001_WITH_28147_CNT_IMIT";
    case message::certificate13:
    case message::certificate_pha:
    case message::end_of_early_data:
      return "TLS_AES_128_GCM_SHA256";
    // Plain PSK, the TLS 1.2 certificate and NextProtocol share this suite.
    default:
      return "TLS_PSK_WITH_AES_128_GCM_SHA256";
  }
}

// The server's ephemeral keys, made once: a key agreement spends its own
// reference.
EVP_PKEY* server_share(SSL* s, message m) {
  // The initialiser runs once, with the connection of the first call; later calls reuse the key
  // whatever their s is. The parameters and their wrapper are released here, and only the
  // generated key stays.
  static EVP_PKEY* dh = [s] {
    s->cert->dh_tmp_auto = 1;
    DH* params = ssl_get_auto_dh(s);
    EVP_PKEY* wrapped = params != nullptr ? ssl_wrap_dh_key(params) : nullptr;
    EVP_PKEY* key = wrapped != nullptr ? ssl_keygen_from_params(wrapped) : nullptr;
    EVP_PKEY_free(wrapped);
    DH_free(params);
    return key;
  }();
  static EVP_PKEY* x25519 = ssl_generate_pkey_group(s, 0x001d);
  EVP_PKEY* key = m == message::cke_dhe_psk ? dh : x25519;
  // The caller gets a reference of its own, so freeing the connection leaves the static key alive
  // for later inputs.
  if (key == nullptr || !EVP_PKEY_up_ref(key)) std::abort();
  return key;
}

void prepare(SSL* s, message m) {
  s->server = 1;
  s->session = SSL_SESSION_new();
  s->s3->tmp.new_cipher = ssl3_suite_by_registry_name(suite_of(m));
  if (s->session == nullptr || s->s3->tmp.new_cipher == nullptr || !ssl3_init_finished_mac(s)) {
    std::abort();
  }
  // A bare ClientHello header with a zero length, so the transcript is not empty when the message
  // under test is processed.
  const unsigned char hello[] = {1, 0, 0, 0};
  ssl3_finish_mac(s, hello, sizeof(hello));
  s->psk_server_callback = psk_for_id;
  s->verify_mode = SSL_VERIFY_PEER;
  switch (m) {
    case message::cke_dhe_psk:
    case message::cke_ecdhe_psk:
      s->s3->tmp.pkey = server_share(s, m);
      break;
    case message::cke_srp:
      s->srp_ctx.N = BN_new();
      BN_set_word(s->srp_ctx.N, 0xFFFFFFFB);
      break;
    case message::certificate_pha:
      s->post_handshake_auth = 4;
      // The context comes from the library's allocator because the connection holds it from here
      // on.
      s->pha_context = static_cast<std::uint8_t*>(CRYPTO_zalloc(32, __FILE__, __LINE__));
      s->pha_context_len = 32;
      break;
    case message::end_of_early_data:
      s->early_data_state = SSL_EARLY_DATA_READING;
      break;
    default:
      break;
  }
}

// The three certificate kinds share one call; they differ only in the method and in the state that
// prepare() set.
int run(SSL* s, message m, PACKET* pkt) {
  switch (m) {
    case message::certificate12:
    case message::certificate13:
    case message::certificate_pha:
      return tls_process_client_certificate(s, pkt);
    case message::next_proto:
      return tls_process_next_proto(s, pkt);
    case message::end_of_early_data:
      return tls_process_end_of_early_data(s, pkt);
    default:
      return tls_process_client_key_exchange(s, pkt);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static qz_test::opener_copy* opener = new qz_test::opener_copy();
  frame::opener_data_scope scope(opener->base());
  static SSL_CTX* ctx = SSL_CTX_new(TLS_method());
  // An empty input has no byte to pick a message, and size - 1 below would wrap.
  if (ctx == nullptr || size == 0) return 0;

  const auto m = static_cast<message>(data[0] % static_cast<int>(message::count));
  const bool tls13 = m == message::certificate13 || m == message::certificate_pha ||
                     m == message::end_of_early_data;
  SSL* s = SSL_new(ctx);
  if (s == nullptr) std::abort();
  // The method replaces the one SSL_new took from the context, and the version is copied from it
  // so that the two agree before prepare() runs.
  s->method = method_of(tls13);
  s->version = s->method->version;
  prepare(s, m);
  // Reset after the setup, so that the checks below see only what the message caused; an error
  // left by prepare() would otherwise pass for the failure's own.
  alerts_sent = 0;
  ERR_clear_error();

  PACKET pkt;
  if (!PACKET_buf_init(&pkt, data + 1, size - 1)) std::abort();
  if (run(s, m, &pkt) == MSG_PROCESS_ERROR) {
    if (ERR_peek_error() == 0 || s->statem.state != FLOW_ERROR) std::abort();
    // The pointer and the length are checked apart, since a stale length beside a cleared pointer
    // is also a leftover.
    if (s->s3->tmp.psk != nullptr || s->s3->tmp.psklen != 0) std::abort();
  }
  // This limit holds for accepted messages too.
  if (alerts_sent > 1) std::abort();
  SSL_free(s);
  ERR_clear_error();
  return 0;
}
