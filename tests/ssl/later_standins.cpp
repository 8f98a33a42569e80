#include "tests/ssl/later_standins.h"

#include <cstring>

#include "tests/ssl/later_kdf_standin.h"
#include "tolvane/err.h"

namespace {

constexpr const char* source_path = "tests/ssl/later_standins";

template <typename T>
T* zalloc() {
  return static_cast<T*>(CRYPTO_zalloc(sizeof(T), source_path, __LINE__));
}

}  // namespace

struct ctlog_store_st {
  int marker;
};

extern "C" {

CTLOG_STORE* CTLOG_STORE_new(void) { return zalloc<CTLOG_STORE>(); }
void CTLOG_STORE_free(CTLOG_STORE* store) { CRYPTO_free(store, source_path, __LINE__); }


void RECORD_LAYER_init(RECORD_LAYER* rl, SSL* s) { rl->s = s; }
void RECORD_LAYER_clear(RECORD_LAYER*) {}
void RECORD_LAYER_release(RECORD_LAYER*) {}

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
// Keeps the pre-master secret and makes a master secret of 48 zero bytes.
int tls1_generate_master_secret(SSL*, unsigned char* out, unsigned char* p, std::size_t len,
                                std::size_t* secret_size) {
  ssl_test::last_premaster.assign(p, p + len);
  std::memset(out, 0, 48);
  *secret_size = 48;
  return 1;
}

}  // extern "C"
