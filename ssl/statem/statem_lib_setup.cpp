// What every handshake and renegotiation starts with: a fresh transcript,
// cleared extension flags, the statistics, and for a server the check that
// some suite can run at the highest enabled version.
#include <cstring>

#include "crypto/err/err_raise.h"
#include "ssl/s3_local.h"
#include "ssl/session_local.h"
#include "ssl/ssl_cipher_local.h"
#include "ssl/statem/statem_local.h"
#include "ssl/statem/statem_version.h"
#include "ssl/statem/statem_version_local.h"
#include "ssl/t1_enc_local.h"

namespace {

// Resets the state of a connection before a handshake starts. tls_setup_handshake restarts the
// transcript, then branches on the role: a server goes on only if one of its suites covers its
// highest enabled version, and both roles count first handshakes apart from renegotiations.
constexpr const char* source_path = "ssl/statem/statem_lib_setup";

// Both lengths are non-zero once the two Finished values have been computed, so a renegotiation
// yields false.
bool first_handshake(const SSL* s) {
  return s->s3->tmp.finish_md_len == 0 || s->s3->tmp.peer_finish_md_len == 0;
}

bool suite_runs_at(const SSL* s, const SSL_CIPHER* c, int version) {
  const int lowest = SSL_IS_DTLS(s) ? c->dtls_min : c->tls_min;
  const int highest = SSL_IS_DTLS(s) ? c->dtls_max : c->tls_max;
  // A plain comparison would not do, because DTLS version numbers fall as versions rise. A suite
  // limited to 0x0303 fails for version 0x0304.
  return ssl_version_cmp(s, version, lowest) >= 0 && ssl_version_cmp(s, version, highest) <= 0;
}

bool server_has_usable_suite(SSL* s) {
  int ver_min = 0;
  int ver_max = 0;
  // Non-zero means failure here.
  if (ssl_get_min_max_version(s, &ver_min, &ver_max, nullptr) != 0) {
    statem_fatal_error(s, SSL_AD_INTERNAL_ERROR, SSL_F_TLS_SETUP_HANDSHAKE, ERR_R_INTERNAL_ERROR,
                       source_path, __LINE__);
    return false;
  }
  // The connection's own list wins over the context's; an empty list falls through to the fatal
  // error.
  STACK_OF(SSL_CIPHER)* ciphers = s->cipher_list != nullptr ? s->cipher_list : s->ctx->cipher_list;
  for (int i = 0; i < sk_SSL_CIPHER_num(ciphers); ++i) {
    if (suite_runs_at(s, sk_SSL_CIPHER_value(ciphers, i), ver_max)) return true;
  }
  statem_fatal_error(s, SSL_AD_HANDSHAKE_FAILURE, SSL_F_TLS_SETUP_HANDSHAKE,
                     SSL_R_NO_CIPHERS_AVAILABLE, source_path, __LINE__);
  ERR_add_error_data(1, "No ciphers enabled for max supported SSL/TLS version");
  return false;
}

}  // namespace

extern "C" int tls_setup_handshake(SSL* s) {
  if (!ssl3_init_finished_mac(s)) return 0;
  std::memset(s->ext.extflags, 0, sizeof s->ext.extflags);

  if (s->server) {
    if (!server_has_usable_suite(s)) return 0;
    if (first_handshake(s)) {
      ssl_session_stat_inc(s->session_ctx->stats.sess_accept);
    } else {
      ssl_session_stat_inc(s->ctx->stats.sess_accept_renegotiate);
      s->s3->tmp.cert_request = 0;
    }
  } else {
    if (first_handshake(s)) {
      ssl_session_stat_inc(s->session_ctx->stats.sess_connect);
    } else {
      ssl_session_stat_inc(s->session_ctx->stats.sess_connect_renegotiate);
    }
    // The random, the resumption result and the certificate request of an earlier handshake must
    // not carry over into this one.
    std::memset(s->s3->client_random, 0, sizeof s->s3->client_random);
    s->hit = 0;
    s->s3->tmp.cert_req = 0;
    if (SSL_IS_DTLS(s)) s->statem.use_timer = 1;
  }
  return 1;
}
