// Protocol state of the TLS method records: set-up, reset, release and the
// default session lifetime.
#include "ssl/s3_local.h"
#include "ssl/t1_lib_local.h"

namespace {

constexpr const char* source_path = "ssl/t1_lib";

constexpr long default_session_timeout = 2 * 60 * 60;
// What the any-version method starts at.
constexpr int tls_max_version = 0x304;

}  // namespace

extern "C" {

long tls1_default_timeout(void) { return default_session_timeout; }

int tls1_new(SSL* s) {
  if (!ssl3_new_state(s)) return 0;
  return s->method->ssl_clear(s) != 0 ? 1 : 0;
}

int tls1_clear(SSL* s) {
  if (!ssl3_clear_state(s)) return 0;
  s->version = s->method->version == TLS_ANY_VERSION ? tls_max_version : s->method->version;
  return 1;
}

void tls1_free(SSL* s) {
  CRYPTO_free(s->ext.session_ticket, source_path, __LINE__);
  s->ext.session_ticket = nullptr;
  ssl3_free_state(s);
}

}  // extern "C"
