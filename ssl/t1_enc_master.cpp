// The TLS 1.0-1.2 master secret, with and without the extended master
// secret, and the Finished verify data.
#include "ssl/s3_local.h"
#include "ssl/session_local.h"
#include "ssl/t1_enc_local.h"

namespace {

constexpr char master_secret_label[] = "master secret";
constexpr char extended_master_secret_label[] = "extended master secret";

// Hashes of the largest combined digest (MD5 and SHA-1 side by side fit too).
constexpr std::size_t max_hash = EVP_MAX_MD_SIZE * 2;

}  // namespace

int tls1_generate_master_secret(SSL* s, unsigned char* out, unsigned char* p, std::size_t len,
                                std::size_t* secret_size) {
  if ((s->session->flags & SSL_SESS_FLAG_EXTMS) != 0) {
    unsigned char hash[max_hash];
    std::size_t hashlen = 0;
    // The raw messages stay for a CertificateVerify that may still come.
    const int ok = ssl3_digest_cached_records(s, 1) &&
                   ssl_handshake_hash(s, hash, sizeof hash, &hashlen) &&
                   tls1_PRF(s, extended_master_secret_label,
                            sizeof extended_master_secret_label - 1, hash, hashlen, nullptr, 0,
                            nullptr, 0, nullptr, 0, p, len, out, SSL3_MASTER_SECRET_SIZE, 1);
    TOLVANE_cleanse(hash, sizeof hash);
    if (!ok) return 0;
  } else if (!tls1_PRF(s, master_secret_label, sizeof master_secret_label - 1, s->s3->client_random,
                       SSL3_RANDOM_SIZE, nullptr, 0, s->s3->server_random, SSL3_RANDOM_SIZE,
                       nullptr, 0, p, len, out, SSL3_MASTER_SECRET_SIZE, 1)) {
    return 0;
  }
  *secret_size = SSL3_MASTER_SECRET_SIZE;
  return 1;
}

std::size_t tls1_final_finish_mac(SSL* s, const char* str, std::size_t slen, unsigned char* out) {
  unsigned char hash[max_hash];
  std::size_t hashlen = 0;
  const int ok = ssl3_digest_cached_records(s, 0) &&
                 ssl_handshake_hash(s, hash, sizeof hash, &hashlen) &&
                 tls1_PRF(s, str, slen, hash, hashlen, nullptr, 0, nullptr, 0, nullptr, 0,
                          s->session->master_key, s->session->master_key_length, out,
                          TLS1_FINISH_MAC_LENGTH, 1);
  TOLVANE_cleanse(hash, sizeof hash);
  return ok ? TLS1_FINISH_MAC_LENGTH : 0;
}
