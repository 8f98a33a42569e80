// A key type of the tests' own whose key-encoding record reads and writes
// its key bytes through the SubjectPublicKeyInfo and PKCS#8 records, as a
// key family does, and a second type whose record has neither. The types
// are real objects that no built-in record covers.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/opener_fixture.h"
#include "tolvane/crypto.h"
#include "tolvane/err.h"
#include "tolvane/evp.h"
#include "tolvane/objects.h"
#include "tolvane/x509.h"

namespace qz_test {

constexpr int test_key_type = 811;  // "GOST R 34.10-2001", 1.2.643.2.2.19
constexpr int bare_key_type = 812;  // "GOST R 34.10-94"

// Key bytes; a first byte 0xFF is what the record's decoders reject.
struct test_key_material {
  std::string bytes;
};

// When set, the record's encoders fail.
inline bool test_key_encoders_fail = false;

namespace test_key_slots {

inline int assign(EVP_PKEY* pkey, const unsigned char* p, int len) {
  if (len == 0 || p[0] == 0xFF) return 0;
  return EVP_PKEY_assign(pkey, test_key_type,
                         new test_key_material{std::string(reinterpret_cast<const char*>(p), len)});
}

inline unsigned char* copy_of(const EVP_PKEY* pkey, int* len) {
  const std::string& b = static_cast<const test_key_material*>(EVP_PKEY_get0(pkey))->bytes;
  auto* der = static_cast<unsigned char*>(CRYPTO_malloc(b.size(), __FILE__, __LINE__));
  std::memcpy(der, b.data(), b.size());
  *len = static_cast<int>(b.size());
  return der;
}

inline int pub_decode(EVP_PKEY* pkey, X509_PUBKEY* pub) {
  const unsigned char* p;
  int len;
  X509_PUBKEY_get0_param(nullptr, &p, &len, nullptr, pub);
  return assign(pkey, p, len);
}

inline int pub_encode(X509_PUBKEY* pub, const EVP_PKEY* pkey) {
  if (test_key_encoders_fail) return 0;
  int len;
  unsigned char* der = copy_of(pkey, &len);
  return X509_PUBKEY_set0_param(pub, OBJ_nid2obj(test_key_type), V_ASN1_NULL, nullptr, der, len);
}

inline int priv_decode(EVP_PKEY* pkey, const PKCS8_PRIV_KEY_INFO* p8) {
  const unsigned char* p;
  int len;
  PKCS8_pkey_get0(nullptr, &p, &len, nullptr, p8);
  return assign(pkey, p, len);
}

inline int priv_encode(PKCS8_PRIV_KEY_INFO* p8, const EVP_PKEY* pkey) {
  if (test_key_encoders_fail) return 0;
  int len;
  unsigned char* der = copy_of(pkey, &len);
  return PKCS8_pkey_set0(p8, OBJ_nid2obj(test_key_type), 0, V_ASN1_NULL, nullptr, der, len);
}

inline void pkey_free(EVP_PKEY* pkey) { delete static_cast<test_key_material*>(EVP_PKEY_get0(pkey)); }

}  // namespace test_key_slots

// An opener with both types registered.
class TestKeyTypeTest : public OpenerTest {
 protected:
  void SetUp() override {
    OpenerTest::SetUp();
    test_key_encoders_fail = false;
    EVP_PKEY_ASN1_METHOD* ameth = EVP_PKEY_asn1_new(test_key_type, 0, "KEYTEST", "test key encoding");
    EVP_PKEY_asn1_set_public(ameth, test_key_slots::pub_decode, test_key_slots::pub_encode, nullptr, nullptr,
                             nullptr, nullptr);
    EVP_PKEY_asn1_set_private(ameth, test_key_slots::priv_decode, test_key_slots::priv_encode, nullptr);
    EVP_PKEY_asn1_set_free(ameth, test_key_slots::pkey_free);
    ASSERT_EQ(EVP_PKEY_asn1_add0(ameth), 1);
    EVP_PKEY_ASN1_METHOD* bare = EVP_PKEY_asn1_new(bare_key_type, 0, "BARETEST", "no key slots");
    EVP_PKEY_asn1_set_free(bare, test_key_slots::pkey_free);
    ASSERT_EQ(EVP_PKEY_asn1_add0(bare), 1);
  }

  static EVP_PKEY* new_key(int type, const std::string& bytes) {
    EVP_PKEY* pkey = EVP_PKEY_new();
    EXPECT_EQ(EVP_PKEY_assign(pkey, type, new test_key_material{bytes}), 1);
    return pkey;
  }

  static const std::string& key_bytes(const EVP_PKEY* pkey) {
    return static_cast<const test_key_material*>(EVP_PKEY_get0(pkey))->bytes;
  }
};

}  // namespace qz_test
