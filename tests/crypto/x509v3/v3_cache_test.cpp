// The extension cache over certtool's certificates and over certificates
// rebuilt here with what certtool does not write: flags, key usage,
// extended key usage, path lengths and the CA test; prepared distribution
// points; the issued-by tests; one computation for tasks sharing a
// certificate and a CRL.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../x509/certtool_fixtures.h"
#include "cache_certs.h"
#include "certtool_profiles.h"
#include "crypto/x509/x509_local.h"
#include "crypto/x509v3/v3_purp_local.h"
#include "support/missing_peer.h"
#include "support/opener_fixture.h"
#include "tolvane/crypto.h"
#include "tolvane/err.h"
#include "tolvane/evp.h"
#include "tolvane/objects.h"
#include "tolvane/x509.h"
#include "tolvane/x509v3.h"

namespace {

using CacheTest = qz_test::OpenerTest;
using qz_test::bytes;
using namespace qz_test::cache_certs;

// What the readers should give for one certificate. Rows without a usage extension expect the
// constant none, which is not the same as 0: 0 stands for an empty key usage or for an invalid
// certificate.
struct cache_row {
  std::string name;
  bytes der;
  uint32_t flags;
  uint32_t key_usage;
  uint32_t extended_key_usage;
  // It is -1 where the certificate sets no path length and also where it is invalid.
  long pathlen;
  // The result of X509_check_ca, which tells the grounds apart: 1 for basic constraints, 3 for a
  // self-signed version 1 certificate, 4 for key usage alone, 5 for a Netscape CA type alone, 0
  // for no CA.
  int ca;
};

// Decodes a fresh certificate for each row, so the first reader called has to fill the cache. A
// failed ASSERT leaves only this function, and the rows after it still run.
void expect_row(const cache_row& r) {
  SCOPED_TRACE(r.name);
  ASSERT_FALSE(r.der.empty());
  ERR_clear_error();
  x509_ptr x = read_cert(r.der);
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(X509_get_extension_flags(x.get()), r.flags);
  EXPECT_EQ(X509_get_key_usage(x.get()), r.key_usage);
  EXPECT_EQ(X509_get_extended_key_usage(x.get()), r.extended_key_usage);
  EXPECT_EQ(X509_get_pathlen(x.get()), r.pathlen);
  EXPECT_EQ(X509_check_ca(x.get()), r.ca);
  const bool invalid = r.flags & EXFLAG_INVALID;
  // The purpose -1 asks for no particular use and only reports whether the cache could be built.
  EXPECT_EQ(X509_check_purpose(x.get(), -1, 0), invalid ? -1 : 1);
  // The loop runs only for invalid certificates: there each purpose, from the first to the last,
  // has to answer -1 as well, and not merely 0 for "not suitable".
  for (int id = X509_PURPOSE_SSL_CLIENT; invalid && id <= X509_PURPOSE_TIMESTAMP_SIGN; id++)
    EXPECT_EQ(X509_check_purpose(x.get(), id, 0), -1) << id;
  // Damaged extensions show in the flags only; computing the cache leaves nothing on the error
  // queue.
  EXPECT_EQ(ERR_peek_error(), 0u);
}

// EXFLAG_SI says that subject and issuer names agree, EXFLAG_SS that the certificate counts as
// self-signed. Flags are compared as a whole, so one flag too many fails a row just as a missing
// one does.
constexpr uint32_t ca_flags = EXFLAG_BCONS | EXFLAG_KUSAGE | EXFLAG_CA | EXFLAG_SI | EXFLAG_SS | EXFLAG_SET;
constexpr uint32_t leaf_flags = EXFLAG_BCONS | EXFLAG_KUSAGE | EXFLAG_SET;

TEST_F(CacheTest, CerttoolFixturesOfEveryKeyType) {
  QZ_REQUIRE_PEER(!x509_test::fixture_dir().empty(), "certtool");
  // The CA of each kind has path length 1. Its leaf has none, so -1 is expected there, and its two
  // TLS purposes add EXFLAG_XKUSAGE to the flags.
  for (const auto& k : x509_test::key_kinds()) {
    // ca, cert_signing_key, crl_signing_key, path_len = 1; the leaf:
    // signing_key, tls_www_server, tls_www_client.
    expect_row({std::string(k.name) + " CA", x509_test::fixture(k.name, "ca"), ca_flags, KU_KEY_CERT_SIGN | KU_CRL_SIGN,
                none, 1, 1});
    expect_row({std::string(k.name) + " leaf", x509_test::fixture(k.name, "leaf"), leaf_flags | EXFLAG_XKUSAGE,
                KU_DIGITAL_SIGNATURE, XKU_SSL_SERVER | XKU_SSL_CLIENT, -1, 0});
  }
}

TEST_F(CacheTest, CerttoolProfiles) {
  const pki p;
  QZ_REQUIRE_PEER(!p.set.dir.empty(), "certtool");
  // The options follow a common head, and the name doubles as the common name. These certificates
  // are issued by another one, which is why no row made this way expects EXFLAG_SI or EXFLAG_SS.
  const auto profile = [](const char* name, const std::string& options) {
    return qz_test::certtool_profile(name, std::string("cn = \"") + name + "\"\nserial = 20\nexpiration_days = 100\n" +
                                               options);
  };
  // CRL distribution point {distributionPoint: fullName URI:http://x}.
  const std::string freshest = "2.5.29.46 0x3010300EA00CA00A8608687474703A2F2F78";
  // IP address blocks: IPv4, 10.0.0.0/8.
  const std::string ip_blocks = "1.3.6.1.5.5.7.1.7 0x300C300A0402000130040302000A";
  const std::vector<cache_row> rows = {
      {"certtool_pki CA", p.ca(), ca_flags, KU_KEY_CERT_SIGN | KU_CRL_SIGN, none, -1, 1},
      // certtool keeps of these what an EC key in a leaf may have.
      {"key usages", profile("ku", "signing_key\nencryption_key\nkey_agreement\ndata_encipherment\nnon_repudiation\n"),
       leaf_flags, KU_DIGITAL_SIGNATURE | KU_NON_REPUDIATION | KU_DATA_ENCIPHERMENT | KU_KEY_AGREEMENT, none, -1, 0},
      {"extended key usages",
       profile("eku",
               "code_signing_key\ntime_stamping_key\nemail_protection_key\nocsp_signing_key\n"
               "key_purpose_oid = 1.3.6.1.4.1.311.10.3.3\nkey_purpose_oid = 2.16.840.1.113730.4.1\n"
               "key_purpose_oid = 1.3.6.1.5.5.7.3.10\nkey_purpose_oid = 2.5.29.37.0\nkey_purpose_oid = 1.2.3.4\n"),
       leaf_flags | EXFLAG_XKUSAGE, KU_DIGITAL_SIGNATURE,
       XKU_CODE_SIGN | XKU_TIMESTAMP | XKU_SMIME | XKU_OCSP_SIGN | XKU_SGC | XKU_DVCS | XKU_ANYEKU, -1, 0},
      {"server and Netscape SGC", profile("sgc", "tls_www_server\nkey_purpose_oid = 2.16.840.1.113730.4.1\n"),
       leaf_flags | EXFLAG_XKUSAGE, KU_DIGITAL_SIGNATURE, XKU_SSL_SERVER | XKU_SGC, -1, 0},
      {"CA with path length 0", profile("ca0", "ca\ncert_signing_key\npath_len = 0\n"),
       EXFLAG_BCONS | EXFLAG_KUSAGE | EXFLAG_CA | EXFLAG_SET, KU_KEY_CERT_SIGN, none, 0, 1},
      {"CA that may not sign certificates", profile("ca-signing", "ca\nsigning_key\npath_len = 3\n"),
       EXFLAG_BCONS | EXFLAG_KUSAGE | EXFLAG_CA | EXFLAG_SET, KU_DIGITAL_SIGNATURE, none, 3, 0},
      {"critical freshest CRL", profile("freshest-critical", "add_critical_extension = \"" + freshest + "\"\n"),
       leaf_flags | EXFLAG_FRESHEST | EXFLAG_CRITICAL, KU_DIGITAL_SIGNATURE, none, -1, 0},
      {"freshest CRL", profile("freshest", "add_extension = \"" + freshest + "\"\n"), leaf_flags | EXFLAG_FRESHEST,
       KU_DIGITAL_SIGNATURE, none, -1, 0},
      {"unknown critical extension", profile("unknown-critical", "add_critical_extension = \"1.2.3.4.5.6 0x0500\"\n"),
       leaf_flags | EXFLAG_CRITICAL, KU_DIGITAL_SIGNATURE, none, -1, 0},
      {"unknown extension", profile("unknown", "add_extension = \"1.2.3.4.5.6 0x0500\"\n"), leaf_flags,
       KU_DIGITAL_SIGNATURE, none, -1, 0},
      {"Netscape SSL client", profile("ns-client", "add_extension = \"2.16.840.1.113730.1.1 0x03020780\"\n"),
       leaf_flags | EXFLAG_NSCERT, KU_DIGITAL_SIGNATURE, none, -1, 0},
      // Critical, but one of the extensions the library processes itself.
      {"name constraints", profile("nc", "ca\ncert_signing_key\nnc_permit_dns = \"example.org\"\n"),
       EXFLAG_BCONS | EXFLAG_KUSAGE | EXFLAG_CA | EXFLAG_SET, KU_KEY_CERT_SIGN, none, -1, 1},
      {"IP address blocks", profile("ip", "add_critical_extension = \"" + ip_blocks + "\"\n"),
       leaf_flags, KU_DIGITAL_SIGNATURE, none, -1, 0},
  };
  for (const auto& r : rows) expect_row(r);
}

// Covers what certtool will not produce by giving rebuilt() raw extension values. "DER:" takes the
// bytes as they are, so 0500, a NULL, serves as a value of the wrong type for any extension.
TEST_F(CacheTest, WhatCerttoolDoesNotWrite) {
  QZ_REQUIRE_PEER(!pki().set.dir.empty(), "certtool");
  // proxyCertInfo {pcPathLengthConstraint 3, proxyPolicy {id-ppl-inheritAll}}.
  const char* proxy = "DER:300F020103300A06082B06010505071501";
  // An invalid certificate reads as usage 0 and path length -1, but X509_check_ca still goes by
  // the flags: the negative path length and the proxy CA answer 1. Without CA a path length of 2
  // is invalid while 0 is let through and kept. Repeating an extension is treated like damaging
  // it, even when both copies agree. In 03020106 the byte 06 holds bits 5 and 6, signing
  // certificates and CRLs. The number 0 given for the first two rows is how X.509 encodes version
  // 1.
  const std::vector<cache_row> rows = {
      {"self-signed version 1", rebuilt({{}, 0, true}), EXFLAG_V1 | EXFLAG_SI | EXFLAG_SS | EXFLAG_SET, none, none,
       -1, 3},
      {"version 1 issued by another", rebuilt({{}, 0, false}), EXFLAG_V1 | EXFLAG_SET, none, none, -1, 0},
      {"CA false with path length 2", rebuilt({{{"basicConstraints", "DER:3003020102"}}}),
       EXFLAG_BCONS | EXFLAG_INVALID | EXFLAG_SET, 0, 0, -1, 0},
      {"CA false with path length 0", rebuilt({{{"basicConstraints", "DER:3003020100"}}}),
       EXFLAG_BCONS | EXFLAG_SET, none, none, 0, 0},
      {"negative path length", rebuilt({{{"basicConstraints", "critical,DER:30060101FF0201FF"}}}),
       EXFLAG_BCONS | EXFLAG_CA | EXFLAG_INVALID | EXFLAG_SET, 0, 0, -1, 1},
      {"basic constraints twice", rebuilt({{{"basicConstraints", "CA:TRUE"}, {"basicConstraints", "CA:TRUE"}}}),
       EXFLAG_INVALID | EXFLAG_SET, 0, 0, -1, 0},
      {"damaged basic constraints", rebuilt({{{"basicConstraints", "DER:0500"}}}), EXFLAG_INVALID | EXFLAG_SET, 0, 0,
       -1, 0},
      {"key usage 0x06 alone", rebuilt({{{"keyUsage", "critical,DER:03020106"}}}), EXFLAG_KUSAGE | EXFLAG_SET,
       KU_KEY_CERT_SIGN | KU_CRL_SIGN, none, -1, 4},
      {"key usage of two bytes", rebuilt({{{"keyUsage", "digitalSignature, decipherOnly"}}}),
       EXFLAG_KUSAGE | EXFLAG_SET, KU_DIGITAL_SIGNATURE | KU_DECIPHER_ONLY, none, -1, 0},
      {"empty key usage", rebuilt({{{"keyUsage", "DER:030100"}}}), EXFLAG_KUSAGE | EXFLAG_SET, 0, none, -1, 0},
      {"key usage twice", rebuilt({{{"keyUsage", "keyCertSign"}, {"keyUsage", "keyCertSign"}}}),
       EXFLAG_INVALID | EXFLAG_SET, 0, 0, -1, 0},
      {"damaged extended key usage", rebuilt({{{"extendedKeyUsage", "DER:0500"}}}), EXFLAG_INVALID | EXFLAG_SET, 0,
       0, -1, 0},
      {"Netscape SSL CA alone", rebuilt({{{"nsCertType", "sslCA"}}}), EXFLAG_NSCERT | EXFLAG_SET, none, none, -1, 5},
      {"Netscape S/MIME CA alone", rebuilt({{{"nsCertType", "emailCA"}}}), EXFLAG_NSCERT | EXFLAG_SET, none, none,
       -1, 5},
      {"Netscape client alone", rebuilt({{{"nsCertType", "client"}}}), EXFLAG_NSCERT | EXFLAG_SET, none, none, -1, 0},
      {"damaged subject key id", rebuilt({{{"subjectKeyIdentifier", "DER:0500"}}}), EXFLAG_INVALID | EXFLAG_SET, 0, 0,
       -1, 0},
      {"damaged authority key id", rebuilt({{{"authorityKeyIdentifier", "DER:0500"}}}), EXFLAG_INVALID | EXFLAG_SET, 0,
       0, -1, 0},
      {"damaged subject alternative name", rebuilt({{{"subjectAltName", "DER:0500"}}}), EXFLAG_INVALID | EXFLAG_SET,
       0, 0, -1, 0},
      {"damaged distribution points", rebuilt({{{"crlDistributionPoints", "DER:0500"}}}),
       EXFLAG_INVALID | EXFLAG_SET, 0, 0, -1, 0},
      {"critical key usage", rebuilt({{{"keyUsage", "critical,digitalSignature"}}}), EXFLAG_KUSAGE | EXFLAG_SET,
       KU_DIGITAL_SIGNATURE, none, -1, 0},
      {"proxy certificate", rebuilt({{{"proxyCertInfo", proxy}}}), EXFLAG_PROXY | EXFLAG_SET, none,
       none, -1, 0},
      // Invalid also once the proxy information decodes: a CA may not be a proxy.
      {"proxy CA", rebuilt({{{"basicConstraints", "CA:TRUE"}, {"proxyCertInfo", proxy}}}),
       EXFLAG_BCONS | EXFLAG_CA | EXFLAG_INVALID | EXFLAG_SET | EXFLAG_PROXY, 0, 0, -1, 1},
  };
  for (const auto& r : rows) expect_row(r);

  // What the path length and proxy readers give besides.
  x509_ptr proxy_cert = read_cert(rows[20].der);
  // Index 20, counted from zero, is the row "proxy certificate". A row inserted before it would
  // change which certificate is read here.
  ASSERT_NE(proxy_cert, nullptr);
  EXPECT_EQ(X509_get_proxy_pathlen(proxy_cert.get()), 3);
  x509_ptr plain = read_cert(rebuilt({}));
  ASSERT_NE(plain, nullptr);
  // Without proxy information the reader gives -1, so 0 remains free to mean that no further
  // proxies may follow.
  EXPECT_EQ(X509_get_proxy_pathlen(plain.get()), -1);
  X509_set_proxy_flag(plain.get());
  X509_set_proxy_pathlen(plain.get(), 5);
  EXPECT_EQ(X509_get_proxy_pathlen(plain.get()), 5);
  // The certificate has no extensions at all, so the proxy mark comes from the setter alone and
  // stands beside the computed EXFLAG_SET.
  EXPECT_EQ(X509_get_extension_flags(plain.get()), EXFLAG_PROXY | EXFLAG_SET);
}

TEST_F(CacheTest, KeyIdentifiersAndAuthorityFields) {
  const pki p;
  QZ_REQUIRE_PEER(!p.set.dir.empty(), "certtool");
  x509_ptr ca = read_cert(p.ca());
  x509_ptr leaf = read_cert(plain_leaf());
  ASSERT_NE(ca, nullptr);
  ASSERT_NE(leaf, nullptr);
  const ASN1_OCTET_STRING* skid = X509_get0_subject_key_id(ca.get());
  ASSERT_NE(skid, nullptr);
  EXPECT_EQ(skid->length, 20);
  const ASN1_OCTET_STRING* akid = X509_get0_authority_key_id(leaf.get());
  ASSERT_NE(akid, nullptr);
  // The comparison gives 0 for equal: the leaf names its issuer's key by the same bytes the CA
  // carries as its own identifier.
  EXPECT_EQ(ASN1_OCTET_STRING_cmp(akid, skid), 0);
  EXPECT_EQ(X509_get0_authority_issuer(leaf.get()), nullptr);
  EXPECT_EQ(X509_get0_authority_serial(leaf.get()), nullptr);
  EXPECT_EQ(X509_get0_authority_key_id(ca.get()), nullptr);  // certtool writes none for its own root

  // keyid, issuer DirName:CN=Test CA p256 and serial 1, by configuration text.
  X509V3_CTX ctx;
  // The order is issuer, then subject. The extension text below takes the key identifier, the name
  // and the serial number from the issuer given here.
  X509V3_set_ctx(&ctx, ca.get(), leaf.get(), nullptr, nullptr, 0);
  // Works on a copy, so the leaf keeps its own extension.
  x509_ptr both(X509_dup(leaf.get()));
  // The old identifier has to go first, since a second copy beside it would make the certificate
  // invalid. X509_delete_ext only detaches the extension and hands it over, so it is freed here.
  X509_EXTENSION_free(X509_delete_ext(both.get(), X509_get_ext_by_NID(both.get(), NID_X509v3_Authority_Key_Identifier, -1)));
  X509_EXTENSION* ext = X509V3_EXT_nconf(nullptr, &ctx, "authorityKeyIdentifier", "keyid:always,issuer:always");
  ASSERT_NE(ext, nullptr);
  X509_add_ext(both.get(), ext, -1);
  // X509_add_ext has put a copy into the certificate, so this one is still ours to free.
  X509_EXTENSION_free(ext);
  pkey_ptr ca_key = read_key(p.set.ca_key);
  // The changed extensions need a new signature and a new encoding. Reading that encoding back
  // gives an object with no cache from before the change.
  ASSERT_GT(X509_sign(both.get(), ca_key.get(), EVP_sha256()), 0);
  x509_ptr read_back = read_cert(encode(both.get()));
  ASSERT_NE(read_back, nullptr);
  const GENERAL_NAMES* issuer = X509_get0_authority_issuer(read_back.get());
  ASSERT_EQ(sk_GENERAL_NAME_num(issuer), 1);
  // The authority's issuer field names whoever issued the CA, not the CA itself. The two coincide
  // here because the CA is a root, which is why its subject name can be compared.
  EXPECT_EQ(X509_NAME_cmp(sk_GENERAL_NAME_value(issuer, 0)->d.directoryName, X509_get_subject_name(ca.get())), 0);
  EXPECT_EQ(ASN1_INTEGER_get(X509_get0_authority_serial(read_back.get())), 1);
  // Key identifier, issuer name and serial number are now all present, and all must agree for 0.
  EXPECT_EQ(X509_check_issued(ca.get(), read_back.get()), 0);

  // Invalid: no key identifiers.
  x509_ptr invalid = read_cert(rebuilt({{{"basicConstraints", "DER:3003020102"}, {"subjectKeyIdentifier", "0102"}}}));
  ASSERT_NE(invalid, nullptr);
  // The reader withholds the identifier of an invalid certificate, though the field itself has
  // been filled. Code that reads the field directly has to look at EXFLAG_INVALID on its own.
  EXPECT_EQ(X509_get0_subject_key_id(invalid.get()), nullptr);
  EXPECT_NE(invalid->skid, nullptr);  // decoded all the same
}

TEST_F(CacheTest, DistributionPointsArePrepared) {
  const pki p;
  QZ_REQUIRE_PEER(!p.set.dir.empty(), "certtool");
  // {distributionPoint: nameRelativeToCRLIssuer CN=crl, reasons: keyCompromise, cACompromise}, then
  // {fullName URI:http://x} and {nameRelativeToCRLIssuer CN=crl, cRLIssuer DirName:CN=Other}.
  x509_ptr x = read_cert(qz_test::certtool_profile(
      "crldp",
      "cn = \"crldp\"\nserial = 21\nexpiration_days = 100\nadd_extension = \"2.5.29.31 "
      "0x304E3014A00EA10C300A06035504030C0363726C81020560"
      "300EA00CA00A8608687474703A2F2F78"
      "3026A00EA10C300A06035504030C0363726CA214A4123010310E300C06035504030C054F74686572\"\n"));
  ASSERT_NE(x, nullptr);
  // The distribution points are not critical and set no flag of their own.
  EXPECT_EQ(X509_get_extension_flags(x.get()), leaf_flags);
  ASSERT_EQ(sk_DIST_POINT_num(x->crldp), 3);
  const DIST_POINT* relative = sk_DIST_POINT_value(x->crldp, 0);
  // The reasons are encoded as 81 02 05 60: five unused bits, and 0x60 for bits 1 and 2,
  // keyCompromise and cACompromise.
  EXPECT_EQ(relative->dp_reasons, 0x60);
  char text[128];
  ASSERT_NE(relative->distpoint->dpname, nullptr);
  // A relative name is only the last part of a name. Preparing it puts the certificate's issuer in
  // front, so that the result can be compared with the names in a CRL.
  EXPECT_STREQ(X509_NAME_oneline(relative->distpoint->dpname, text, sizeof text), "/CN=Test CA p256/CN=crl");
  const DIST_POINT* full = sk_DIST_POINT_value(x->crldp, 1);
  // This point lists no reasons and therefore stands for all of them, which the cache holds as
  // 0x807f.
  EXPECT_EQ(full->dp_reasons, 0x807f);
  // A full name needs no completing, so no name is built.
  EXPECT_EQ(full->distpoint->dpname, nullptr);
  const DIST_POINT* under_other = sk_DIST_POINT_value(x->crldp, 2);
  ASSERT_NE(under_other->distpoint->dpname, nullptr);
  // Where the point names a CRL issuer of its own, that name goes in front and not the
  // certificate's issuer: CN=Other takes the place of CN=Test CA p256.
  EXPECT_STREQ(X509_NAME_oneline(under_other->distpoint->dpname, text, sizeof text), "/CN=Other/CN=crl");
}

TEST_F(CacheTest, IssuedByTests) {
  const pki p;
  QZ_REQUIRE_PEER(!p.set.dir.empty(), "certtool");
  x509_ptr ca = read_cert(p.ca());
  x509_ptr leaf = read_cert(plain_leaf());
  ASSERT_NE(ca, nullptr);
  ASSERT_NE(leaf, nullptr);
  // The issuer comes first, the subject second, and 0 means that nothing speaks against the pair.
  // No signature is verified by this.
  EXPECT_EQ(X509_check_issued(ca.get(), leaf.get()), 0);
  EXPECT_EQ(X509_check_issued(ca.get(), ca.get()), 0);
  EXPECT_EQ(X509_check_issued(leaf.get(), ca.get()), x509_vfy_code::subject_issuer_mismatch);

  // The same name over another key: the identifiers differ.
  x509_ptr other_ca = read_cert(rebuilt({{{"basicConstraints", "critical,CA:TRUE"}, {"keyUsage", "keyCertSign"},
                                          {"subjectKeyIdentifier", "0102030405"}}}));
  ASSERT_NE(other_ca, nullptr);
  // The CA's name is copied over so that the names agree and the test gets as far as the key
  // identifiers.
  ASSERT_EQ(X509_set_subject_name(other_ca.get(), X509_get_subject_name(ca.get())), 1);
  EXPECT_EQ(X509_check_issued(other_ca.get(), leaf.get()), x509_vfy_code::akid_skid_mismatch);

  // The authority's serial number 99 is not the CA's 1.
  x509_ptr wrong_serial = read_cert(rebuilt({{{"authorityKeyIdentifier", "DER:3003820163"}}}));
  // In 3003820163 the tag 82 holds the serial number, 0x63, which is 99.
  ASSERT_NE(wrong_serial, nullptr);
  EXPECT_EQ(X509_check_issued(ca.get(), wrong_serial.get()), x509_vfy_code::akid_issuer_serial_mismatch);
  // Its issuer name, a directory name of an empty common name, is not the CA's issuer.
  x509_ptr wrong_issuer = read_cert(rebuilt({{{"authorityKeyIdentifier", "DER:3011A10FA40D300B3109300706035504030C00"}}}));
  ASSERT_NE(wrong_issuer, nullptr);
  // A wrong issuer name and a wrong serial number share one result code.
  EXPECT_EQ(X509_check_issued(ca.get(), wrong_issuer.get()), x509_vfy_code::akid_issuer_serial_mismatch);

  // A CA under the same name and key whose key usage excludes signing certificates.
  x509_ptr signer = read_cert(rebuilt({{{"keyUsage", "digitalSignature"}}}));
  ASSERT_NE(signer, nullptr);
  pkey_ptr ca_key = read_key(p.set.ca_key);
  ASSERT_EQ(X509_set_subject_name(signer.get(), X509_get_subject_name(ca.get())), 1);
  // Name and key are now those of the CA, which leaves the key usage as the only objection.
  ASSERT_EQ(X509_set_pubkey(signer.get(), ca_key.get()), 1);
  EXPECT_EQ(X509_check_issued(signer.get(), leaf.get()), x509_vfy_code::keyusage_no_certsign);
  // A proxy needs its issuer to sign digitally; the CA may only sign certificates and CRLs.
  X509_check_purpose(leaf.get(), -1, 0);
  // The mark changes what is asked of the issuer: for a proxy it is the digital signature bit and
  // no longer the one for signing certificates. The two issuers therefore change places: the CA
  // that passed before is refused, and the signer that was refused passes.
  X509_set_proxy_flag(leaf.get());
  EXPECT_EQ(X509_check_issued(ca.get(), leaf.get()), x509_vfy_code::keyusage_no_digital_signature);
  EXPECT_EQ(X509_check_issued(signer.get(), leaf.get()), 0);

  // An invalid subject or issuer.
  x509_ptr invalid = read_cert(rebuilt({{{"basicConstraints", "DER:3003020102"}}}));
  ASSERT_NE(invalid, nullptr);
  EXPECT_EQ(X509_check_issued(ca.get(), invalid.get()), x509_vfy_code::unspecified);
  // The shorter test also refuses an invalid certificate, before it compares anything else.
  EXPECT_EQ(x509_likely_issued(ca.get(), invalid.get()), x509_vfy_code::unspecified);
}

// Only the kind of key is compared with the signature algorithm named in the certificate. A CA of
// the right kind but with another key would pass, so this is no proof of who signed.
TEST_F(CacheTest, SignatureAlgorithmAgainstTheIssuerKey) {
  QZ_REQUIRE_PEER(!x509_test::fixture_dir().empty(), "certtool");
  for (const auto& k : x509_test::key_kinds()) {
    SCOPED_TRACE(k.name);
    x509_ptr ca = read_cert(x509_test::fixture(k.name, "ca"));
    x509_ptr leaf = read_cert(x509_test::fixture(k.name, "leaf"));
    ASSERT_NE(ca, nullptr);
    ASSERT_NE(leaf, nullptr);
    EXPECT_EQ(check_sig_alg_match(X509_get0_pubkey(ca.get()), leaf.get()), 0);
    EXPECT_EQ(X509_check_issued(ca.get(), leaf.get()), 0);
    // RSA-PSS signatures are RSA's, and an RSA-PSS key is taken as RSA.
    const auto family = [](const std::string& kind) { return kind == "rsa-pss" ? std::string("rsa") : kind; };
    // Pairs each leaf with the CA of every kind, its own included. Apart from equal kinds, only
    // rsa and rsa-pss fit each other, in both directions.
    for (const auto& other : x509_test::key_kinds()) {
      x509_ptr other_ca = read_cert(x509_test::fixture(other.name, "ca"));
      EXPECT_EQ(check_sig_alg_match(X509_get0_pubkey(other_ca.get()), leaf.get()),
                family(other.name) == family(k.name) ? 0 : x509_vfy_code::signature_algorithm_mismatch)
          << other.name;
    }
  }
  x509_ptr leaf = read_cert(x509_test::fixture("ecdsa", "leaf"));
  // Without an issuer key there is nothing to compare, and this has a result code of its own.
  EXPECT_EQ(check_sig_alg_match(nullptr, leaf.get()), x509_vfy_code::no_issuer_public_key);
  ASN1_OBJECT_free(leaf->cert_info.signature.algorithm);
  // The algorithm field owns its object, so the old one is freed before it is replaced.
  // NID_commonName is a known object but no signature algorithm, so no kind of key can be found
  // for it. The object comes from the library's own table, and freeing the certificate later does
  // no harm to it.
  leaf->cert_info.signature.algorithm = OBJ_nid2obj(NID_commonName);
  x509_ptr ca = read_cert(x509_test::fixture("ecdsa", "ca"));
  EXPECT_EQ(check_sig_alg_match(X509_get0_pubkey(ca.get()), leaf.get()), x509_vfy_code::unsupported_signature_algorithm);
}

TEST_F(CacheTest, SupportedExtensions) {
  // A critical extension on this list does not set EXFLAG_CRITICAL. Adding support for another
  // extension means adding its number here, since the loop also checks that every other number is
  // refused.
  const std::vector<int> supported = {71, 83, 85, 87, 89, 103, 126, 290, 291, 401, 663, 666, 747, 748};
  for (int nid = 1; nid < 1200; nid++) {
    X509_EXTENSION* ext = X509_EXTENSION_new();
    ASSERT_NE(ext, nullptr);
    ASN1_OBJECT* obj = OBJ_nid2obj(nid);
    // Some numbers in the range have no object; they are passed over, not counted as failures.
    if (obj != nullptr && X509_EXTENSION_set_object(ext, obj)) {
      const bool expected = std::find(supported.begin(), supported.end(), nid) != supported.end();
      EXPECT_EQ(X509_supported_extension(ext), expected ? 1 : 0) << nid;
    }
    X509_EXTENSION_free(ext);
  }
  X509_EXTENSION* unknown = X509_EXTENSION_new();
  ASN1_OBJECT* oid = OBJ_txt2obj("1.2.3.4.5", 1);
  X509_EXTENSION_set_object(unknown, oid);
  // An identifier without any number in the library's table must be refused as well.
  EXPECT_EQ(X509_supported_extension(unknown), 0);
  // The extension keeps its own copy of the identifier, so both are freed.
  ASN1_OBJECT_free(oid);
  X509_EXTENSION_free(unknown);
}

// Tasks share one certificate and one CRL from their first use on: each
// sees the one cache (the same kept values, the fingerprint of the DER)
// and finds every listed serial.
TEST_F(CacheTest, TasksSharingACertificateAndACrl) {
  const pki p;
  QZ_REQUIRE_PEER(!p.set.dir.empty(), "certtool");
  const bytes ca_der = p.ca();
  // The expected fingerprint is taken over the raw bytes, independently of any certificate object.
  unsigned char expected_sha1[20];
  ASSERT_EQ(EVP_Digest(ca_der.data(), ca_der.size(), expected_sha1, nullptr, EVP_sha1(), nullptr), 1);
  // A cache is computed once in the life of a certificate, so each round decodes new objects to
  // let the tasks meet at the first use again.
  for (int round = 0; round < 10; round++) {
    x509_ptr ca = read_cert(ca_der);
    // A second object from the same DER, equal in content but with a cache of its own. It is
    // shared by the tasks as well.
    x509_ptr issuer = read_cert(ca_der);
    const unsigned char* q = p.set.crl.data();
    crl_ptr crl(d2i_X509_CRL(nullptr, &q, static_cast<long>(p.set.crl.size())));
    ASSERT_NE(ca, nullptr);
    ASSERT_NE(crl, nullptr);
    constexpr int task_count = 8;
    // Each task writes only to its own index, so the results need no lock. The yes and no answers
    // are held as int, not bool: the packed elements of vector<bool> could not be written at the
    // same time.
    std::vector<const void*> skid(task_count), akid(task_count);
    std::vector<uint32_t> flags(task_count);
    std::vector<int> found(task_count), issued(task_count), same(task_count);
    std::vector<std::thread> tasks;
    for (int t = 0; t < task_count; t++) {
      // The index is captured by value because the loop goes on changing it. Everything else is
      // captured by reference and outlives the threads, since they are joined below before the
      // round ends.
      tasks.emplace_back([&, t] {
        opener().run_in_task([&] {
          // Half the tasks start with the purpose check, half with the readers.
          if (t % 2) X509_check_purpose(ca.get(), X509_PURPOSE_SSL_SERVER, 1);
          flags[t] = X509_get_extension_flags(ca.get());
          skid[t] = X509_get0_subject_key_id(ca.get());
          issued[t] = X509_check_issued(issuer.get(), ca.get());
          same[t] = X509_cmp(ca.get(), issuer.get());
          // One of these four serial numbers is not on the CRL, so a task should count 3. A lookup
          // disturbed by another task would show as a lower count.
          for (long serial : {0x1234L, 0x02L, 0x7f00ffL, 0x99L}) {
            ASN1_INTEGER* s = ASN1_INTEGER_new();
            ASN1_INTEGER_set(s, serial);
            X509_REVOKED* rev = nullptr;
            found[t] += X509_CRL_get0_by_serial(crl.get(), &rev, s);
            ASN1_INTEGER_free(s);
          }
          // Reads the field itself, without a reader that would compute the cache first. That is
          // why it comes last, after the calls that have filled it.
          akid[t] = ca->akid;
        });
      });
    }
    for (auto& task : tasks) task.join();
    for (int t = 0; t < task_count; t++) {
      EXPECT_EQ(flags[t], ca_flags) << t;
      // Pointers are compared, not contents: a second computation would leave tasks holding
      // different objects even though their bytes agree.
      EXPECT_EQ(skid[t], skid[0]) << t;
      EXPECT_NE(skid[t], nullptr) << t;
      // Null is the right answer here, since certtool writes no authority key identifier for its
      // own root.
      EXPECT_EQ(akid[t], nullptr) << t;
      EXPECT_EQ(issued[t], 0) << t;
      EXPECT_EQ(same[t], 0) << t;
      EXPECT_EQ(found[t], 3) << t;
    }
    // Read directly only after the threads have ended. The stored hash and the one X509_digest
    // gives must both match the hash of the raw bytes.
    EXPECT_EQ(bytes(ca->sha1_hash, ca->sha1_hash + 20), bytes(expected_sha1, expected_sha1 + 20));
    unsigned char md[20];
    unsigned int len = 0;
    ASSERT_EQ(X509_digest(ca.get(), EVP_sha1(), md, &len), 1);
    EXPECT_EQ(bytes(md, md + len), bytes(expected_sha1, expected_sha1 + 20));
  }
}

}  // namespace
