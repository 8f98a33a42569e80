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

CERT* ssl_cert_new(void) { return zalloc<CERT>(); }
CERT* ssl_cert_dup(CERT* cert) {
  CERT* copy = zalloc<CERT>();
  if (copy != nullptr) copy->marker = cert->marker;
  return copy;
}
void ssl_cert_free(CERT* cert) { CRYPTO_free(cert, source_path, __LINE__); }
int SSL_get_ex_data_X509_STORE_CTX_idx(void) { return 0; }

CTLOG_STORE* CTLOG_STORE_new(void) { return zalloc<CTLOG_STORE>(); }
void CTLOG_STORE_free(CTLOG_STORE* store) { CRYPTO_free(store, source_path, __LINE__); }

int ssl_ctx_set_default_suites(SSL_CTX* ctx) {
  ctx->tls13_ciphersuites = sk_SSL_CIPHER_new_null();
  ctx->cipher_list = sk_SSL_CIPHER_new_null();
  ctx->cipher_list_by_id = sk_SSL_CIPHER_new_null();
  if (ctx->tls13_ciphersuites == nullptr || ctx->cipher_list == nullptr ||
      ctx->cipher_list_by_id == nullptr) {
    ERR_put_error(ERR_LIB_SSL, SSL_F_SSL_CTX_NEW, SSL_R_LIBRARY_HAS_NO_CIPHERS, source_path,
                  __LINE__);
    return 0;
  }
  return 1;
}

unsigned long ssl_session_hash(const SSL_SESSION*) { return 0; }
int ssl_session_cmp(const SSL_SESSION*, const SSL_SESSION*) { return 1; }
void SSL_CTX_flush_sessions(SSL_CTX*, long) {}

void RECORD_LAYER_init(RECORD_LAYER* rl, SSL* s) { rl->s = s; }
void RECORD_LAYER_clear(RECORD_LAYER*) {}
void RECORD_LAYER_release(RECORD_LAYER*) {}
void tolv_statem_clear(SSL* s) {
  s->statem.state = 0;
  s->statem.hand_state = TLS_ST_BEFORE;
  s->statem.in_init = 1;
}

int tls1_new(SSL*) { return ssl_test::fail_protocol_state ? 0 : 1; }
int tls1_clear(SSL*) { return 1; }
void tls1_free(SSL*) {}
long tls1_default_timeout(void) { return 7200; }
int dtls1_new(SSL*) { return ssl_test::fail_protocol_state ? 0 : 1; }
int dtls1_clear(SSL*) { return 1; }
void dtls1_free(SSL*) {}
long dtls1_default_timeout(void) { return 7200; }

// Keeps the pre-master secret and makes a master secret of 48 zero bytes.
int tls1_generate_master_secret(SSL*, unsigned char* out, unsigned char* p, std::size_t len,
                                std::size_t* secret_size) {
  ssl_test::last_premaster.assign(p, p + len);
  std::memset(out, 0, 48);
  *secret_size = 48;
  return 1;
}

}  // extern "C"
