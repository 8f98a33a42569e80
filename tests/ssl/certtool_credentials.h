// certtool's certificates and keys (tests/crypto/x509/certtool_fixtures.h)
// decoded for the TLS tests.
#pragma once

#include <string>

#include "tests/crypto/x509/certtool_fixtures.h"
#include "tests/ssl/ssl_test_support.h"

namespace ssl_test {

// what: "leaf" or "ca".
inline x509_ptr certtool_cert(const std::string& kind, const std::string& what = "leaf") {
  const x509_test::bytes der = x509_test::fixture(kind, what);
  const unsigned char* p = der.data();
  return x509_ptr(d2i_X509(nullptr, &p, static_cast<long>(der.size())));
}

// what: "leaf-key" or "ca-key".
inline pkey_ptr certtool_key(const std::string& kind, const std::string& what = "leaf-key") {
  const x509_test::bytes der = x509_test::fixture(kind, what);
  const unsigned char* p = der.data();
  return pkey_ptr(d2i_AutoPrivateKey(nullptr, &p, static_cast<long>(der.size())));
}

// A certificate of x509_test::special_leaves() and its key.
inline x509_ptr certtool_special_cert(const std::string& name) {
  const x509_test::bytes der = x509_test::special_fixture(name);
  const unsigned char* p = der.data();
  return x509_ptr(d2i_X509(nullptr, &p, static_cast<long>(der.size())));
}

inline pkey_ptr certtool_special_key(const std::string& name) {
  const x509_test::bytes der = x509_test::special_fixture(name, "key");
  const unsigned char* p = der.data();
  return pkey_ptr(d2i_AutoPrivateKey(nullptr, &p, static_cast<long>(der.size())));
}

}  // namespace ssl_test
