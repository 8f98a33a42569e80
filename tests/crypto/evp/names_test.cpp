#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crypto/evp/evp_local.h"
#include "crypto/init_steps.h"
#include "support/opener_fixture.h"
#include "tolvane/crypto.h"
#include "tolvane/evp.h"
#include "tolvane/objects.h"

// Two cipher records standing in for the cipher families: the registration
// finds these accessors and skips every cipher accessor not linked in.
extern "C" {
const EVP_CIPHER* EVP_aes_128_cbc(void) {
  static const EVP_CIPHER record{419};
  return &record;
}
const EVP_CIPHER* EVP_aes_128_gcm(void) {
  static const EVP_CIPHER record{895};
  return &record;
}
}

namespace {

using NameRegistrationTest = qz_test::OpenerTest;

constexpr int md = OBJ_NAME_TYPE_MD_METH;
constexpr int cipher = OBJ_NAME_TYPE_CIPHER_METH;

const void* cipher_named(const char* name) { return OBJ_NAME_get(name, cipher); }
const void* digest_named(const char* name) { return OBJ_NAME_get(name, md); }

TEST_F(NameRegistrationTest, CiphersByEveryName) {
  ASSERT_EQ(TOLVANE_init_crypto(TOLVANE_INIT_ADD_ALL_CIPHERS, nullptr), 1);
  for (const char* name : {"AES-128-CBC", "aes-128-cbc", "aes128", "AES128", "Aes128"}) {
    EXPECT_EQ(cipher_named(name), EVP_aes_128_cbc()) << name;
  }
  for (const char* name : {"id-aes128-GCM", "aes-128-gcm", "ID-AES128-gcm"}) {
    EXPECT_EQ(cipher_named(name), EVP_aes_128_gcm()) << name;
  }
  // Records that are not linked in leave their names out; their aliases
  // are registered but lead nowhere.
  EXPECT_EQ(cipher_named("DES-CBC"), nullptr);
  EXPECT_STREQ(OBJ_NAME_get("des", cipher | OBJ_NAME_ALIAS), "DES-CBC");
  EXPECT_EQ(cipher_named("des"), nullptr);
  // The stitched ciphers have no record and no name.
  EXPECT_EQ(EVP_aes_128_cbc_hmac_sha1(), nullptr);
  EXPECT_EQ(EVP_aes_256_cbc_hmac_sha1(), nullptr);
  EXPECT_EQ(EVP_aes_128_cbc_hmac_sha256(), nullptr);
  EXPECT_EQ(EVP_aes_256_cbc_hmac_sha256(), nullptr);
  for (const char* name : {"AES-128-CBC-HMAC-SHA1", "aes-128-cbc-hmac-sha1",
                           "AES-256-CBC-HMAC-SHA256", "aes-256-cbc-hmac-sha256"}) {
    EXPECT_EQ(OBJ_NAME_get(name, cipher | OBJ_NAME_ALIAS), nullptr) << name;
  }
  // Ciphers only: no digest names yet.
  EXPECT_EQ(digest_named("SHA256"), nullptr);
}

TEST_F(NameRegistrationTest, DigestsAndTheirSignatureAliases) {
  ASSERT_EQ(TOLVANE_init_crypto(TOLVANE_INIT_ADD_ALL_DIGESTS, nullptr), 1);
  for (const char* name : {"SHA256", "sha256", "RSA-SHA256", "sha256WithRSAEncryption",
                           "rsa-sha256"}) {
    EXPECT_EQ(digest_named(name), EVP_sha256()) << name;
  }
  for (const char* name : {"SHA1", "sha1", "RSA-SHA1", "sha1WithRSAEncryption", "ssl3-sha1",
                           "RSA-SHA1-2"}) {
    EXPECT_EQ(digest_named(name), EVP_sha1()) << name;
  }
  // Two steps: RSA-SHA1-2 -> RSA-SHA1 -> SHA1.
  EXPECT_STREQ(OBJ_NAME_get("RSA-SHA1-2", md | OBJ_NAME_ALIAS), "RSA-SHA1");
  EXPECT_STREQ(OBJ_NAME_get("RSA-SHA1", md | OBJ_NAME_ALIAS), "SHA1");
  // A digest whose signature algorithm is itself has only its own names.
  EXPECT_EQ(digest_named("MD5-SHA1"), EVP_md5_sha1());
  EXPECT_EQ(digest_named("md5-sha1"), EVP_md5_sha1());
  EXPECT_EQ(cipher_named("AES-128-CBC"), nullptr);
}

TEST_F(NameRegistrationTest, RecordsWithoutNamesAreRefused) {
  EXPECT_EQ(EVP_add_cipher(nullptr), 0);
  EXPECT_EQ(EVP_add_digest(nullptr), 0);
  const EVP_CIPHER unnamed_cipher{5000};
  EXPECT_EQ(EVP_add_cipher(&unnamed_cipher), 0);
  const EVP_MD unnamed_digest{5000, 0};
  EXPECT_EQ(EVP_add_digest(&unnamed_digest), 0);
  // A signature algorithm equal to the digest adds no alias.
  const EVP_MD self_signed{672, 672, 32};
  EXPECT_EQ(EVP_add_digest(&self_signed), 1);
  EXPECT_EQ(digest_named("sha256"), &self_signed);
  EXPECT_EQ(digest_named("RSA-SHA256"), nullptr);
}

void collect(const OBJ_NAME* name, void* arg) {
  static_cast<std::vector<std::string>*>(arg)->push_back(name->name);
}

TEST_F(NameRegistrationTest, CleanUpRemovesEveryNameAndAddedSignature) {
  ASSERT_EQ(TOLVANE_init_crypto(TOLVANE_INIT_ADD_ALL_CIPHERS | TOLVANE_INIT_ADD_ALL_DIGESTS,
                                nullptr),
            1);
  int own_type = OBJ_NAME_new_index(nullptr, nullptr, nullptr);
  ASSERT_EQ(OBJ_NAME_add("mine", own_type, "data"), 1);
  ASSERT_EQ(OBJ_add_sigid(2000, 672, 6), 1);

  evp_cleanup_int();
  for (int type : {md, cipher, own_type}) {
    std::vector<std::string> left;
    OBJ_NAME_do_all(type, collect, &left);
    EXPECT_TRUE(left.empty()) << type;
  }
  EXPECT_EQ(digest_named("SHA256"), nullptr);
  EXPECT_EQ(OBJ_find_sigid_algs(2000, nullptr, nullptr), 0);
}

}  // namespace
