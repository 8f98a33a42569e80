// certtool's certificates and keys as PEM texts, for the tests that read
// them from files.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tests/ssl/certtool_credentials.h"
#include "tolvane/pem.h"

namespace ssl_test {

// The PEM text a writer puts into a memory BIO.
template <typename Write>
inline std::string pem_text(Write write) {
  BIO* mem = BIO_new(BIO_s_mem());
  EXPECT_EQ(write(mem), 1);
  char* text = nullptr;
  const long len = BIO_get_mem_data(mem, &text);
  std::string out(text, static_cast<std::size_t>(len));
  BIO_free(mem);
  return out;
}

inline std::string cert_pem(const char* kind, const char* what) {
  const x509_ptr x = certtool_cert(kind, what);
  EXPECT_NE(x, nullptr);
  return pem_text([&](BIO* b) { return PEM_write_bio_X509(b, x.get()); });
}

inline std::string key_pem(const char* kind) {
  const pkey_ptr k = certtool_key(kind);
  EXPECT_NE(k, nullptr);
  return pem_text([&](BIO* b) {
    return PEM_write_bio_PrivateKey(b, k.get(), nullptr, nullptr, 0, nullptr, nullptr);
  });
}

}  // namespace ssl_test
