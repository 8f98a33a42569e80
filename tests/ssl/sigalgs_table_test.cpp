/*
 * Checks the signature-scheme table against IANA's registry file, then pins down the contents of
 * selected rows and what the digest and strength functions derive from them. The first test parses
 * the CSV into a map and walks every table row, which settles uniqueness, lookup by code point,
 * naming and the default list together. The later tests fetch their rows through
 * tls1_lookup_sigalg, so a broken lookup makes them fail as well. The legacy RSA row lies outside
 * that lookup and is reached through its own function.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <string>

#include "ssl/t1_sigalgs_lists.h"
#include "tests/ssl/sigalgs_fixture.h"

namespace {

using sigalgs_test::SigalgsTest;

// IANA's SignatureScheme registry: code point -> description, single values.
std::map<unsigned, std::string> iana_schemes() {
  std::map<unsigned, std::string> out;
  std::ifstream in(std::string(QZ_VECTORS_DIR) + "/iana/tls-signaturescheme.csv");
  std::string line;
  while (std::getline(in, line)) {
    unsigned code = 0;
    char desc[128] = {};
    // In "0x0403,name,..." the comma is at index 6, so a later hyphen, or none (npos), passes the
    // find. A range such as "0x0000-0x0200" has its hyphen at index 6 and is dropped. The width
    // 127 leaves room for the terminator in desc.
    if (std::sscanf(line.c_str(), "0x%4x,%127[^,]", &code, desc) == 2 && line.find('-') > 6)
      out[code] = desc;
  }
  return out;
}

TEST_F(SigalgsTest, EveryNamedSchemeHasItsRegistryCodePointAndName) {
  const auto iana = iana_schemes();
  // A CSV that can't be opened gives an empty map; stopping here keeps the iana.at calls below
  // from throwing.
  ASSERT_GT(iana.size(), 40u);
  // Rows without a name are the TLS 1.2 hash and signature pairs the
  // registry keeps for backward compatibility, or never lists (SHA-224,
  // GOST); ecdsa_sha1 is listed but takes no name in list strings.
  const std::set<unsigned> pairs_outside = {0x0303, 0x0302, 0xeeee, 0xefef, 0xeded};
  // The registry lists these codes without a scheme name, so their rows must be unnamed too.
  const std::set<unsigned> reserved = {0x0202, 0x0402, 0x0502, 0x0602};
  std::set<unsigned> seen;
  for (const SIGALG_LOOKUP& lu : tls_sigalg_rows()) {
    SCOPED_TRACE(lu.sigalg);
    EXPECT_TRUE(seen.insert(lu.sigalg).second);
    // Compares addresses: the lookup must hand out the table's own row, not an equal one.
    EXPECT_EQ(tls1_lookup_sigalg(lu.sigalg), &lu);
    if (lu.name == nullptr) {
      if (lu.sigalg == 0x0203) {
        EXPECT_EQ(iana.at(lu.sigalg), "ecdsa_sha1");
      } else if (reserved.count(lu.sigalg)) {
        EXPECT_EQ(iana.at(lu.sigalg), "Reserved for backward compatibility");
      } else {
        // An unnamed row that is in neither set fails here, so a new one has to be entered in the
        // set that fits.
        EXPECT_TRUE(pairs_outside.count(lu.sigalg));
        EXPECT_FALSE(iana.count(lu.sigalg));
      }
      continue;
    }
    // rsa_pkcs1_sha224 is the TLS 1.2 pair (SHA-224, RSA), never a
    // registered scheme.
    if (lu.sigalg == 0x0301) {
      EXPECT_STREQ(lu.name, "rsa_pkcs1_sha224");
      EXPECT_FALSE(iana.count(lu.sigalg));
      continue;
    }
    // Must be fatal, because at() throws for a missing key.
    ASSERT_TRUE(iana.count(lu.sigalg));
    EXPECT_EQ(iana.at(lu.sigalg), lu.name);
  }
  EXPECT_EQ(seen.size(), 26u);
  // The default list offers every row once.
  std::set<unsigned> offered(tls_default_sigalgs().begin(), tls_default_sigalgs().end());
  EXPECT_EQ(offered, seen);
  // Comparing sets hides repeats: 27 entries with one code twice would still equal seen. The
  // length rules that out.
  EXPECT_EQ(tls_default_sigalgs().size(), 26u);
}

TEST_F(SigalgsTest, RowsNameTheirDigestKeySlotAndCurve) {
  struct row_case {
    std::uint16_t code;
    int hash, hash_idx, sig, sig_idx, sigandhash, curve;
  };
  // NID_undef and -1 stand for "none", as for 0x0807, which has no separate digest. The RSA-PSS
  // rows 0x0804 and 0x080b share a signature type but sit in different key slots, 0 and 1.
  const row_case cases[] = {
      {0x0403, NID_sha256, 4, EVP_PKEY_EC, 3, NID_ecdsa_with_SHA256, NID_prime256v1},
      {0x0603, NID_sha512, 11, EVP_PKEY_EC, 3, NID_ecdsa_with_SHA512, NID_secp521r1},
      {0x0807, NID_undef, -1, NID_ED25519, 7, NID_undef, NID_undef},
      {0x0804, NID_sha256, 4, EVP_PKEY_RSA_PSS, 0, NID_undef, NID_undef},
      {0x080b, NID_sha512, 11, EVP_PKEY_RSA_PSS, 1, NID_undef, NID_undef},
      {0x0301, NID_sha224, 10, EVP_PKEY_RSA, 0, NID_sha224WithRSAEncryption, NID_undef},
      {0x0402, NID_sha256, 4, EVP_PKEY_DSA, 2, NID_dsa_with_SHA256, NID_undef},
      {0x0502, NID_sha384, 5, EVP_PKEY_DSA, 2, NID_undef, NID_undef},
      {0xeded, NID_GOST_R_34_11_94, 2, NID_GOST_R_34_10_2001, 4, NID_undef, NID_undef},
      {0xefef, NID_GOST_R_34_11_2012_with_512_bit_hash, 8, NID_GOST_R_34_10_2012_with_512_bit_modulus,
       6, NID_undef, NID_undef},
  };
  for (const row_case& c : cases) {
    SCOPED_TRACE(c.code);
    const SIGALG_LOOKUP* lu = tls1_lookup_sigalg(c.code);
    ASSERT_NE(lu, nullptr);
    EXPECT_EQ(lu->hash, c.hash);
    EXPECT_EQ(lu->hash_idx, c.hash_idx);
    EXPECT_EQ(lu->sig, c.sig);
    EXPECT_EQ(lu->sig_idx, c.sig_idx);
    EXPECT_EQ(lu->sigandhash, c.sigandhash);
    EXPECT_EQ(lu->curve, c.curve);
  }
  // The legacy row carries code 0, so a plain search that included it would wrongly answer here.
  EXPECT_EQ(tls1_lookup_sigalg(0), nullptr);
  EXPECT_EQ(tls1_lookup_sigalg(0x0420), nullptr);
  // The legacy RSA row is found by no code point.
  const SIGALG_LOOKUP* legacy = tls1_legacy_rsa_sigalg();
  EXPECT_EQ(legacy->sigalg, 0);
  EXPECT_EQ(legacy->hash, NID_md5_sha1);
  EXPECT_EQ(legacy->hash_idx, 9);
  EXPECT_EQ(legacy->sig_idx, 0);
}

TEST_F(SigalgsTest, DigestsAndSecurityBits) {
  const EVP_MD* md = nullptr;
  EXPECT_EQ(tls1_lookup_md(tls1_lookup_sigalg(0x0503), &md), 1);
  EXPECT_EQ(md, EVP_sha384());
  // Starts as a real digest, so that the null below proves the function wrote its output.
  md = EVP_sha1();
  EXPECT_EQ(tls1_lookup_md(tls1_lookup_sigalg(0x0808), &md), 1);
  EXPECT_EQ(md, nullptr) << "a scheme without digest hands out none";
  EXPECT_EQ(tls1_lookup_md(nullptr, &md), 0);
  EXPECT_EQ(tls1_lookup_md(tls1_lookup_sigalg(0x0201), nullptr), 1);
  // No GOST digest is loaded: the GOST rows have none.
  EXPECT_EQ(tls1_lookup_md(tls1_lookup_sigalg(0xeeee), nullptr), 0);

  // Where a digest is present the strength is half its length: SHA-256 gives 128, SHA-1 with its
  // 160 bits gives 80.
  const std::pair<std::uint16_t, int> bits[] = {
      {0x0807, 128}, {0x0808, 224}, {0x0403, 128}, {0x0503, 192}, {0x0603, 256},
      {0x0201, 80},  {0x0301, 112}, {0xeded, 0},
  };
  for (const auto& [code, expected] : bits)
    EXPECT_EQ(sigalg_security_bits(tls1_lookup_sigalg(code)), expected) << code;
  // MD5 and SHA-1 together make 16 + 20 = 36 bytes, or 288 bits, half of which is 144.
  EXPECT_EQ(sigalg_security_bits(tls1_legacy_rsa_sigalg()), 144);
  EXPECT_EQ(sigalg_security_bits(nullptr), 0);
}

}  // namespace
