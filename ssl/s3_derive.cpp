// The shared secret of two ephemeral keys, and the step that feeds it to
// the key schedule of the version: TLS 1.3 handshake secret, or the master
// secret before TLS 1.3; or kept as the pre-master secret.
#include "ssl/s3_local.h"
#include "ssl/ssl_fatal.h"
#include "ssl/tls13_enc_local.h"

namespace {

constexpr const char* source_path = "ssl/s3_derive";

constexpr int alert_internal_error = 80;

void fatal(SSL* s, int reason, int line = __builtin_LINE()) {
  ssl_fatal(s, alert_internal_error, SSL_F_SSL_DERIVE, reason, source_path, line);
}

int feed_key_schedule(SSL* s, unsigned char* secret, std::size_t len) {
  if (!SSL_IS_TLS13(s)) return ssl_make_master_secret(s, secret, len, 0);
  // A resumed session brings its early secret from the PSK.
  if (!s->hit && !tls13_generate_secret(s, ssl_transcript_digest(s), nullptr, nullptr, 0,
                                        s->early_secret)) {
    return 0;
  }
  return tls13_generate_handshake_secret(s, secret, len);
}

}  // namespace

int ssl_derive(SSL* s, EVP_PKEY* privkey, EVP_PKEY* pubkey, int gensecret) {
  if (privkey == nullptr || pubkey == nullptr) {
    fatal(s, ERR_R_INTERNAL_ERROR);
    return 0;
  }
  EVP_PKEY_CTX* pctx = EVP_PKEY_CTX_new(privkey, nullptr);
  std::size_t len = 0;
  unsigned char* secret = nullptr;
  int ok = 0;
  if (pctx == nullptr || EVP_PKEY_derive_init(pctx) <= 0 ||
      EVP_PKEY_derive_set_peer(pctx, pubkey) <= 0 || EVP_PKEY_derive(pctx, nullptr, &len) <= 0) {
    fatal(s, ERR_R_INTERNAL_ERROR);
  } else if ((secret = static_cast<unsigned char*>(CRYPTO_malloc(len, source_path, __LINE__))) ==
             nullptr) {
    fatal(s, ERR_R_MALLOC_FAILURE);
  } else if (EVP_PKEY_derive(pctx, secret, &len) <= 0) {
    fatal(s, ERR_R_INTERNAL_ERROR);
  } else if (gensecret) {
    ok = feed_key_schedule(s, secret, len);
  } else {
    // The connection owns the pre-master secret from here on; one left from
    // an earlier call is wiped, not dropped.
    CRYPTO_clear_free(s->s3->tmp.pms, s->s3->tmp.pmslen, source_path, __LINE__);
    s->s3->tmp.pms = secret;
    s->s3->tmp.pmslen = len;
    secret = nullptr;
    ok = 1;
  }
  CRYPTO_clear_free(secret, len, source_path, __LINE__);
  EVP_PKEY_CTX_free(pctx);
  return ok;
}
