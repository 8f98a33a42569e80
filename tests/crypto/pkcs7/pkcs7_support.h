// What the PKCS#7 tests share: DER in and out, and the certificates and
// keys that certtool made for the X.509 tests (crypto/x509/certtool_fixtures.h).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "crypto/x509/certtool_fixtures.h"
#include "support/missing_peer.h"
#include "support/python_peer.h"
#include "tolvane/asn1.h"
#include "tolvane/crypto.h"
#include "tolvane/evp.h"
#include "tolvane/pkcs7.h"
#include "tolvane/x509.h"

namespace pkcs7_test {

using bytes = std::vector<unsigned char>;

struct pkcs7_free {
  void operator()(PKCS7* p) const { PKCS7_free(p); }
};
using pkcs7_ptr = std::unique_ptr<PKCS7, pkcs7_free>;
struct x509_free {
  void operator()(X509* x) const { X509_free(x); }
};
using x509_ptr = std::unique_ptr<X509, x509_free>;
struct pkey_free {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
using pkey_ptr = std::unique_ptr<EVP_PKEY, pkey_free>;

inline PKCS7* decode(const bytes& der) {
  const unsigned char* p = der.data();
  return d2i_PKCS7(nullptr, &p, static_cast<long>(der.size()));
}

inline bytes encode(PKCS7* p7) {
  unsigned char* out = nullptr;
  const int len = i2d_PKCS7(p7, &out);
  if (len <= 0) return {};
  bytes b(out, out + len);
  CRYPTO_free(out, __FILE__, __LINE__);
  return b;
}

// kind: "rsa", "rsa-pss", "ecdsa", "ed25519", "dsa"; role "ca" or "leaf".
inline x509_ptr certificate(const std::string& kind, const std::string& role) {
  const bytes der = x509_test::fixture(kind, role);
  const unsigned char* p = der.data();
  return x509_ptr(d2i_X509(nullptr, &p, static_cast<long>(der.size())));
}

inline pkey_ptr private_key(const std::string& kind, const std::string& role) {
  const bytes der = x509_test::fixture(kind, role + "-key");
  const unsigned char* p = der.data();
  return pkey_ptr(d2i_AutoPrivateKey(nullptr, &p, static_cast<long>(der.size())));
}

// Ends the test without certtool's certificates (skipped, or failed under CI).
#define PKCS7_REQUIRE_FIXTURES() QZ_REQUIRE_PEER(!x509_test::fixture_dir().empty(), "certtool")

// The output of a python3 program with asn1crypto (its first line the
// prelude); empty when it fails.
inline std::string python_output(const std::string& program, const std::string& dir) {
  const std::string script = dir + "/check.py";
  x509_test::write_text(script, std::string(qz_test::python_prelude) + program);
  const std::string out = dir + "/check.out";
  if (std::system(("/usr/bin/python3 " + script + " > " + out + " 2>&1").c_str()) != 0) return {};
  std::ifstream in(out);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace pkcs7_test
