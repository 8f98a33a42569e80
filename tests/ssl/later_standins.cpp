/*
 * Supplies do-nothing DTLS state functions with C linkage so that connections can be made and
 * freed, with set-up failing on request while fail_protocol_state is true.
 */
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

int dtls1_new(SSL*) { return ssl_test::fail_protocol_state ? 0 : 1; }
int dtls1_clear(SSL*) { return 1; }
void dtls1_free(SSL*) {}
long dtls1_default_timeout(void) { return 7200; }

}  // extern "C"
