// Helpers of the tests that reach RSA through the public-key layer: owned
// key objects and contexts, and key objects of either RSA type.
#pragma once

#include <algorithm>
#include <memory>
#include <string>

#include "certtool_key.h"
#include "rsa_support.h"
#include "tolvane/bio.h"
#include "tolvane/evp.h"
#include "tolvane/x509.h"

namespace rsa_test {

struct pkey_deleter {
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
using pkey_ptr = std::unique_ptr<EVP_PKEY, pkey_deleter>;

struct pctx_deleter {
  void operator()(EVP_PKEY_CTX* c) const { EVP_PKEY_CTX_free(c); }
};
using pctx_ptr = std::unique_ptr<EVP_PKEY_CTX, pctx_deleter>;

struct mctx_deleter {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
using mctx_ptr = std::unique_ptr<EVP_MD_CTX, mctx_deleter>;

struct bio_deleter {
  void operator()(BIO* b) const { BIO_free(b); }
};
using bio_ptr = std::unique_ptr<BIO, bio_deleter>;

// A key object of type 6 or 912 that takes over the key.
inline pkey_ptr pkey_of(rsa_ptr rsa, int type = EVP_PKEY_RSA) {
  pkey_ptr pkey(EVP_PKEY_new());
  EXPECT_EQ(EVP_PKEY_assign(pkey.get(), type, rsa.get()), 1);
  rsa.release();
  return pkey;
}

// The name the digest table knows a Wycheproof digest by ("SHA-256" ->
// "SHA256").
inline std::string digest_text(std::string name) {
  name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
  return name;
}

// A context of the key set up for one operation.
inline pctx_ptr context_for(EVP_PKEY* pkey, int (*init)(EVP_PKEY_CTX*)) {
  pctx_ptr ctx(EVP_PKEY_CTX_new(pkey, nullptr));
  EXPECT_NE(ctx, nullptr);
  if (ctx != nullptr) EXPECT_EQ(init(ctx.get()), 1);
  return ctx;
}

// The 2048-bit key made by certtool, as a key record.
inline rsa_ptr certtool_rsa_key() {
  qz_test::bytes der = qz_test::unhex(certtool_rsa2048_der);
  const unsigned char* p = der.data();
  return rsa_ptr(d2i_RSAPrivateKey(nullptr, &p, static_cast<long>(der.size())));
}

// A key object from PKCS#8 DER.
inline pkey_ptr pkcs8_key(const qz_test::bytes& der) {
  const unsigned char* p = der.data();
  PKCS8_PRIV_KEY_INFO* p8 = d2i_PKCS8_PRIV_KEY_INFO(nullptr, &p, static_cast<long>(der.size()));
  if (p8 == nullptr) return nullptr;
  pkey_ptr pkey(EVP_PKCS82PKEY(p8));
  PKCS8_PRIV_KEY_INFO_free(p8);
  return pkey;
}

inline std::string bio_text(BIO* b) {
  char* data = nullptr;
  long len = BIO_get_mem_data(b, &data);
  return std::string(data, static_cast<size_t>(len));
}

}  // namespace rsa_test
