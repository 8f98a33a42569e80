/*
 * Checks the table that maps cipher and digest names to their records: bulk registration, single
 * additions, aliases, walks and clean-up. The table belongs to no object that a test could create
 * anew, so the tests count on the fixture for a fresh one. OBJ_NAME_get sees what has been
 * registered so far, so tests that rely on it call TOLVANE_init_crypto or add a record first,
 * whereas EVP_get_digestbyname, EVP_get_cipherbyname and the EVP walks bring in the built-in
 * records themselves.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "crypto/evp/evp_local.h"
#include "crypto/init_steps.h"
#include "support/opener_fixture.h"
#include "tolvane/crypto.h"
#include "tolvane/evp.h"
#include "tolvane/objects.h"

namespace {

using NameRegistrationTest = qz_test::OpenerTest;

constexpr int md = OBJ_NAME_TYPE_MD_METH;
constexpr int cipher = OBJ_NAME_TYPE_CIPHER_METH;

// The table stores the record's address as its data, so a void pointer compares directly with what
// EVP_aes_128_cbc() returns. Without the OBJ_NAME_ALIAS bit the lookup follows aliases to the
// record.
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
  for (const char* name : {"DES-CBC", "des", "DES"}) {
    EXPECT_EQ(cipher_named(name), EVP_des_cbc()) << name;
  }
  // With the alias bit the lookup stops at the alias and returns the name it points to, not a
  // record.
  EXPECT_STREQ(OBJ_NAME_get("des", cipher | OBJ_NAME_ALIAS), "DES-CBC");
  for (const char* name : {"DES-EDE3-ECB", "des-ede3", "id-smime-alg-CMS3DESwrap", "des3-wrap"})
    EXPECT_NE(cipher_named(name), nullptr) << name;
  EXPECT_EQ(cipher_named("des-ede3-ecb"), EVP_des_ede3_ecb());
  EXPECT_EQ(cipher_named("rc2-40"), EVP_rc2_40_cbc());
  EXPECT_EQ(cipher_named("blowfish"), EVP_bf_cbc());
  EXPECT_EQ(cipher_named("ARIA-256-GCM"), EVP_aria_256_gcm());
  EXPECT_EQ(cipher_named("camellia-192-ctr"), EVP_camellia_192_ctr());
  EXPECT_EQ(cipher_named("SM4"), EVP_sm4_cbc());
  // The stitched ciphers have no record and no name.
  EXPECT_EQ(EVP_aes_128_cbc_hmac_sha1(), nullptr);
  EXPECT_EQ(EVP_aes_256_cbc_hmac_sha1(), nullptr);
  EXPECT_EQ(EVP_aes_128_cbc_hmac_sha256(), nullptr);
  EXPECT_EQ(EVP_aes_256_cbc_hmac_sha256(), nullptr);
  for (const char* name : {"AES-128-CBC-HMAC-SHA1", "aes-128-cbc-hmac-sha1",
                           "AES-256-CBC-HMAC-SHA256", "aes-256-cbc-hmac-sha256"}) {
    // With the alias bit both a record and an alias would be found, so null rules out the two at
    // once.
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

// Every registered digest under the short and long names of its identifier
// and of its signature algorithm, in any case, and the fixed aliases.
TEST_F(NameRegistrationTest, EveryDigestByEveryNameAndAlias) {
  const EVP_MD* registered[] = {
      EVP_md4(),       EVP_md5(),        EVP_md5_sha1(),   EVP_sha1(),       EVP_mdc2(),
      EVP_ripemd160(), EVP_sha224(),     EVP_sha256(),     EVP_sha384(),     EVP_sha512(),
      EVP_sha512_224(), EVP_sha512_256(), EVP_whirlpool(), EVP_sm3(),        EVP_blake2b512(),
      EVP_blake2s256(), EVP_sha3_224(),   EVP_sha3_256(),   EVP_sha3_384(),   EVP_sha3_512(),
      EVP_shake128(),  EVP_shake256()};
  for (const EVP_MD* md : registered) {
    std::vector<const char*> names = {OBJ_nid2sn(EVP_MD_type(md)), OBJ_nid2ln(EVP_MD_type(md))};
    const int sig = EVP_MD_pkey_type(md);
    // 0 means no signature algorithm and an equal value means the digest stands for itself;
    // neither case has further names to look up.
    if (sig != 0 && sig != EVP_MD_type(md)) {
      names.push_back(OBJ_nid2sn(sig));
      names.push_back(OBJ_nid2ln(sig));
    }
    for (const char* name : names) {
      ASSERT_NE(name, nullptr) << EVP_MD_type(md);
      EXPECT_EQ(EVP_get_digestbyname(name), md) << name;
      std::string upper(name);
      for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      EXPECT_EQ(EVP_get_digestbyname(upper.c_str()), md) << upper;
    }
  }
  const struct {
    const char* name;
    const EVP_MD* md;
  } fixed[] = {{"SHA256", EVP_sha256()},      {"sha256WithRSAEncryption", EVP_sha256()},
               {"sHa256", EVP_sha256()},      {"ssl3-md5", EVP_md5()},
               {"ssl3-sha1", EVP_sha1()},     {"RSA-SHA1-2", EVP_sha1()},
               {"ripemd", EVP_ripemd160()},   {"rmd160", EVP_ripemd160()},
               {"SHA3-256", EVP_sha3_256()},  {"SHAKE128", EVP_shake128()},
               {"BLAKE2b512", EVP_blake2b512()}, {"SM3", EVP_sm3()},
               {"sha-256", nullptr},          {"MD2", nullptr},
               {"AES-128-CBC", nullptr},      {nullptr, nullptr}};
  for (const auto& f : fixed) {
    // The last entry has no name, and a null char pointer must not be streamed, hence the
    // substitute text.
    EXPECT_EQ(EVP_get_digestbyname(f.name), f.md) << (f.name ? f.name : "(none)");
  }
  EXPECT_EQ(EVP_get_cipherbyname("SHA256"), nullptr);
  EXPECT_EQ(EVP_get_cipherbyname("aes128"), EVP_aes_128_cbc());
  EXPECT_EQ(EVP_get_cipherbyname(nullptr), nullptr);
}

// MD2 and the null digest are not registered; an application may add MD2.
TEST_F(NameRegistrationTest, AddingADigestMakesItsNamesResolve) {
  // This lookup also loads the built-in digests, so MD2 is shown to be absent from them and not
  // just from an empty table.
  EXPECT_EQ(EVP_get_digestbyname("MD2"), nullptr);
  ASSERT_EQ(EVP_add_digest(EVP_md2()), 1);
  for (const char* name : {"MD2", "md2", "RSA-MD2", "md2WithRSAEncryption"}) {
    EXPECT_EQ(EVP_get_digestbyname(name), EVP_md2()) << name;
  }
  // No alias for a digest without signature algorithm.
  ASSERT_EQ(EVP_add_digest(EVP_shake128()), 1);
  // The alias bit would return a target name if shake128 were an alias; getting the record's
  // address back shows a record.
  EXPECT_EQ(OBJ_NAME_get("shake128", md | OBJ_NAME_ALIAS), reinterpret_cast<const char*>(EVP_shake128()));
}

// names and alias_targets grow together, so one index serves both.
struct walked {
  std::vector<std::string> names;
  std::vector<std::string> alias_targets;  // "" for a record
  int records = 0;
};

// One template fits the callbacks of the digest and the cipher walks. arg is the walked to fill,
// and exactly one of record and to must be non-null: a record has no target and an alias has no
// record.
template <class Record>
void collect_walk(const Record* record, const char* from, const char* to, void* arg) {
  auto* w = static_cast<walked*>(arg);
  w->names.push_back(from);
  w->alias_targets.push_back(to != nullptr ? to : "");
  if (record != nullptr) ++w->records;
  EXPECT_EQ(record == nullptr, to != nullptr) << from;
}

TEST_F(NameRegistrationTest, WalksVisitRecordsAndAliases) {
  walked sorted;
  EVP_MD_do_all_sorted(collect_walk<EVP_MD>, &sorted);
  ASSERT_FALSE(sorted.names.empty());
  EXPECT_TRUE(std::is_sorted(sorted.names.begin(), sorted.names.end()));
  // Upper case sorts before lower case. Names compare without case, so the
  // long name "sha256" replaced the short name "SHA256".
  auto at = [&](const char* n) {
    return std::find(sorted.names.begin(), sorted.names.end(), n) - sorted.names.begin();
  };
  EXPECT_LT(at("RSA-SHA256"), at("sha256"));
  // The comparison above would also hold if sha256 were absent, as its index would then be the
  // size of the list; this line rules that out.
  EXPECT_LT(at("sha256"), static_cast<std::ptrdiff_t>(sorted.names.size()));
  EXPECT_EQ(at("SHA256"), static_cast<std::ptrdiff_t>(sorted.names.size()));
  const auto alias = static_cast<std::size_t>(at("RSA-SHA256"));
  ASSERT_LT(alias, sorted.names.size());
  // The target keeps the spelling SHA256 although the table now holds sha256; it still resolves
  // because case is ignored.
  EXPECT_EQ(sorted.alias_targets[alias], "SHA256");

  walked plain;
  EVP_MD_do_all(collect_walk<EVP_MD>, &plain);
  // The plain walk is not tied to an order, so just the counts are compared with the sorted one.
  EXPECT_EQ(plain.names.size(), sorted.names.size());
  EXPECT_EQ(plain.records, sorted.records);

  walked ciphers;
  EVP_CIPHER_do_all_sorted(collect_walk<EVP_CIPHER>, &ciphers);
  EXPECT_GT(ciphers.records, 0);
  walked ciphers_plain;
  EVP_CIPHER_do_all(collect_walk<EVP_CIPHER>, &ciphers_plain);
  EXPECT_EQ(ciphers_plain.names.size(), ciphers.names.size());
  EXPECT_EQ(ciphers_plain.records, ciphers.records);
}

TEST_F(NameRegistrationTest, RecordsWithoutNamesAreRefused) {
  EXPECT_EQ(EVP_add_cipher(nullptr), 0);
  EXPECT_EQ(EVP_add_digest(nullptr), 0);
  // No name belongs to the number 5000, so there is nothing to register the record under.
  const EVP_CIPHER unnamed_cipher{5000};
  EXPECT_EQ(EVP_add_cipher(&unnamed_cipher), 0);
  const EVP_MD unnamed_digest{5000, 0};
  EXPECT_EQ(EVP_add_digest(&unnamed_digest), 0);
  // A signature algorithm equal to the digest adds no alias.
  const EVP_MD self_signed{672, 672, 32};
  EXPECT_EQ(EVP_add_digest(&self_signed), 1);
  // EVP_get_digestbyname would bring in the built-in digests and with them the RSA-SHA256 alias,
  // so the raw lookup is used.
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
  // A new index gives a name type outside the built-in ones, to show that the clean-up is not
  // limited to ciphers and digests.
  int own_type = OBJ_NAME_new_index(nullptr, nullptr, nullptr);
  ASSERT_EQ(OBJ_NAME_add("mine", own_type, "data"), 1);
  ASSERT_EQ(OBJ_add_sigid(2000, 672, 6), 1);

  evp_cleanup_int();
  for (int type : {md, cipher, own_type}) {
    std::vector<std::string> left;
    OBJ_NAME_do_all(type, collect, &left);
    EXPECT_TRUE(left.empty()) << type;
  }
  // The raw lookup does not load anything, so the names stay gone.
  EXPECT_EQ(digest_named("SHA256"), nullptr);
  EXPECT_EQ(OBJ_find_sigid_algs(2000, nullptr, nullptr), 0);
}

}  // namespace
