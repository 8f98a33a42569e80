// The digests of the negotiated suite as the version reads them, and the
// running handshake digest: its snapshot and its replacement.
#include "ssl/s3_local.h"
#include "ssl/ssl_cipher_local.h"
#include "ssl/ssl_fatal.h"

namespace {

constexpr const char* source_path = "ssl/s3_digest";

constexpr int alert_internal_error = 80;

// digest_flags values: handshake and PRF digest indexes in one word.
constexpr long md5_sha1_default = 0x0909;
constexpr long sha256_pair = 0x0404;
constexpr long sha384_pair = 0x0505;

}  // namespace

long ssl_effective_digest_flags(const SSL* s) {
  if (s->s3 == nullptr || s->s3->tmp.new_cipher == nullptr) return -1;
  const SSL_CIPHER* c = s->s3->tmp.new_cipher;
  const long flags = static_cast<long>(c->digest_flags);
  if ((s->method->ssl3_enc->enc_flags & SSL_ENC_FLAG_SHA256_PRF) != 0) {
    if (flags == md5_sha1_default) return sha256_pair;
  } else if ((c->kx_mask & SSL_PSK) != 0) {
    // Before TLS 1.2 the PRF is fixed, whatever the suite names.
    if (flags == sha384_pair) return md5_sha1_default;
  }
  return flags;
}

const EVP_MD* ssl_digest_by_index(int idx) {
  return ssl_md(static_cast<int>(static_cast<unsigned char>(idx)));
}

const EVP_MD* ssl_transcript_digest(const SSL* s) {
  return ssl_digest_by_index(static_cast<int>(ssl_effective_digest_flags(s) & 0xff));
}

const EVP_MD* ssl_prf_digest(const SSL* s) {
  return ssl_digest_by_index(
      static_cast<int>((ssl_effective_digest_flags(s) >> TLS1_PRF_DGST_SHIFT) & 0xff));
}

int ssl_handshake_hash(SSL* s, unsigned char* out, std::size_t outlen, std::size_t* hashlen) {
  const EVP_MD_CTX* running = s->s3->handshake_dgst;
  const int size = running != nullptr ? EVP_MD_CTX_size(running) : -1;
  if (size < 0 || static_cast<std::size_t>(size) > outlen) {
    ssl_fatal(s, alert_internal_error, SSL_F_SSL_HANDSHAKE_HASH, ERR_R_INTERNAL_ERROR,
              source_path);
    return 0;
  }
  // The snapshot is taken from a copy: the running digest goes on.
  EVP_MD_CTX* copy = EVP_MD_CTX_new();
  const bool ok = copy != nullptr && EVP_MD_CTX_copy_ex(copy, running) &&
                  EVP_DigestFinal_ex(copy, out, nullptr) > 0;
  EVP_MD_CTX_free(copy);
  if (!ok) {
    ssl_fatal(s, alert_internal_error, SSL_F_SSL_HANDSHAKE_HASH, ERR_R_INTERNAL_ERROR,
              source_path);
    return 0;
  }
  *hashlen = static_cast<std::size_t>(size);
  return 1;
}

EVP_MD_CTX* ssl_replace_hash(EVP_MD_CTX** hash, const EVP_MD* md) {
  ssl_clear_hash_ctx(hash);
  *hash = EVP_MD_CTX_new();
  if (*hash == nullptr || (md != nullptr && EVP_DigestInit_ex(*hash, md, nullptr) <= 0)) {
    ssl_clear_hash_ctx(hash);
    return nullptr;
  }
  return *hash;
}

void ssl_clear_hash_ctx(EVP_MD_CTX** hash) {
  EVP_MD_CTX_free(*hash);
  *hash = nullptr;
}
