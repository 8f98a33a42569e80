// Whether an extension belongs in a message: by protocol, version and
// resumption for a received one, and also by the highest version a client
// offers for one to be written.
#include "ssl/statem/extensions_local.h"

extern "C" {

int extension_is_relevant(SSL* s, unsigned int extctx, unsigned int thisctx) {
  // A HelloRetryRequest is TLS 1.3 before the method record is switched.
  const bool is_tls13 =
      (thisctx & SSL_EXT_TLS1_3_HELLO_RETRY_REQUEST) != 0 ? true : SSL_IS_TLS13(s);
  if (SSL_IS_DTLS(s) && (extctx & SSL_EXT_TLS_IMPLEMENTATION_ONLY) != 0) return 0;
  if (s->version == 0x300 && (extctx & SSL_EXT_SSL3_ALLOWED) == 0) return 0;
  if (is_tls13 && (extctx & SSL_EXT_TLS1_2_AND_BELOW_ONLY) != 0) return 0;
  if (!is_tls13 && (extctx & SSL_EXT_TLS1_3_ONLY) != 0 && (thisctx & SSL_EXT_CLIENT_HELLO) == 0) {
    return 0;
  }
  if (s->server && !is_tls13 && (extctx & SSL_EXT_TLS1_3_ONLY) != 0) return 0;
  if (s->hit && (extctx & SSL_EXT_IGNORE_ON_RESUMPTION) != 0) return 0;
  return 1;
}

int should_add_extension(SSL* s, unsigned int extctx, unsigned int thisctx, int max_version) {
  if ((extctx & thisctx) == 0) return 0;
  if (!extension_is_relevant(s, extctx, thisctx)) return 0;
  // A client offers the TLS 1.3 extensions only when it offers TLS 1.3.
  if ((extctx & SSL_EXT_TLS1_3_ONLY) != 0 && (thisctx & SSL_EXT_CLIENT_HELLO) != 0 &&
      (SSL_IS_DTLS(s) || max_version < 0x304)) {
    return 0;
  }
  return 1;
}

}  // extern "C"
