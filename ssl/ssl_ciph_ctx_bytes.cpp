// A received cipher-suite vector split into the suites the connection's
// method knows and the signalling values.
#include "crypto/err/err_raise.h"
#include "ssl/packet_local.h"
#include "ssl/ssl_ciph_ctx.h"
#include "ssl/ssl_cipher_local.h"
#include "ssl/statem/statem_local.h"

namespace {

constexpr const char* source_path = "ssl/ssl_ciph_ctx_bytes";

// The handshake's fatal path, or a plain error outside a handshake.
void raise(SSL* s, bool fatal, int alert, int func, int reason) {
  if (fatal) {
    statem_fatal_error(s, alert, func, reason, source_path, __LINE__);
  } else {
    err_raise(ERR_LIB_SSL, func, reason, source_path);
  }
}

}  // namespace

extern "C" {

int bytes_to_cipher_list(SSL* s, PACKET* cipher_suites, STACK_OF(SSL_CIPHER) * *skp, STACK_OF(SSL_CIPHER) * *scsvs_out,
                         int sslv2format, int fatal) {
  int alert = 0;
  int reason = 0;
  if (!ssl_parse_cipher_vector(PACKET_data(cipher_suites), PACKET_remaining(cipher_suites), sslv2format,
                               s->method->get_cipher_by_char, skp, scsvs_out, &alert, &reason)) {
    raise(s, fatal != 0, alert, SSL_F_BYTES_TO_CIPHER_LIST, reason);
    return 0;
  }
  return 1;
}

int SSL_bytes_to_cipher_list(SSL* s, const unsigned char* bytes, std::size_t len, int isv2format,
                             STACK_OF(SSL_CIPHER) * *sk, STACK_OF(SSL_CIPHER) * *scsvs) {
  PACKET pkt;
  if (!PACKET_buf_init(&pkt, bytes, len)) return 0;
  return bytes_to_cipher_list(s, &pkt, sk, scsvs, isv2format, 0);
}

}  // extern "C"
