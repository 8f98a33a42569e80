// A key type of the tests' own whose key-encoding record reads and writes
// its key bytes through the SubjectPublicKeyInfo record, as a key family
// does. The type is a real object that no built-in record covers.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/opener_fixture.h"
#include "tolvane/crypto.h"
#include "tolvane/err.h"
#include "tolvane/evp.h"
#include "tolvane/obj_mac.h"
#include "tolvane/objects.h"
#include "tolvane/x509.h"

namespace pubkey_test {

constexpr int test_type = 811;      // "GOST R 34.10-2001", 1.2.643.2.2.19
constexpr int no_decode_type = 812;  // "GOST R 34.10-94": a record without the public slots

// Key bytes; a first byte 0xFF is what the record's decoder rejects.
struct Material {
  std::string bytes;
};

inline bool fail_encode = false;

inline int pub_decode(EVP_PKEY* pkey, X509_PUBKEY* pub) {
  const unsigned char* p;
  int len;
  X509_PUBKEY_get0_param(nullptr, &p, &len, nullptr, pub);
  if (len == 0 || p[0] == 0xFF) return 0;
  return EVP_PKEY_assign(pkey, test_type, new Material{std::string(reinterpret_cast<const char*>(p), len)});
}

inline int pub_encode(X509_PUBKEY* pub, const EVP_PKEY* pkey) {
  if (fail_encode) return 0;
  const auto* m = static_cast<const Material*>(EVP_PKEY_get0(pkey));
  auto* der = static_cast<unsigned char*>(CRYPTO_malloc(m->bytes.size(), __FILE__, __LINE__));
  std::memcpy(der, m->bytes.data(), m->bytes.size());
  return X509_PUBKEY_set0_param(pub, OBJ_nid2obj(test_type), V_ASN1_NULL, nullptr, der,
                                static_cast<int>(m->bytes.size()));
}

inline void pkey_free(EVP_PKEY* pkey) { delete static_cast<Material*>(EVP_PKEY_get0(pkey)); }

// An opener with both test types registered.
class PubkeyTest : public qz_test::OpenerTest {
 protected:
  void SetUp() override {
    OpenerTest::SetUp();
    fail_encode = false;
    EVP_PKEY_ASN1_METHOD* ameth = EVP_PKEY_asn1_new(test_type, 0, "PUBKEYTEST", "test key encoding");
    EVP_PKEY_asn1_set_public(ameth, pub_decode, pub_encode, nullptr, nullptr, nullptr, nullptr);
    EVP_PKEY_asn1_set_free(ameth, pkey_free);
    ASSERT_EQ(EVP_PKEY_asn1_add0(ameth), 1);
    EVP_PKEY_ASN1_METHOD* bare = EVP_PKEY_asn1_new(no_decode_type, 0, "BARETEST", "no public slots");
    EVP_PKEY_asn1_set_free(bare, pkey_free);
    ASSERT_EQ(EVP_PKEY_asn1_add0(bare), 1);
  }

  static EVP_PKEY* new_key(int type, const std::string& bytes) {
    EVP_PKEY* pkey = EVP_PKEY_new();
    EXPECT_EQ(EVP_PKEY_assign(pkey, type, new Material{bytes}), 1);
    return pkey;
  }
};

inline const std::string& key_bytes(const EVP_PKEY* pkey) {
  return static_cast<const Material*>(EVP_PKEY_get0(pkey))->bytes;
}

// The only error queued, as (library, function, reason).
inline void expect_only_error(int lib, int func, int reason) {
  unsigned long e = ERR_get_error();
  EXPECT_EQ(ERR_GET_LIB(e), lib);
  EXPECT_EQ(ERR_GET_FUNC(e), func);
  EXPECT_EQ(ERR_GET_REASON(e), reason);
  EXPECT_EQ(ERR_get_error(), 0u) << "more than one error queued";
}

}  // namespace pubkey_test
