// The maximum fragment length (RFC 6066) a context or connection asks for.
#include "crypto/err/err_raise.h"
#include "ssl/session_local.h"
#include "ssl/ssl_local.h"

namespace {

// Stores the fragment length code on a context or a connection after a range check, and reads back
// the code held by a session.
constexpr const char* source_path = "ssl/t1_lib_maxfrag";

// The type is unsigned, so one upper bound is enough. RFC 6066 gives codes 1 to 4 the lengths 512
// to 4096 bytes, so 4 passes and 5 is refused; 0 passes too and names no length.
bool valid_mode(std::uint8_t mode) { return mode <= TLSEXT_max_fragment_length_4096; }

}  // namespace

extern "C" {

// A refused mode raises an error and leaves the stored one unchanged.
int SSL_CTX_set_tlsext_max_fragment_length(SSL_CTX* ctx, std::uint8_t mode) {
  if (!valid_mode(mode)) {
    err_raise(ERR_LIB_SSL, SSL_F_SSL_CTX_SET_TLSEXT_MAX_FRAGMENT_LENGTH,
              SSL_R_SSL3_EXT_INVALID_MAX_FRAGMENT_LENGTH, source_path);
    return 0;
  }
  ctx->max_fragment_len_mode = mode;
  return 1;
}

int SSL_set_tlsext_max_fragment_length(SSL* ssl, std::uint8_t mode) {
  if (!valid_mode(mode)) {
    err_raise(ERR_LIB_SSL, SSL_F_SSL_SET_TLSEXT_MAX_FRAGMENT_LENGTH,
              SSL_R_SSL3_EXT_INVALID_MAX_FRAGMENT_LENGTH, source_path);
    return 0;
  }
  ssl->ext.max_fragment_len_mode = mode;
  return 1;
}

std::uint8_t SSL_SESSION_get_max_fragment_length(const SSL_SESSION* session) {
  return session->ext.max_fragment_len_mode;
}

}  // extern "C"
