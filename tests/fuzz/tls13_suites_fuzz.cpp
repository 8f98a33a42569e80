// Fuzz target of the TLS 1.3 suite list text (up to a NUL): a failed parse
// leaves the list as it was; a parse that succeeds holds only TLS 1.3 or
// other known suites, and putting it in front of an ordered list keeps the
// rest of that list.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ssl/ssl_cipher_local.h"
#include "support/opener_fixture.h"
#include "tolvane/crypto.h"
#include "tolvane/err.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static qz_test::opener_copy* opener = new qz_test::opener_copy();
  frame::opener_data_scope scope(opener->base());
  static const bool loaded =
      TOLVANE_init_crypto(TOLVANE_INIT_ADD_ALL_CIPHERS | TOLVANE_INIT_ADD_ALL_DIGESTS, nullptr) &&
      ssl_load_suite_algorithms();
  if (!loaded) std::abort();
  const auto* text = reinterpret_cast<const char*>(data);
  const std::string line(text, std::find(text, text + size, '\0'));

  STACK_OF(SSL_CIPHER)* suites = nullptr;
  if (!ssl_parse_tls13_suites(TLS_DEFAULT_CIPHERSUITES, &suites)) std::abort();
  STACK_OF(SSL_CIPHER)* const before = suites;
  if (!ssl_parse_tls13_suites(line.c_str(), &suites)) {
    if (suites != before || sk_SSL_CIPHER_num(suites) != 3) std::abort();
  } else {
    for (int i = 0; i < sk_SSL_CIPHER_num(suites); ++i) {
      const SSL_CIPHER* c = sk_SSL_CIPHER_value(suites, i);
      if (ssl3_suite_by_registry_name(c->standard_name) == nullptr) std::abort();
    }
    STACK_OF(SSL_CIPHER)* list = nullptr;
    STACK_OF(SSL_CIPHER)* by_id = nullptr;
    std::uint32_t cert_flags = 0;
    int sec_level = 1;
    const ssl_suite_source method{ssl3_suite_count, ssl3_suite_by_index, 0x17};
    if (ssl_create_cipher_list(method, nullptr, &list, &by_id, "AES128-SHA",
                               {&cert_flags, &sec_level}) == nullptr ||
        !ssl_update_tls13_in_cipher_list(&list, &by_id, suites)) {
      std::abort();
    }
    const int n = sk_SSL_CIPHER_num(list);
    if (n != sk_SSL_CIPHER_num(suites) + 1 ||
        std::string(sk_SSL_CIPHER_value(list, n - 1)->name) != "AES128-SHA") {
      std::abort();
    }
    sk_SSL_CIPHER_free(list);
    sk_SSL_CIPHER_free(by_id);
  }
  sk_SSL_CIPHER_free(suites);
  ERR_clear_error();
  return 0;
}
