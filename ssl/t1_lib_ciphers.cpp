// Which cipher suites a connection may use: the masks and version bounds of
// a client before it builds its suite list, and the test of one suite.
#include "ssl/cert_local.h"
#include "ssl/s3_local.h"
#include "ssl/ssl_cipher_local.h"
#include "ssl/statem/statem_version.h"
#include "ssl/t1_lib_local.h"
#include "ssl/t1_sigalgs_local.h"

namespace {

constexpr const char* source_path = "ssl/t1_lib_ciphers";

constexpr int tls1_version = 0x301;
constexpr int ssl3_version = 0x300;
constexpr int dtls1_bad_version = 0x100;

// DTLS versions count down; the pre-standard one is the oldest.
int dtls_rank(int v) { return v == dtls1_bad_version ? 0xff00 : v; }
bool dtls_newer(int a, int b) { return dtls_rank(a) < dtls_rank(b); }
bool dtls_older(int a, int b) { return dtls_rank(a) > dtls_rank(b); }

}  // namespace

extern "C" {

int ssl_cipher_disabled(const SSL* s, const SSL_CIPHER* c, int op, int ecdhe) {
  const ssl3_handshake_tmp& tmp = s->s3->tmp;
  if ((c->kx_mask & tmp.mask_k) != 0 || (c->auth_mask & tmp.mask_a) != 0) return 1;
  if (tmp.max_ver == 0) return 1;
  if (!SSL_IS_DTLS(s)) {
    int min_tls = c->tls_min;
    // ECDHE works over SSL 3.0 as well, for a client that may offer it.
    if (ecdhe && (c->kx_mask & (SSL_kECDHE | SSL_kECDHEPSK)) != 0 && min_tls == tls1_version) {
      min_tls = ssl3_version;
    }
    if (min_tls > tmp.max_ver || c->tls_max < tmp.min_ver) return 1;
  } else if (dtls_newer(c->dtls_min, tmp.max_ver) || dtls_older(c->dtls_max, tmp.min_ver)) {
    return 1;
  }
  return ssl_security(s, op, c->secure_bits, 0, const_cast<SSL_CIPHER*>(c)) ? 0 : 1;
}

int ssl_set_client_disabled(SSL* s) {
  ssl3_handshake_tmp& tmp = s->s3->tmp;
  tmp.mask_a = 0;
  tmp.mask_k = 0;
  ssl_set_sig_mask(&tmp.mask_a, s, SSL_SECOP_SIGALG_MASK);
  int min_ver = 0;
  int max_ver = 0;
  if (ssl_get_min_max_version(s, &min_ver, &max_ver, nullptr) != 0) return 0;
  tmp.min_ver = min_ver;
  tmp.max_ver = max_ver;
  if (s->psk_client_callback == nullptr) {
    tmp.mask_a |= SSL_aPSK;
    tmp.mask_k |= SSL_PSK;
  }
  if ((s->srp_ctx.srp_Mask & SSL_kSRP) == 0) {
    tmp.mask_a |= SSL_aSRP;
    tmp.mask_k |= SSL_kSRP;
  }
  return 1;
}

}  // extern "C"
