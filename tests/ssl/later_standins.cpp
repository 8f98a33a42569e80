#include "tests/ssl/later_standins.h"

#include <cstring>

#include "crypto/err/err_raise.h"
#include "ssl/s3_local.h"
#include "ssl/wpacket.h"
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

// The extension framework: an extension belongs wherever its context
// names the message.
int should_add_extension(SSL*, unsigned int extctx, unsigned int thisctx, int) {
  return (extctx & thisctx) != 0;
}
int extension_is_relevant(SSL*, unsigned int, unsigned int) { return 1; }

int tls_construct_extensions(SSL*, WPACKET* pkt, unsigned int context, X509*, std::size_t) {
  ssl_test::last_extension_context = context;
  return WPACKET_put_bytes_u16(pkt, 0);
}

// What a ServerKeyExchange signs: both randoms, then the parameters.
std::size_t construct_key_exchange_tbs(SSL* s, unsigned char** ptbs, const void* param,
                                       std::size_t paramlen) {
  auto* tbs = static_cast<unsigned char*>(CRYPTO_malloc(paramlen + 64, source_path, __LINE__));
  if (tbs == nullptr) return 0;
  std::memcpy(tbs, s->s3->client_random, 32);
  std::memcpy(tbs + 32, s->s3->server_random, 32);
  std::memcpy(tbs + 64, param, paramlen);
  *ptbs = tbs;
  return paramlen + 64;
}

}  // extern "C"
