// The initialisers: what a message's extensions replace is cleared before
// they are parsed, so that an absent extension leaves nothing of an earlier
// one.
#include "ssl/s3_local.h"
#include "ssl/session_local.h"
#include "ssl/statem/extensions_local.h"

namespace {

constexpr const char* source_path = "ssl/statem/extensions_init";

// s3 flags: the extended master secret is required (it was received in an
// earlier hello of this connection).
constexpr std::int32_t flags_required_extms = 0x1000;

// No status request, no post-handshake authentication state, no PSK mode.
constexpr std::int32_t status_type_none = -1;
constexpr std::int32_t pha_none = 0;
constexpr std::int32_t psk_kex_mode_none = 0;

template <typename T>
void release(T*& p, std::size_t* len = nullptr) {
  CRYPTO_free(p, source_path, __LINE__);
  p = nullptr;
  if (len != nullptr) *len = 0;
}

}  // namespace

extern "C" {

int init_server_name(SSL* s, unsigned int) {
  if (s->server) {
    s->servername_done = 0;
    release(s->ext.hostname);
  }
  return 1;
}

int init_srp(SSL* s, unsigned int) {
  release(s->srp_ctx.login);
  return 1;
}

int init_ec_point_formats(SSL* s, unsigned int) {
  release(s->ext.peer_ecpointformats, &s->ext.peer_ecpointformats_len);
  return 1;
}

int init_session_ticket(SSL* s, unsigned int) {
  if (!s->server) s->ext.ticket_expected = 0;
  return 1;
}

int init_status_request(SSL* s, unsigned int) {
  if (s->server) {
    s->ext.status_type = status_type_none;
  } else {
    release(s->ext.ocsp.resp, &s->ext.ocsp.resp_len);
  }
  return 1;
}

int init_npn(SSL* s, unsigned int) {
  s->s3->npn_seen = 0;
  return 1;
}

int init_alpn(SSL* s, unsigned int) {
  release(s->s3->alpn_selected, &s->s3->alpn_selected_len);
  if (s->server) release(s->s3->alpn_proposed, &s->s3->alpn_proposed_len);
  return 1;
}

int init_srtp(SSL* s, unsigned int) {
  if (s->server) s->srtp_profile = nullptr;
  return 1;
}

int init_etm(SSL* s, unsigned int) {
  s->ext.use_etm = 0;
  return 1;
}

int init_ems(SSL* s, unsigned int) {
  if ((s->s3->flags & ssl_sess_received_extms) != 0) {
    s->s3->flags &= ~ssl_sess_received_extms;
    s->s3->flags |= flags_required_extms;
  }
  return 1;
}

int init_sig_algs_cert(SSL* s, unsigned int) {
  release(s->s3->tmp.peer_cert_sigalgs, &s->s3->tmp.peer_cert_sigalgslen);
  return 1;
}

int init_post_handshake_auth(SSL* s, unsigned int) {
  s->post_handshake_auth = pha_none;
  return 1;
}

int init_sig_algs(SSL* s, unsigned int) {
  release(s->s3->tmp.peer_sigalgs, &s->s3->tmp.peer_sigalgslen);
  return 1;
}

int init_psk_kex_modes(SSL* s, unsigned int) {
  s->ext.psk_kex_mode = psk_kex_mode_none;
  return 1;
}

int init_certificate_authorities(SSL* s, unsigned int) {
  sk_X509_NAME_pop_free(s->s3->tmp.peer_ca_names, X509_NAME_free);
  s->s3->tmp.peer_ca_names = nullptr;
  return 1;
}

}  // extern "C"
