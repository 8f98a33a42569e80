// Fuzz target of the server's ClientHello extension handlers. The first
// byte picks the handler, the second the connection's state (TLS 1.3 or
// 1.2, resumption, after a HelloRetryRequest, stateless, the PSK modes);
// the rest is the extension's body, kept in the message buffer as the
// pre_shared_key handler needs. A handler that refuses has taken the fatal
// path; one that accepts has not.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "ssl/s3_local.h"
#include "ssl/session_local.h"
#include "ssl/statem/extensions_srvr.h"
#include "support/opener_fixture.h"
#include "tolvane/bio.h"
#include "tolvane/err.h"
#include "tolvane/ssl.h"

namespace {

constexpr ext_parse_f handlers[] = {
    tls_parse_ctos_renegotiate,
    tls_parse_ctos_server_name,
    tls_parse_ctos_maxfragmentlen,
    tls_parse_ctos_srp,
    tls_parse_ctos_ec_pt_formats,
    tls_parse_ctos_supported_groups,
    tls_parse_ctos_session_ticket,
    tls_parse_ctos_status_request,
    tls_parse_ctos_npn,
    tls_parse_ctos_alpn,
    tls_parse_ctos_use_srtp,
    tls_parse_ctos_etm,
    tls_parse_ctos_ems,
    tls_parse_ctos_sig_algs_cert,
    tls_parse_ctos_post_handshake_auth,
    tls_parse_ctos_sig_algs,
    tls_parse_ctos_psk_kex_modes,
    tls_parse_ctos_key_share,
    tls_parse_ctos_cookie,
    tls_parse_ctos_early_data,
    tls_parse_ctos_psk,
};
constexpr std::size_t handler_count = sizeof handlers / sizeof handlers[0];
constexpr unsigned char suite_aes128_gcm[2] = {0x13, 0x01};
constexpr std::uint16_t client_groups[] = {0x1d, 0x17, 0x18};

// Offers every identity as an external PSK of a fixed key.
int find_session(SSL* s, const unsigned char* id, std::size_t len, SSL_SESSION** sess) {
  *sess = nullptr;
  if (len == 0 || id[0] != 'x') return 1;
  SSL_SESSION* made = SSL_SESSION_new();
  const unsigned char key[32] = {1};
  if (made != nullptr && SSL_SESSION_set_master_key_bytes(made, key, sizeof key) &&
      SSL_SESSION_set_cipher_record(made, SSL_find_cipher_by_bytes(s, suite_aes128_gcm)) &&
      SSL_SESSION_set_protocol_version(made, 0x304)) {
    *sess = made;
  } else {
    SSL_SESSION_free(made);
  }
  return 1;
}

void prepare(SSL* s, std::uint8_t state) {
  SSL_set_accept_state(s);
  SSL_set_bio(s, BIO_new(BIO_s_mem()), BIO_new(BIO_s_mem()));
  if ((state & 0x01) != 0) {
    s->method = tlsv1_3_server_method();
    s->version = 0x304;
  } else {
    s->method = tlsv1_2_server_method();
    s->version = 0x303;
  }
  s->session = SSL_SESSION_new();
  s->s3->tmp.new_cipher = SSL_find_cipher_by_bytes(s, suite_aes128_gcm);
  s->hit = (state & 0x02) != 0;
  if ((state & 0x04) != 0) {
    s->hello_retry_request = 1;
    s->s3->group_id = 0x17;
  }
  if ((state & 0x08) != 0) s->s3->flags |= 0x800;
  s->ext.psk_kex_mode = (state >> 4) & 0x3;
  if ((state & 0x40) != 0) s->max_early_data = 16384;
  auto* groups = static_cast<std::uint16_t*>(CRYPTO_malloc(sizeof client_groups, __FILE__, 1));
  if (groups != nullptr) {
    std::memcpy(groups, client_groups, sizeof client_groups);
    s->ext.peer_supportedgroups = groups;
    s->ext.peer_supportedgroups_len = sizeof client_groups / sizeof client_groups[0];
  }
  SSL_set_psk_find_session_callback(s, find_session);
}

void check(SSL_CTX* ctx, const std::uint8_t* data, std::size_t size) {
  if (size < 2) return;
  SSL* s = SSL_new(ctx);
  if (s == nullptr) return;
  prepare(s, data[1]);
  s->init_buf = BUF_MEM_new();
  if (s->session == nullptr || s->init_buf == nullptr || !BUF_MEM_grow(s->init_buf, size)) {
    SSL_free(s);
    return;
  }
  std::memcpy(s->init_buf->data, data, size);
  PACKET pkt;
  PACKET_buf_init(&pkt, reinterpret_cast<unsigned char*>(s->init_buf->data) + 2, size - 2);
  const int ok = handlers[data[0] % handler_count](s, &pkt, SSL_EXT_CLIENT_HELLO, nullptr, 0);
  const bool failed = s->statem.state == FLOW_ERROR;
  if ((ok == 1) == failed || (ok != 0 && ok != 1)) std::abort();
  SSL_free(s);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static qz_test::opener_copy* opener = new qz_test::opener_copy();
  frame::opener_data_scope scope(opener->base());
  static SSL_CTX* ctx = [] {
    SSL_CTX* c = SSL_CTX_new(TLS_method());
    if (c == nullptr) std::abort();
    SSL_CTX_set_stateless_cookie_verify_cb(
        c, [](SSL*, const unsigned char*, std::size_t) { return 1; });
    return c;
  }();
  check(ctx, data, size);
  ERR_clear_error();
  return 0;
}
