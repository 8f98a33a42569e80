// The TLS 1.3 suite list: read from registry names, and put in front of an
// ordered list in place of the TLS 1.3 suites it had.
#include <cstring>

#include "crypto/err/err_raise.h"
#include "ssl/ssl_cipher_local.h"
#include "tolvane/conf.h"

namespace {

// Reads suite names into a new stack and splices such a stack into the front of an ordered cipher
// list. The list parser hands each element to a callback that looks the name up and pushes the
// suite, so one unknown name rejects the whole text. Both outer functions build their results
// aside and free the caller's old stacks only when nothing more can fail.
constexpr const char* source_path = "ssl/ssl_ciph_tls13";
constexpr int max_name = 80;

int ciphersuite_cb(const char* elem, int len, void* arg) {
  auto* suites = static_cast<STACK_OF(SSL_CIPHER)*>(arg);
  char name[max_name];
  if (len < 0 || len >= max_name) {
    err_raise(ERR_LIB_SSL, SSL_F_CIPHERSUITE_CB, SSL_R_NO_CIPHER_MATCH, source_path);
    return 0;
  }
  // The element is a slice of the longer text, so it is copied to get its own terminator; at most
  // 79 characters fit.
  if (len > 0) std::memcpy(name, elem, static_cast<std::size_t>(len));
  name[len] = '\0';
  const SSL_CIPHER* c = ssl3_suite_by_registry_name(name);
  if (c == nullptr) {
    err_raise(ERR_LIB_SSL, SSL_F_CIPHERSUITE_CB, SSL_R_NO_CIPHER_MATCH, source_path);
    return 0;
  }
  if (!sk_SSL_CIPHER_push(suites, const_cast<SSL_CIPHER*>(c))) {
    err_raise(ERR_LIB_SSL, SSL_F_CIPHERSUITE_CB, ERR_R_INTERNAL_ERROR, source_path);
    return 0;
  }
  return 1;
}

}  // namespace

int ssl_parse_tls13_suites(const char* text, STACK_OF(SSL_CIPHER) * *out) {
  STACK_OF(SSL_CIPHER)* suites = sk_SSL_CIPHER_new_null();
  if (suites == nullptr) return 0;
  // Empty text skips the parser and succeeds with an empty list.
  if (*text != '\0' && CONF_parse_list(text, ':', 1, ciphersuite_cb, suites) <= 0) {
    sk_SSL_CIPHER_free(suites);
    return 0;
  }
  sk_SSL_CIPHER_free(*out);
  *out = suites;
  return 1;
}

int ssl_update_tls13_in_cipher_list(STACK_OF(SSL_CIPHER) * *list, STACK_OF(SSL_CIPHER) * *by_id,
                                    STACK_OF(SSL_CIPHER) * tls13_suites) {
  STACK_OF(SSL_CIPHER)* tmp = sk_SSL_CIPHER_dup(*list);
  if (tmp == nullptr) return 0;
  // Stops at the first suite of a lower version, so only a leading run of TLS 1.3 suites is
  // removed.
  while (sk_SSL_CIPHER_num(tmp) > 0 && sk_SSL_CIPHER_value(tmp, 0)->tls_min == 0x304) {
    sk_SSL_CIPHER_delete(tmp, 0);
  }
  // Inserting at i keeps the given order: A and B put before X, Y give A, X, Y and then A, B, X,
  // Y.
  for (int i = 0; i < sk_SSL_CIPHER_num(tls13_suites); ++i) {
    if (!sk_SSL_CIPHER_insert(tmp, sk_SSL_CIPHER_value(tls13_suites, i), i)) {
      sk_SSL_CIPHER_free(tmp);
      return 0;
    }
  }
  STACK_OF(SSL_CIPHER)* sorted = ssl_sorted_cipher_copy(tmp);
  if (sorted == nullptr) {
    sk_SSL_CIPHER_free(tmp);
    return 0;
  }
  sk_SSL_CIPHER_free(*list);
  *list = tmp;
  sk_SSL_CIPHER_free(*by_id);
  *by_id = sorted;
  return 1;
}
