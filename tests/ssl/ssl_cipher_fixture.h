// Suite tests work in an opener whose TLS suite tables are loaded, with a
// stand-in for a protocol method's suite slots.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ssl/ssl_cipher_local.h"
#include "tests/support/opener_fixture.h"
#include "tolvane/crypto.h"
#include "tolvane/err.h"

namespace ssl_test {

class SuiteTest : public qz_test::OpenerTest {
 protected:
  void SetUp() override {
    OpenerTest::SetUp();
    ASSERT_EQ(TOLVANE_init_crypto(TOLVANE_INIT_ADD_ALL_CIPHERS | TOLVANE_INIT_ADD_ALL_DIGESTS,
                                  nullptr),
              1);
    ASSERT_EQ(ssl_load_suite_algorithms(), 1);
    ERR_clear_error();
  }
  void TearDown() override {
    sk_SSL_CIPHER_free(list_);
    sk_SSL_CIPHER_free(by_id_);
    sk_SSL_CIPHER_free(tls13_);
    OpenerTest::TearDown();
  }

  // The TLS 1.2 method's view (enc flags 0x17); dtls and TLS 1.0 variants.
  static ssl_suite_source tls_method(std::uint32_t enc_flags = 0x17) {
    return {ssl3_suite_count, ssl3_suite_by_index, enc_flags};
  }

  ssl_cipher_holder holder() { return {&cert_flags_, &sec_level_}; }

  // Builds the list for rule; the names in order, or {"<null>"} when the
  // build fails.
  std::vector<std::string> build(const char* rule, ssl_suite_source method = tls_method()) {
    if (tls13_ == nullptr) EXPECT_EQ(ssl_parse_tls13_suites(TLS_DEFAULT_CIPHERSUITES, &tls13_), 1);
    if (ssl_create_cipher_list(method, tls13_, &list_, &by_id_, rule, holder()) == nullptr) {
      return {"<null>"};
    }
    return names(list_);
  }

  // The list without the TLS 1.3 suites.
  std::vector<std::string> build12(const char* rule, ssl_suite_source method = tls_method()) {
    std::vector<std::string> all = build(rule, method);
    if (all.size() == 1 && all[0] == "<null>") return all;
    std::vector<std::string> out;
    for (const std::string& n : all) {
      if (n.rfind("TLS_", 0) != 0) out.push_back(n);
    }
    return out;
  }

  static std::vector<std::string> names(const STACK_OF(SSL_CIPHER) * sk) {
    std::vector<std::string> out;
    for (int i = 0; i < sk_SSL_CIPHER_num(sk); ++i) out.push_back(sk_SSL_CIPHER_value(sk, i)->name);
    return out;
  }

  std::uint32_t cert_flags_ = 0;
  int sec_level_ = 1;
  STACK_OF(SSL_CIPHER)* list_ = nullptr;
  STACK_OF(SSL_CIPHER)* by_id_ = nullptr;
  STACK_OF(SSL_CIPHER)* tls13_ = nullptr;
};

inline const SSL_CIPHER* suite_named(const char* name) {
  for (int i = 0; i < ssl3_suite_count(); ++i) {
    const SSL_CIPHER* c = ssl3_suite_by_index(static_cast<unsigned int>(i));
    if (std::string(c->name) == name) return c;
  }
  return ssl3_suite_by_registry_name(name);
}

}  // namespace ssl_test
