// The TLS state record of a connection: creation, reset for a new
// handshake, and release.
#include <cstring>

#include "ssl/s3_local.h"
#include "ssl/t1_enc_local.h"

namespace {

constexpr const char* source_path = "ssl/s3_state";

void free_bytes(void* p) { CRYPTO_free(p, source_path, __LINE__); }

// Everything the record owns, the two keys first.
void release_contents(SSL3_STATE* s3, SSL* s) {
  EVP_PKEY_free(s3->tmp.pkey);
  s3->tmp.pkey = nullptr;
  EVP_PKEY_free(s3->peer_tmp);
  s3->peer_tmp = nullptr;
  ssl3_cleanup_key_block(s);
  free_bytes(s3->tmp.ctype);
  sk_X509_NAME_pop_free(s3->tmp.peer_ca_names, X509_NAME_free);
  free_bytes(s3->tmp.ciphers_raw);
  CRYPTO_clear_free(s3->tmp.pms, s3->tmp.pmslen, source_path, __LINE__);
  // A PSK is held only between the key exchange and the master secret; a
  // handshake that fails in between must not leave it behind unwiped.
  CRYPTO_clear_free(s3->tmp.psk, s3->tmp.psklen, source_path, __LINE__);
  free_bytes(s3->tmp.peer_sigalgs);
  free_bytes(s3->tmp.peer_cert_sigalgs);
  ssl3_free_digest_list(s);
  free_bytes(s3->alpn_selected);
  free_bytes(s3->alpn_proposed);
}

}  // namespace

int ssl3_new_state(SSL* s) {
  auto* s3 = static_cast<SSL3_STATE*>(CRYPTO_zalloc(sizeof(SSL3_STATE), source_path, __LINE__));
  if (s3 == nullptr) return 0;
  s->s3 = s3;
  if (!SSL_SRP_CTX_init(s)) return 0;
  return s->method->ssl_clear(s) != 0 ? 1 : 0;
}

int ssl3_clear_state(SSL* s) {
  release_contents(s->s3, s);
  std::memset(s->s3, 0, sizeof(SSL3_STATE));
  if (!ssl_free_wbio_buffer(s)) return 0;
  s->version = 0x300;
  free_bytes(s->ext.npn);
  s->ext.npn = nullptr;
  s->ext.npn_len = 0;
  return 1;
}

void ssl3_free_state(SSL* s) {
  if (s == nullptr || s->s3 == nullptr) return;
  release_contents(s->s3, s);
  SSL_SRP_CTX_free(s);
  CRYPTO_clear_free(s->s3, sizeof(SSL3_STATE), source_path, __LINE__);
  s->s3 = nullptr;
}
