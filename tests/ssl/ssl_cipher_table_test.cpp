/*
 * Checks the suite table behind the lookups and accessors: code points and names against a copy of
 * IANA's registry, some rows in full, rules that hold for each indexed row, and the texts made
 * from a row. The registry file is read into a map keyed by the two-byte wire value, and the table
 * is walked by index and compared with it. Lookups by wire value, id, index and name are expected
 * to lead to the same record, so several checks compare pointers and not contents. The last tests
 * use a hand-made record and plain version numbers to reach the fallback answers.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <string>

#include "tests/ssl/ssl_cipher_fixture.h"
#include "tolvane/objects.h"

namespace {

using ssl_test::suite_named;
using ssl_test::SuiteTest;

// IANA's cipher-suite registry: code point -> description, single values only.
std::map<unsigned, std::string> iana_suites() {
  std::map<unsigned, std::string> out;
  std::ifstream in(std::string(QZ_VECTORS_DIR) + "/iana/tls-parameters-4.csv");
  std::string line;
  // If the file can't be opened, the loop doesn't run and the map stays empty; the caller's size
  // check reports that.
  while (std::getline(in, line)) {
    unsigned hi = 0;
    unsigned lo = 0;
    // One byte more than the 127 characters that sscanf may store, for the terminating zero.
    char desc[128] = {};
    // In a line that starts "0x13,0x01", the description begins at offset 12, so find(',', 12) is
    // the comma that ends it. A hyphen before that comma marks a range or a description that is no
    // suite name, and the line is skipped; hyphens in later columns do no harm. With no hyphen at
    // all, find gives npos, which is larger than any position.
    if (std::sscanf(line.c_str(), "\"0x%2x,0x%2x\",%127[^,]", &hi, &lo, desc) == 3 &&
        line.find('-') > line.find(',', 12)) {
      // High byte first, as on the wire: 0x13 and 0x01 become 0x1301.
      out[hi << 8 | lo] = desc;
    }
  }
  return out;
}

TEST_F(SuiteTest, EverySuiteHasItsRegistryCodePointAndName) {
  const auto iana = iana_suites();
  // Stops here when the registry file is missing or its format no longer matches, instead of
  // failing on suite after suite.
  ASSERT_GT(iana.size(), 300u);
  std::set<unsigned> seen;
  // Above any id in the table, so the first comparison passes.
  std::uint32_t previous = 0xFFFFFFFF;
  for (int i = 0; i < ssl3_suite_count(); ++i) {
    const SSL_CIPHER* c = ssl3_suite_by_index(static_cast<unsigned>(i));
    ASSERT_NE(c, nullptr);
    EXPECT_LT(c->id, previous) << "index order is descending id";
    previous = c->id;
    const unsigned wire = SSL_CIPHER_get_protocol_id(c);
    // An id is 0x03000000 plus the wire value: 0x0300002F is sent as 0x002F.
    EXPECT_EQ(c->id >> 24, 3u);
    // insert reports false for a value already in the set, so two suites with one code point fail
    // here.
    EXPECT_TRUE(seen.insert(wire).second);
    // Has to come before the checks below, which use standard_name as a string.
    if (c->standard_name == nullptr) {
      EXPECT_GE(wire, 0xFF00u) << c->name << ": only private-range suites lack a registry name";
      continue;
    }
    // The two GOST 2001 suites use code points the registry never assigned.
    if (c->kx_mask == 0x10) {
      EXPECT_FALSE(iana.count(wire)) << c->name;
      continue;
    }
    // Must be an ASSERT, as iana.at would throw for a missing key.
    ASSERT_TRUE(iana.count(wire)) << c->name;
    EXPECT_EQ(iana.at(wire), c->standard_name) << c->name;
    // The way back from the registry name has to end at the same record, not at an equal one.
    EXPECT_EQ(ssl3_suite_by_registry_name(c->standard_name), c);
    EXPECT_STREQ(TOLVANE_cipher_name(c->standard_name), c->name);
  }
  EXPECT_EQ(seen.size(), 164u);
  // The index walk doesn't reach these: five TLS 1.3 suites and two signalling values, found by
  // wire value only. Their own name and their registry name are the same text.
  for (unsigned wire : {0x1301u, 0x1302u, 0x1303u, 0x1304u, 0x1305u, 0x00FFu, 0x5600u}) {
    const unsigned char b[2] = {static_cast<unsigned char>(wire >> 8),
                                static_cast<unsigned char>(wire)};
    const SSL_CIPHER* c = ssl3_suite_by_wire(b);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(iana.at(wire), c->standard_name);
    EXPECT_STREQ(c->name, c->standard_name);
  }
}

TEST_F(SuiteTest, LookupsByWireIndexAndName) {
  const unsigned char reneg[2] = {0x00, 0xFF};
  const unsigned char fallback[2] = {0x56, 0x00};
  const unsigned char aes128gcm13[2] = {0x13, 0x01};
  const unsigned char unassigned[2] = {0x00, 0x05};
  EXPECT_STREQ(ssl3_suite_by_wire(reneg)->name, "TLS_EMPTY_RENEGOTIATION_INFO_SCSV");
  // Signalling values are found like suites but carry valid 0, so a caller has to look at that
  // field before taking the result for a usable suite.
  EXPECT_EQ(ssl3_suite_by_wire(reneg)->valid, 0u);
  EXPECT_STREQ(ssl3_suite_by_wire(fallback)->name, "TLS_FALLBACK_SCSV");
  EXPECT_STREQ(ssl3_suite_by_wire(aes128gcm13)->name, "TLS_AES_128_GCM_SHA256");
  EXPECT_EQ(ssl3_suite_by_wire(unassigned), nullptr);
  EXPECT_STREQ(ssl3_suite_by_index(0)->name, "GOST2012-NULL-GOST12");
  EXPECT_STREQ(ssl3_suite_by_index(163)->name, "NULL-MD5");
  // 163 is the last row, so 164 is the first index outside the table; the largest unsigned value
  // must be refused as well.
  EXPECT_EQ(ssl3_suite_by_index(164), nullptr);
  EXPECT_EQ(ssl3_suite_by_index(0xFFFFFFFFu), nullptr);
  EXPECT_EQ(ssl3_suite_by_id(0x0300C02F), suite_named("ECDHE-RSA-AES128-GCM-SHA256"));
  // The low bytes are those of AES128-SHA, but the whole id is compared, so the leading 0x02 makes
  // it unknown.
  EXPECT_EQ(ssl3_suite_by_id(0x0200002F), nullptr);
  // For this suite the registry writes PSK_DHE. The more regular DHE_PSK form must not be found,
  // nor a name in lower case.
  EXPECT_EQ(ssl3_suite_by_registry_name("TLS_PSK_DHE_WITH_AES_128_CCM_8")->id, 0x0300C0AAu);
  EXPECT_EQ(ssl3_suite_by_registry_name("TLS_DHE_PSK_WITH_AES_128_CCM_8"), nullptr);
  EXPECT_EQ(ssl3_suite_by_registry_name("tls_aes_128_gcm_sha256"), nullptr);
  // Maps a registry name to the library's own. This suite has no registry name, and giving its own
  // name doesn't help.
  EXPECT_STREQ(TOLVANE_cipher_name("GOST2012-NULL-GOST12"), "(NONE)");
  EXPECT_STREQ(TOLVANE_cipher_name(nullptr), "(NONE)");
}

TEST_F(SuiteTest, TellingRowsInFull) {
  struct row {
    const char* name;
    std::uint32_t kx, auth, enc, mac;
    int tls_min, tls_max, dtls_min, dtls_max;
    std::uint32_t strength, digest;
    int bits;
  };
  // DTLS numbers fall as versions rise: 0xFEFD is newer than 0xFEFF, so a plain less-than is wrong
  // for them. A pair of zeros means that the suite doesn't run over DTLS. IDEA-CBC-SHA ends at
  // 0x302, one version before the others. AES128-SHA256 has the digest value of AES128-SHA,
  // 0x0909, while ECDHE-RSA-AES128-SHA256 has 0x0404, so that value can't be told from the name.
  const row rows[] = {
      {"AES128-SHA", 0x1, 0x1, 0x40, 0x2, 0x300, 0x303, 0x100, 0xFEFD, 0x18, 0x0909, 128},
      {"IDEA-CBC-SHA", 0x1, 0x1, 0x10, 0x2, 0x300, 0x302, 0x100, 0xFEFF, 0x24, 0x0909, 128},
      {"AES128-SHA256", 0x1, 0x1, 0x40, 0x10, 0x303, 0x303, 0xFEFD, 0xFEFD, 0x18, 0x0909, 128},
      {"ECDHE-RSA-AES128-SHA256", 0x4, 0x1, 0x40, 0x10, 0x303, 0x303, 0xFEFD, 0xFEFD, 0x18, 0x0404, 128},
      {"PSK-AES256-CBC-SHA384", 0x8, 0x10, 0x80, 0x20, 0x301, 0x303, 0x100, 0xFEFD, 0x18, 0x0505, 256},
      {"ADH-AES256-GCM-SHA384", 0x2, 0x4, 0x2000, 0x40, 0x303, 0x303, 0xFEFD, 0xFEFD, 0x38, 0x0505, 256},
      {"NULL-MD5", 0x1, 0x1, 0x20, 0x1, 0x300, 0x303, 0x100, 0xFEFD, 0x01, 0x0909, 0},
      {"GOST2001-GOST89-GOST89", 0x10, 0x20, 0x400, 0x8, 0x301, 0x303, 0, 0, 0x08, 0x10202, 256},
      {"GOST2012-GOST8912-GOST8912", 0x10, 0xA0, 0x40000, 0x100, 0x301, 0x303, 0, 0, 0x08, 0x10606, 256},
      {"TLS_AES_128_CCM_8_SHA256", 0, 0, 0x10000, 0x40, 0x304, 0x304, 0, 0, 0x28, 0x0004, 128},
  };
  for (const row& r : rows) {
    const SSL_CIPHER* c = suite_named(r.name);
    // Stops the test for a name that is not in the table, before the record is dereferenced.
    ASSERT_NE(c, nullptr) << r.name;
    EXPECT_EQ(c->valid, 1u);
    EXPECT_EQ(c->kx_mask, r.kx) << r.name;
    EXPECT_EQ(c->auth_mask, r.auth) << r.name;
    EXPECT_EQ(c->enc_mask, r.enc) << r.name;
    EXPECT_EQ(c->mac_mask, r.mac) << r.name;
    EXPECT_EQ(c->tls_min, r.tls_min) << r.name;
    EXPECT_EQ(c->tls_max, r.tls_max) << r.name;
    EXPECT_EQ(c->dtls_min, r.dtls_min) << r.name;
    EXPECT_EQ(c->dtls_max, r.dtls_max) << r.name;
    EXPECT_EQ(c->strength_flags, r.strength) << r.name;
    EXPECT_EQ(c->digest_flags, r.digest) << r.name;
    EXPECT_EQ(c->secure_bits, r.bits) << r.name;
    // Both bit counts are compared with the same column: in these rows the strength equals the key
    // length.
    EXPECT_EQ(c->key_bits, r.bits) << r.name;
  }
}

// Properties every row must have, whatever its name.
TEST_F(SuiteTest, EveryRowIsConsistent) {
  for (int i = 0; i < ssl3_suite_count(); ++i) {
    const SSL_CIPHER* c = ssl3_suite_by_index(static_cast<unsigned>(i));
    // Adds the suite's name to each failure message in this pass.
    SCOPED_TRACE(c->name);
    // Exactly one bit each. Key exchange and authentication can't be held to this: 0xA0 has two
    // bits, and TLS 1.3 rows have none.
    EXPECT_EQ(__builtin_popcount(c->enc_mask), 1);
    EXPECT_EQ(__builtin_popcount(c->mac_mask), 1);
    // AEAD and a digest of its own exclude each other; a row with both or with neither is wrong.
    EXPECT_EQ(SSL_CIPHER_is_aead(c), SSL_CIPHER_get_digest_nid(c) == NID_undef ? 1 : 0);
    // 0x20 is the mask of the suites without encryption, such as NULL-MD5, and they alone may have
    // zero strength.
    EXPECT_EQ(c->secure_bits == 0, c->enc_mask == 0x20);
    EXPECT_STRNE(SSL_CIPHER_get_kx_name(c), "unknown");
    EXPECT_STRNE(SSL_CIPHER_get_auth_name(c), "unknown");
    EXPECT_STRNE(SSL_CIPHER_get_enc_name(c), "unknown");
    EXPECT_STRNE(SSL_CIPHER_get_mac_name(c), "unknown");
    EXPECT_NE(SSL_CIPHER_get_kx_nid(c), NID_undef);
    // Both GOST bits together have a text but no object.
    if (c->auth_mask != 0xA0) EXPECT_NE(SSL_CIPHER_get_auth_nid(c), NID_undef);
    // Without encryption there is no cipher to name, so those rows are exempt.
    if (c->enc_mask != 0x20) EXPECT_NE(SSL_CIPHER_get_cipher_nid(c), NID_undef);
  }
}

TEST_F(SuiteTest, Accessors) {
  const SSL_CIPHER* aes = suite_named("AES128-SHA");
  EXPECT_STREQ(SSL_CIPHER_get_name(aes), "AES128-SHA");
  EXPECT_STREQ(SSL_CIPHER_get_name(nullptr), "(NONE)");
  EXPECT_STREQ(SSL_CIPHER_standard_name(nullptr), "(NONE)");
  // Two different answers: no suite at all gives "(NONE)", but a suite without a registry name
  // gives a null pointer, which a caller must check before printing it.
  EXPECT_EQ(SSL_CIPHER_standard_name(suite_named("GOST2012-NULL-GOST12")), nullptr);
  EXPECT_EQ(SSL_CIPHER_get_id_value(aes), 0x0300002Fu);
  EXPECT_EQ(SSL_CIPHER_get_protocol_id(aes), 0x002F);

  // The text is that of the lowest version the suite runs on. Here 0x301 reads "TLSv1.0", while
  // descriptions and ssl_protocol_to_string write "TLSv1".
  EXPECT_STREQ(SSL_CIPHER_get_version(suite_named("ECDHE-RSA-AES128-SHA")), "TLSv1.0");
  EXPECT_STREQ(SSL_CIPHER_get_version(aes), "SSLv3");
  EXPECT_STREQ(SSL_CIPHER_get_version(suite_named("AES128-GCM-SHA256")), "TLSv1.2");
  EXPECT_STREQ(SSL_CIPHER_get_version(suite_named("TLS_AES_128_GCM_SHA256")), "TLSv1.3");
  EXPECT_STREQ(SSL_CIPHER_get_version(nullptr), "(NONE)");

  int alg_bits = -1;
  EXPECT_EQ(SSL_CIPHER_get_bits(suite_named("NULL-SHA256"), &alg_bits), 0);
  EXPECT_EQ(alg_bits, 0);
  EXPECT_EQ(SSL_CIPHER_get_bits(suite_named("AES256-SHA"), nullptr), 256);
  // Set back to -1 to tell two cases apart: a suite without encryption writes 0 through the
  // pointer, and a null suite returns 0 but writes nothing.
  alg_bits = -1;
  EXPECT_EQ(SSL_CIPHER_get_bits(nullptr, &alg_bits), 0);
  EXPECT_EQ(alg_bits, -1);

  EXPECT_EQ(SSL_CIPHER_get_cipher_nid(aes), NID_aes_128_cbc);
  EXPECT_EQ(SSL_CIPHER_get_cipher_nid(suite_named("NULL-SHA")), NID_undef);
  EXPECT_EQ(SSL_CIPHER_get_cipher_nid(nullptr), NID_undef);
  // The shorter tag of CCM8 doesn't show in the NID, which is the same as for plain CCM.
  EXPECT_EQ(SSL_CIPHER_get_cipher_nid(suite_named("AES128-CCM8")), NID_aes_128_ccm);
  EXPECT_EQ(SSL_CIPHER_get_digest_nid(aes), NID_sha1);
  for (const char* aead : {"AES128-GCM-SHA256", "AES256-CCM", "ECDHE-RSA-CHACHA20-POLY1305",
                           "TLS_AES_256_GCM_SHA384"}) {
    // "SHA256" in the name of an AEAD suite is not a record MAC, so no digest is reported.
    EXPECT_EQ(SSL_CIPHER_get_digest_nid(suite_named(aead)), NID_undef) << aead;
    EXPECT_EQ(SSL_CIPHER_is_aead(suite_named(aead)), 1) << aead;
  }
  EXPECT_EQ(SSL_CIPHER_is_aead(aes), 0);
  const SSL_CIPHER* tls13 = suite_named("TLS_CHACHA20_POLY1305_SHA256");
  // TLS 1.3 suites fix neither key exchange nor authentication, and so the answer is a wildcard
  // and not NID_undef.
  EXPECT_EQ(SSL_CIPHER_get_kx_nid(tls13), NID_kx_any);
  EXPECT_EQ(SSL_CIPHER_get_auth_nid(tls13), NID_auth_any);
  EXPECT_EQ(SSL_CIPHER_get_kx_nid(suite_named("DHE-PSK-AES128-CCM")), NID_kx_dhe_psk);
  EXPECT_EQ(SSL_CIPHER_get_auth_nid(suite_named("GOST2012-NULL-GOST12")), NID_undef);
  EXPECT_STREQ(SSL_CIPHER_get_auth_name(suite_named("GOST2012-NULL-GOST12")), "GOST12");

  EXPECT_EQ(SSL_CIPHER_get_handshake_digest(aes), EVP_md5_sha1());
  EXPECT_EQ(SSL_CIPHER_get_handshake_digest(suite_named("TLS_AES_256_GCM_SHA384")), EVP_sha384());
  EXPECT_EQ(SSL_CIPHER_get_handshake_digest(suite_named("ECDHE-RSA-AES128-SHA256")), EVP_sha256());
  // The GOST digests are not built.
  EXPECT_EQ(SSL_CIPHER_get_handshake_digest(suite_named("GOST2001-GOST89-GOST89")), nullptr);
}

TEST_F(SuiteTest, DescriptionLines) {
  struct line {
    const char* name;
    const char* text;
  };
  // The name is padded to 23 characters and a blank follows: AES128-SHA gets 14 blanks,
  // SRP-DSS-AES-256-CBC-SHA fills the field exactly. Longer names are not cut but push the rest to
  // the right.
  const line lines[] = {
      {"AES128-SHA", "AES128-SHA              SSLv3 Kx=RSA      Au=RSA  Enc=AES(128)  Mac=SHA1\n"},
      {"ECDHE-ECDSA-AES256-GCM-SHA384",
       "ECDHE-ECDSA-AES256-GCM-SHA384 TLSv1.2 Kx=ECDH     Au=ECDSA Enc=AESGCM(256) Mac=AEAD\n"},
      {"TLS_CHACHA20_POLY1305_SHA256",
       "TLS_CHACHA20_POLY1305_SHA256 TLSv1.3 Kx=any      Au=any  Enc=CHACHA20/POLY1305(256) Mac=AEAD\n"},
      {"ECDHE-PSK-NULL-SHA",
       "ECDHE-PSK-NULL-SHA      TLSv1 Kx=ECDHEPSK Au=PSK  Enc=None      Mac=SHA1\n"},
      {"ADH-SEED-SHA", "ADH-SEED-SHA            SSLv3 Kx=DH       Au=None Enc=SEED(128) Mac=SHA1\n"},
      {"GOST2012-GOST8912-GOST8912",
       "GOST2012-GOST8912-GOST8912 TLSv1 Kx=GOST     Au=GOST12 Enc=GOST89(256) Mac=GOST89\n"},
      {"SRP-DSS-AES-256-CBC-SHA",
       "SRP-DSS-AES-256-CBC-SHA SSLv3 Kx=SRP      Au=DSS  Enc=AES(256)  Mac=SHA1\n"},
  };
  for (const line& l : lines) {
    char buf[128];
    // With a buffer from the caller, the return value is that same buffer.
    EXPECT_EQ(SSL_CIPHER_description(suite_named(l.name), buf, sizeof buf), buf);
    EXPECT_STREQ(buf, l.text);
  }
  // 128 bytes is the least accepted. One byte less is refused although this line would fit,
  // because the size is judged and not the text.
  char small[127];
  EXPECT_EQ(SSL_CIPHER_description(suite_named("AES128-SHA"), small, sizeof small), nullptr);
  // With a null buffer the function allocates the line, and the caller has to release it with
  // CRYPTO_free.
  char* own = SSL_CIPHER_description(suite_named("AES128-SHA"), nullptr, 0);
  ASSERT_NE(own, nullptr);
  EXPECT_STREQ(own, lines[0].text);
  CRYPTO_free(own, __FILE__, __LINE__);
}

TEST_F(SuiteTest, MaskTextsWithoutTheirOwnRow) {
  // Zeroed first, so only the fields set below differ from 0.
  SSL_CIPHER odd{};
  // 0x1 and 0x2 are each a known key exchange, but the text is looked up for the whole mask, and
  // 0x3 has none. In the same way 0x80 is unknown for authentication while 0xA0 is "GOST12".
  odd.kx_mask = 0x3;
  odd.auth_mask = 0x80;
  odd.enc_mask = 0;
  odd.mac_mask = 0;
  EXPECT_STREQ(SSL_CIPHER_get_kx_name(&odd), "unknown");
  EXPECT_STREQ(SSL_CIPHER_get_auth_name(&odd), "unknown");
  EXPECT_STREQ(SSL_CIPHER_get_enc_name(&odd), "unknown");
  EXPECT_STREQ(SSL_CIPHER_get_mac_name(&odd), "unknown");
  // The MAC table's mask-0 rows exist for loading; the first answers.
  EXPECT_EQ(SSL_CIPHER_get_digest_nid(&odd), NID_md5_sha1);
  EXPECT_EQ(SSL_CIPHER_get_cipher_nid(&odd), NID_undef);
  // No digest belongs to this value, and the answer must be null.
  odd.digest_flags = 12;
  EXPECT_EQ(SSL_CIPHER_get_handshake_digest(&odd), nullptr);
}

TEST_F(SuiteTest, ProtocolNames) {
  const std::pair<int, const char*> names[] = {
      {0x304, "TLSv1.3"}, {0x303, "TLSv1.2"},  {0x302, "TLSv1.1"}, {0x301, "TLSv1"},
      {0x300, "SSLv3"},   {0xFEFD, "DTLSv1.2"}, {0xFEFF, "DTLSv1"}, {0x100, "DTLSv0.9"},
      {0x305, "unknown"}, {0, "unknown"}};
  // Numbers that are not a version, such as 0 or 0x305, give "unknown" and not null, so the result
  // can be printed as it is.
  for (const auto& [v, n] : names) EXPECT_STREQ(ssl_protocol_to_string(v), n);
}

}  // namespace
