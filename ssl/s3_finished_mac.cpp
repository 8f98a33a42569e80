// The handshake transcript: raw messages buffered in a memory BIO until the
// transcript digest is known, then a running digest.
#include <climits>

#include "ssl/s3_local.h"
#include "ssl/ssl_fatal.h"
#include "ssl/t1_enc_local.h"

namespace {

constexpr const char* source_path = "ssl/s3_finished_mac";

constexpr int alert_internal_error = 80;

// The default argument is evaluated at the call site, so the reported line is the caller's and not
// this one.
void fatal(SSL* s, int func, int reason, int line = __builtin_LINE()) {
  ssl_fatal(s, alert_internal_error, func, reason, source_path, line);
}

}  // namespace

// Nulling both pointers makes a repeated call harmless and puts ssl3_finish_mac back into
// buffering mode.
void ssl3_free_digest_list(SSL* s) {
  BIO_free(s->s3->handshake_buffer);
  s->s3->handshake_buffer = nullptr;
  EVP_MD_CTX_free(s->s3->handshake_dgst);
  s->s3->handshake_dgst = nullptr;
}

// The new BIO is allocated before the old transcript is released, so a failed allocation leaves
// the current state untouched.
int ssl3_init_finished_mac(SSL* s) {
  BIO* buf = BIO_new(BIO_s_mem());
  if (buf == nullptr) {
    fatal(s, SSL_F_SSL3_INIT_FINISHED_MAC, ERR_R_MALLOC_FAILURE);
    return 0;
  }
  ssl3_free_digest_list(s);
  s->s3->handshake_buffer = buf;
  (void)BIO_set_close(buf, BIO_CLOSE);
  return 1;
}

// A null handshake_dgst selects buffering. Once the digest exists, messages go only into it, even
// if the buffer was kept.
int ssl3_finish_mac(SSL* s, const unsigned char* buf, std::size_t len) {
  if (s->s3->handshake_dgst == nullptr) {
    // A memory BIO takes int lengths.
    if (len > INT_MAX) {
      fatal(s, SSL_F_SSL3_FINISH_MAC, SSL_R_OVERFLOW_ERROR);
      return 0;
    }
    const int written =
        len == 0 ? 0 : BIO_write(s->s3->handshake_buffer, buf, static_cast<int>(len));
    // The sign is tested before the cast, which would turn -1 into a huge length. A short write
    // also fails, since a transcript missing bytes would hash differently from the peer's.
    if (written < 0 || static_cast<std::size_t>(written) != len) {
      fatal(s, SSL_F_SSL3_FINISH_MAC, ERR_R_INTERNAL_ERROR);
      return 0;
    }
    return 1;
  }
  if (!EVP_DigestUpdate(s->s3->handshake_dgst, buf, len)) {
    fatal(s, SSL_F_SSL3_FINISH_MAC, ERR_R_INTERNAL_ERROR);
    return 0;
  }
  return 1;
}

// Needs the suite to be chosen, because that names the digest. A later call finds the digest
// present and only applies keep, so a buffer kept at first can be dropped then.
int ssl3_digest_cached_records(SSL* s, int keep) {
  if (s->s3->handshake_dgst == nullptr) {
    // Points into the BIO's own memory, so the buffer may be freed only after the update below has
    // consumed it.
    char* data = nullptr;
    const long len =
        s->s3->handshake_buffer != nullptr ? BIO_get_mem_data(s->s3->handshake_buffer, &data) : 0;
    if (len <= 0) {
      fatal(s, SSL_F_SSL3_DIGEST_CACHED_RECORDS, SSL_R_BAD_HANDSHAKE_LENGTH);
      return 0;
    }
    s->s3->handshake_dgst = EVP_MD_CTX_new();
    if (s->s3->handshake_dgst == nullptr) {
      fatal(s, SSL_F_SSL3_DIGEST_CACHED_RECORDS, ERR_R_MALLOC_FAILURE);
      return 0;
    }
    const EVP_MD* md = ssl_transcript_digest(s);
    if (md == nullptr || !EVP_DigestInit_ex(s->s3->handshake_dgst, md, nullptr) ||
        !EVP_DigestUpdate(s->s3->handshake_dgst, data, static_cast<std::size_t>(len))) {
      fatal(s, SSL_F_SSL3_DIGEST_CACHED_RECORDS, ERR_R_INTERNAL_ERROR);
      return 0;
    }
  }
  if (keep == 0) {
    BIO_free(s->s3->handshake_buffer);
    s->s3->handshake_buffer = nullptr;
  }
  return 1;
}
