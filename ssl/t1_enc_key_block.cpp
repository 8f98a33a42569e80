// The key block of TLS 1.0-1.2: the record algorithms of the session's
// suite become pending, and the PRF expands the master secret into MAC
// secrets, keys and IVs of both directions.
#include "ssl/s3_local.h"
#include "ssl/session_local.h"
#include "ssl/ssl_cipher_local.h"
#include "ssl/ssl_fatal.h"
#include "ssl/t1_enc_local.h"

namespace {

constexpr const char* source_path = "ssl/t1_enc_key_block";

constexpr int alert_internal_error = 80;
constexpr int tls1_version = 0x301;

constexpr char key_expansion_label[] = "key expansion";

}  // namespace

void ssl3_cleanup_key_block(SSL* s) {
  CRYPTO_clear_free(s->s3->tmp.key_block, s->s3->tmp.key_block_length, source_path, __LINE__);
  s->s3->tmp.key_block = nullptr;
  s->s3->tmp.key_block_length = 0;
}

int tls1_setup_key_block(SSL* s) {
  if (s->s3->tmp.key_block_length != 0) return 1;

  const EVP_CIPHER* c = nullptr;
  const EVP_MD* hash = nullptr;
  int mac_type = NID_undef;
  std::size_t mac_secret_size = 0;
  SSL_COMP* comp = nullptr;
  if (!ssl_session_suite_algorithms(s->session, &c, &hash, &mac_type, &mac_secret_size, &comp,
                                    s->ext.use_etm)) {
    ssl_fatal(s, alert_internal_error, SSL_F_TLS1_SETUP_KEY_BLOCK, SSL_R_CIPHER_OR_HASH_UNAVAILABLE,
              source_path);
    return 0;
  }
  s->s3->tmp.new_sym_enc = c;
  s->s3->tmp.new_hash = hash;
  s->s3->tmp.new_mac_pkey_type = mac_type;
  s->s3->tmp.new_mac_secret_size = mac_secret_size;
  s->s3->tmp.new_compression = comp;

  const std::size_t num = 2 * (static_cast<std::size_t>(EVP_CIPHER_key_length(c)) +
                               mac_secret_size + static_cast<std::size_t>(EVP_CIPHER_iv_length(c)));
  ssl3_cleanup_key_block(s);
  auto* p = static_cast<unsigned char*>(CRYPTO_malloc(num, source_path, __LINE__));
  if (p == nullptr) {
    ssl_fatal(s, alert_internal_error, SSL_F_TLS1_SETUP_KEY_BLOCK, ERR_R_MALLOC_FAILURE,
              source_path);
    return 0;
  }
  s->s3->tmp.key_block_length = num;
  s->s3->tmp.key_block = p;

  if (!tls1_PRF(s, key_expansion_label, sizeof key_expansion_label - 1, s->s3->server_random,
                SSL3_RANDOM_SIZE, s->s3->client_random, SSL3_RANDOM_SIZE, nullptr, 0, nullptr, 0,
                s->session->master_key, s->session->master_key_length, p, num, 1)) {
    return 0;
  }

  // Records of TLS 1.0 and earlier CBC suites are preceded by an empty one,
  // so that the first block's IV is not known to the peer in advance.
  if ((s->options & SSL_OP_DONT_INSERT_EMPTY_FRAGMENTS) == 0 &&
      s->method->version <= tls1_version) {
    s->s3->need_empty_fragments = 1;
    if ((s->session->cipher->enc_mask & (SSL_eNULL | SSL_RC4)) != 0) {
      s->s3->need_empty_fragments = 0;
    }
  }
  return 1;
}
