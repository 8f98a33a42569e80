// The client's raw suite vector kept for the application (control 110),
// always in the 2-byte form.
#include "crypto/err/err_raise.h"
#include "ssl/packet_local.h"
#include "ssl/s3_local.h"
#include "ssl/ssl_ciph_ctx.h"
#include "ssl/statem/statem_local.h"

namespace {

// Validates the client's suite vector and stores a copy in the handshake state, replacing any
// earlier one. The 2-byte form is duplicated as it stands, the 3-byte SSL 2.0 form is filtered and
// repacked. Failures go through the handshake's fatal path.
constexpr const char* source_path = "ssl/ssl_ciph_ctx_cache";
constexpr int alert_illegal_parameter = 47;
constexpr int alert_decode_error = 50;
constexpr int alert_internal_error = 80;
constexpr std::size_t tls_cipher_len = 2;

void fatal(SSL* s, int alert, int reason) {
  statem_fatal_error(s, alert, SSL_F_SSL_CACHE_CIPHERLIST, reason, source_path, __LINE__);
}

void clear_cache(SSL* s) {
  CRYPTO_free(s->s3->tmp.ciphers_raw, source_path, __LINE__);
  s->s3->tmp.ciphers_raw = nullptr;
  s->s3->tmp.ciphers_rawlen = 0;
}

}  // namespace

extern "C" int ssl_cache_cipherlist(SSL* s, PACKET* cipher_suites, int sslv2format) {
  const std::size_t n = sslv2format ? tls_cipher_len + 1 : tls_cipher_len;
  const std::size_t len = PACKET_remaining(cipher_suites);
  if (len == 0) {
    fatal(s, alert_illegal_parameter, SSL_R_NO_CIPHERS_SPECIFIED);
    return 0;
  }
  if (len % n != 0) {
    fatal(s, alert_decode_error, SSL_R_ERROR_IN_RECEIVED_CIPHER_LIST);
    return 0;
  }
  // Runs after the length checks and before the allocation, so if that fails the cache is empty
  // rather than stale.
  clear_cache(s);
  if (!sslv2format) {
    if (!PACKET_memdup(cipher_suites, &s->s3->tmp.ciphers_raw, &s->s3->tmp.ciphers_rawlen)) {
      fatal(s, alert_internal_error, ERR_R_INTERNAL_ERROR);
      return 0;
    }
    return 1;
  }
  // Elements with a non-zero first byte are SSL 2.0 suites, none of ours:
  // they are dropped and the others packed together.
  auto* raw = static_cast<unsigned char*>(CRYPTO_malloc(len / n * tls_cipher_len, source_path, __LINE__));
  if (raw == nullptr) {
    fatal(s, alert_internal_error, ERR_R_MALLOC_FAILURE);
    return 0;
  }
  std::size_t rawlen = 0;
  // Reading from a copy leaves the caller's packet at its position for later parsing.
  PACKET elements = *cipher_suites;
  unsigned int leadbyte = 0;
  while (PACKET_get_1(&elements, &leadbyte)) {
    if (leadbyte == 0) {
      // The length is a multiple of 3, so two bytes always follow a lead byte. 00 13 01 07 00 C0
      // becomes 13 01, with rawlen 2 in a 4-byte buffer.
      PACKET_copy_bytes(&elements, raw + rawlen, tls_cipher_len);
      rawlen += tls_cipher_len;
    } else {
      PACKET_forward(&elements, tls_cipher_len);
    }
  }
  // The state record now owns the buffer; rawlen is 0 if every element was dropped.
  s->s3->tmp.ciphers_raw = raw;
  s->s3->tmp.ciphers_rawlen = rawlen;
  return 1;
}
