// What a server shares with its client's suite list, and the suites a
// client may offer.
#include <cstring>

#include "crypto/err/err_raise.h"
#include "ssl/cert_local.h"
#include "ssl/ssl_cipher_local.h"
#include "ssl/t1_lib_local.h"

namespace {

constexpr const char* source_path = "ssl/ssl_ciph_ctx_shared";

}  // namespace

extern "C" {

char* SSL_get_shared_ciphers(const SSL* s, char* buf, int size) {
  if (!s->server || s->peer_ciphers == nullptr || size < 2) return nullptr;
  STACK_OF(SSL_CIPHER)* clntsk = s->peer_ciphers;
  STACK_OF(SSL_CIPHER)* srvrsk = SSL_get_cipher_stack(s);
  if (sk_SSL_CIPHER_num(clntsk) == 0 || srvrsk == nullptr || sk_SSL_CIPHER_num(srvrsk) == 0) {
    return nullptr;
  }
  char* p = buf;
  auto left = static_cast<std::size_t>(size);
  for (int i = 0; i < sk_SSL_CIPHER_num(clntsk); ++i) {
    const SSL_CIPHER* c = sk_SSL_CIPHER_value(clntsk, i);
    if (sk_SSL_CIPHER_find(srvrsk, c) < 0) continue;
    const std::size_t n = std::strlen(c->name);
    if (n >= left) {
      // The name and its separator do not fit: end at the last separator.
      if (p != buf) --p;
      *p = '\0';
      return buf;
    }
    std::memcpy(p, c->name, n);
    p += n;
    *p++ = ':';
    left -= n + 1;
  }
  // Nothing shared gives the empty text.
  if (p != buf) --p;
  *p = '\0';
  return buf;
}

STACK_OF(SSL_CIPHER) * SSL_get1_usable_ciphers(SSL* s) {
  STACK_OF(SSL_CIPHER)* ciphers = SSL_get_cipher_stack(s);
  if (ciphers == nullptr) return nullptr;
  if (!ssl_set_client_disabled(s)) return nullptr;
  STACK_OF(SSL_CIPHER)* sk = nullptr;
  for (int i = 0; i < sk_SSL_CIPHER_num(ciphers); ++i) {
    SSL_CIPHER* c = sk_SSL_CIPHER_value(ciphers, i);
    if (ssl_cipher_disabled(s, c, SSL_SECOP_CIPHER_SUPPORTED, 0)) continue;
    if (sk == nullptr && (sk = sk_SSL_CIPHER_new_null()) == nullptr) return nullptr;
    if (!sk_SSL_CIPHER_push(sk, c)) {
      sk_SSL_CIPHER_free(sk);
      return nullptr;
    }
  }
  return sk;
}

}  // extern "C"
