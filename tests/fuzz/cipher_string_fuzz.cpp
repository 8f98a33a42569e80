// Fuzz target of the cipher-string engine. The first byte picks the method
// (TLS 1.2, DTLS 1.2 or TLS 1.0 flags) and the holder's Suite B bits; the
// rest up to a NUL is the rule string. A build that fails leaves both lists
// as they were; one that succeeds starts with the TLS 1.3 suites, holds no
// suite twice, and its by-id copy holds the same suites in id order.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

#include "ssl/ssl_cipher_local.h"
#include "support/opener_fixture.h"
#include "tolvane/crypto.h"
#include "tolvane/err.h"

namespace {

STACK_OF(SSL_CIPHER) * tls13_list() {
  static STACK_OF(SSL_CIPHER)* list = nullptr;
  if (list == nullptr && !ssl_parse_tls13_suites(TLS_DEFAULT_CIPHERSUITES, &list)) std::abort();
  return list;
}

void check(const std::uint8_t* data, std::size_t size) {
  constexpr std::uint32_t enc_flags[] = {0x17, 0x1f, 0x0};
  const std::uint8_t pick = size > 0 ? data[0] : 0;
  const ssl_suite_source method{ssl3_suite_count, ssl3_suite_by_index, enc_flags[pick % 3]};
  std::uint32_t cert_flags = (pick & 0x30u) << 12;
  int sec_level = 1;
  const ssl_cipher_holder holder{&cert_flags, &sec_level};
  const auto* text = reinterpret_cast<const char*>(data) + (size > 0 ? 1 : 0);
  const std::string rule(text, std::find(text, reinterpret_cast<const char*>(data) + size, '\0'));

  STACK_OF(SSL_CIPHER)* list = nullptr;
  STACK_OF(SSL_CIPHER)* by_id = nullptr;
  if (ssl_create_cipher_list(method, tls13_list(), &list, &by_id, "DEFAULT", holder) == nullptr) {
    if ((cert_flags & 0x30000) == 0 || enc_flags[pick % 3] != 0) std::abort();
    return;
  }
  STACK_OF(SSL_CIPHER)* const old_list = list;
  STACK_OF(SSL_CIPHER)* const old_by_id = by_id;
  const int old_count = sk_SSL_CIPHER_num(list);
  STACK_OF(SSL_CIPHER)* made =
      ssl_create_cipher_list(method, tls13_list(), &list, &by_id, rule.c_str(), holder);
  if (sec_level < 0 || sec_level > 5) std::abort();
  if (made == nullptr) {
    if (list != old_list || by_id != old_by_id || sk_SSL_CIPHER_num(list) != old_count) {
      std::abort();
    }
  } else {
    if (made != list) std::abort();
    const int n = sk_SSL_CIPHER_num(list);
    if (n != sk_SSL_CIPHER_num(by_id) || n < sk_SSL_CIPHER_num(tls13_list())) std::abort();
    std::set<const SSL_CIPHER*> seen;
    for (int i = 0; i < n; ++i) {
      const SSL_CIPHER* c = sk_SSL_CIPHER_value(list, i);
      if (i < sk_SSL_CIPHER_num(tls13_list()) && c != sk_SSL_CIPHER_value(tls13_list(), i)) {
        std::abort();
      }
      if (!seen.insert(c).second || c->valid != 1) std::abort();
      if (i > 0 && sk_SSL_CIPHER_value(by_id, i - 1)->id >= sk_SSL_CIPHER_value(by_id, i)->id) {
        std::abort();
      }
    }
    for (int i = 0; i < n; ++i) {
      if (!seen.count(sk_SSL_CIPHER_value(by_id, i))) std::abort();
    }
  }
  sk_SSL_CIPHER_free(list);
  sk_SSL_CIPHER_free(by_id);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static qz_test::opener_copy* opener = new qz_test::opener_copy();
  frame::opener_data_scope scope(opener->base());
  static const bool loaded =
      TOLVANE_init_crypto(TOLVANE_INIT_ADD_ALL_CIPHERS | TOLVANE_INIT_ADD_ALL_DIGESTS, nullptr) &&
      ssl_load_suite_algorithms();
  if (!loaded) std::abort();
  check(data, size);
  ERR_clear_error();
  return 0;
}
