#include "tests/ssl/later_standins.h"

#include <cstring>

#include "crypto/err/err_raise.h"
#include "ssl/s3_local.h"
#include "tolvane/err.h"

namespace {

constexpr const char* source_path = "tests/ssl/later_standins";

template <typename T>
T* zalloc() {
  return static_cast<T*>(CRYPTO_zalloc(sizeof(T), source_path, __LINE__));
}

}  // namespace

extern "C" {



void tolv_statem_clear(SSL* s) {
  s->statem.state = 0;
  s->statem.hand_state = TLS_ST_BEFORE;
  s->statem.in_init = 1;
}

// The fatal path: the reason at the caller's line, the alert remembered,
// the connection failed.
void statem_fatal_error(SSL* s, int al, int func, int reason, const char* file, int line) {
  ssl_test::last_fatal_alert = al;
  err_raise_at(ERR_LIB_SSL, func, reason, file, line);
  s->statem.in_init = 1;
  s->statem.state = FLOW_ERROR;
}
void tolv_statem_set_in_init(SSL* s, int init) { s->statem.in_init = init; }

int dtls1_new(SSL*) { return ssl_test::fail_protocol_state ? 0 : 1; }
int dtls1_clear(SSL*) { return 1; }
void dtls1_free(SSL*) {}
long dtls1_default_timeout(void) { return 7200; }

// The extension framework: an extension belongs wherever its context
// names the message.
int should_add_extension(SSL*, unsigned int extctx, unsigned int thisctx, int) {
  return (extctx & thisctx) != 0;
}
int extension_is_relevant(SSL*, unsigned int, unsigned int) { return 1; }

// The driver's export answer.
// Export once a server Finished is on record, early export once early
// data was accepted (2).
int tolv_statem_export_allowed(SSL* s) { return s->s3->previous_server_finished_len != 0 ? 1 : 0; }
int tolv_statem_export_early_allowed(SSL* s) { return s->ext.early_data == 2 ? 1 : 0; }

}  // extern "C"
