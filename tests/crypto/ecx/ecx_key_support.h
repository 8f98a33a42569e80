// Key objects of the four curve types for the key-record tests: owning
// pointers, raw construction and the error queue's last reason.
#pragma once

#include <memory>
#include <optional>

#include "curve448_support.h"
#include "support/test_random.h"
#include "tolvane/err.h"
#include "tolvane/ec.h"
#include "tolvane/evp.h"
#include "tolvane/x509.h"

namespace ecx_test {

// Gives the library's C objects unique_ptr owners, so a test that leaves early through an ASSERT
// still frees them, and turns raw bytes or DER into keys. A refused key comes back as an empty
// pointer, with any reason left in the error queue. There ec_raised looks for it and empties the
// queue, so it has to be asked before anything else clears the queue.
struct pkey_free {
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
struct pkey_ctx_free {
  void operator()(EVP_PKEY_CTX* p) const { EVP_PKEY_CTX_free(p); }
};
struct md_ctx_free {
  void operator()(EVP_MD_CTX* p) const { EVP_MD_CTX_free(p); }
};
using pkey_ptr = std::unique_ptr<EVP_PKEY, pkey_free>;
using pkey_ctx_ptr = std::unique_ptr<EVP_PKEY_CTX, pkey_ctx_free>;
using md_ctx_ptr = std::unique_ptr<EVP_MD_CTX, md_ctx_free>;

inline pkey_ptr raw_private(int type, const qz_test::bytes& key) {
  return pkey_ptr(EVP_PKEY_new_raw_private_key(type, nullptr, key.data(), key.size()));
}

inline pkey_ptr raw_public(int type, const qz_test::bytes& key) {
  return pkey_ptr(EVP_PKEY_new_raw_public_key(type, nullptr, key.data(), key.size()));
}

// Asks for the length with a null buffer first, then fetches into a buffer of exactly that size.
inline qz_test::bytes raw_public_of(const EVP_PKEY* pkey) {
  size_t len = 0;
  EXPECT_EQ(EVP_PKEY_get_raw_public_key(pkey, nullptr, &len), 1);
  qz_test::bytes out(len);
  EXPECT_EQ(EVP_PKEY_get_raw_public_key(pkey, out.data(), &len), 1);
  return out;
}

inline qz_test::bytes raw_private_of(const EVP_PKEY* pkey) {
  size_t len = 0;
  EXPECT_EQ(EVP_PKEY_get_raw_private_key(pkey, nullptr, &len), 1);
  qz_test::bytes out(len);
  EXPECT_EQ(EVP_PKEY_get_raw_private_key(pkey, out.data(), &len), 1);
  return out;
}

inline pkey_ptr private_from_der(const qz_test::bytes& der) {
  const unsigned char* p = der.data();
  // The decoder advances the pointer it is given, hence the local p.
  PKCS8_PRIV_KEY_INFO* p8 = d2i_PKCS8_PRIV_KEY_INFO(nullptr, &p, static_cast<long>(der.size()));
  if (p8 == nullptr) return nullptr;
  pkey_ptr key(EVP_PKCS82PKEY(p8));
  // The conversion leaves p8 with the caller, so it is freed here even when no key came out.
  PKCS8_PRIV_KEY_INFO_free(p8);
  return key;
}

inline pkey_ptr public_from_der(const qz_test::bytes& der) {
  const unsigned char* p = der.data();
  return pkey_ptr(d2i_PUBKEY(nullptr, &p, static_cast<long>(der.size())));
}

// Whether the queue held an elliptic-curve entry with this reason; the
// queue is emptied.
inline bool ec_raised(int reason) {
  bool seen = false;
  // No early exit on a match: stopping there would leave entries that a later check could mistake
  // for its own.
  for (unsigned long e; (e = ERR_get_error()) != 0;) {
    seen |= ERR_GET_LIB(e) == ERR_LIB_EC && ERR_GET_REASON(e) == reason;
  }
  return seen;
}

class EcxKeyTest : public qz_test::OpenerTest {
 protected:
  void SetUp() override {
    qz_test::OpenerTest::SetUp();
    qz_test::use_test_random();
  }
};

}  // namespace ecx_test
