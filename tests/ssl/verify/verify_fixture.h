// A context and connection with the chains of tests/crypto/x509/x509_vfy_pki.h
// at hand: certificates by name, chains leaf first, stores of roots.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "ssl/cert_local.h"
#include "tests/crypto/x509/x509_vfy_run.h"
#include "tests/ssl/connection_fixture.h"
#include "tolvane/err.h"
#include "tolvane/obj_mac.h"
#include "tolvane/pem.h"
#include "tolvane/x509_vfy.h"

namespace ssl_verify_test {

// Verification results.
inline constexpr int v_ok = 0;
inline constexpr int v_cert_has_expired = 10;
inline constexpr int v_unable_to_get_issuer_cert_locally = 20;
inline constexpr int v_invalid_purpose = 26;
inline constexpr int v_application_verification = 50;
inline constexpr int v_suite_b_invalid_algorithm = 57;
inline constexpr int v_hostname_mismatch = 62;
inline constexpr int v_ee_key_too_small = 66;

using x509_vfy_test::owned;

class VerifyTest : public ssl_test::ConnectionTest {
 protected:
  void SetUp() override {
    ConnectionTest::SetUp();
    if (x509_vfy_test::pki_dir().empty()) return;  // the test itself asks for the fixtures
    ERR_clear_error();
  }

  static owned<X509> cert(const std::string& name) { return x509_vfy_test::load(name); }

  // A chain the way a peer sends it, leaf first; the caller owns it.
  static owned<STACK_OF(X509)> chain(std::initializer_list<const char*> names) {
    owned<STACK_OF(X509)> sk(sk_X509_new_null());
    for (const char* n : names) sk_X509_push(sk.get(), cert(n).release());
    return sk;
  }

  // A store that trusts the given roots.
  static owned<X509_STORE> store(std::initializer_list<const char*> roots) {
    owned<X509_STORE> st(X509_STORE_new());
    for (const char* r : roots) EXPECT_EQ(X509_STORE_add_cert(st.get(), cert(r).get()), 1) << r;
    return st;
  }

  // The context's store trusts these roots.
  void trust(std::initializer_list<const char*> roots) {
    SSL_CTX_set_cert_store(ctx_.get(), store(roots).release());
  }

  static std::string subject_cn(X509* x) {
    char text[128] = {};
    X509_NAME_get_text_by_NID(X509_get_subject_name(x), NID_commonName, text, sizeof text);
    return text;
  }

  static std::vector<std::string> cns(const STACK_OF(X509) * sk) {
    std::vector<std::string> out;
    for (int i = 0; i < sk_X509_num(sk); ++i) out.push_back(subject_cn(sk_X509_value(sk, i)));
    return out;
  }
};

}  // namespace ssl_verify_test
