/*
 * Builds X.509 extensions from configuration text and checks their exact bytes, asn1crypto's
 * reading of them, or the reason for a refusal. The fixture loads one set of sections into conf_
 * and ctx_ before each test, and the tests either go through make(), which flattens an extension
 * into a string, or call the functions that add a whole section to a certificate, CRL, request or
 * list. Tests steer the conversion by changing the flags or the records in ctx_; as gtest builds a
 * fresh fixture for each test, such a change lasts only to the end of its test. Within a test it
 * stays until it is undone, so the order of steps matters.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "peer_decode.h"
#include "support/opener_fixture.h"
#include "v3_conf_fixture.h"
#include "tolvane/bio.h"
#include "tolvane/conf.h"
#include "tolvane/err.h"
#include "tolvane/objects.h"
#include "tolvane/x509.h"
#include "tolvane/x509v3.h"

namespace {

using qz_test::x509v3_error;

class V3ConfTest : public qz_test::ExtensionConfTest {
 protected:
  void SetUp() override {
    qz_test::ExtensionConfTest::SetUp();
    // In dir_sect the prefixes 1. and 2. allow two OU entries and are not part of the attribute
    // type, and neither is the + before CN. exts1 and exts2 both hold basicConstraints but with
    // different values, so that adding one after the other shows whether the second replaced the
    // first or joined it.
    load_sections(
        "[dir_sect]\nC = SE\nO = Org\n1.OU = A\n2.OU = B\n+CN = multi\n"
        "[bc_sect]\nCA = TRUE\npathlen = 3\n"
        "[exts1]\nbasicConstraints = CA:FALSE\nkeyUsage = digitalSignature\n"
        "[exts2]\nbasicConstraints = critical,CA:TRUE\n");
  }

  // The extension's critical flag and value bytes, or "<null>".
  std::string make(const char* name, const char* value, std::vector<unsigned char>* der = nullptr) {
    X509_EXTENSION* ext = extension(name, value);
    // On a refusal der stays untouched and the errors stay in the queue, for the caller to inspect
    // or clear.
    if (ext == nullptr) return "<null>";
    const std::vector<unsigned char> bytes = qz_test::extension_value(ext);
    if (der != nullptr) *der = bytes;
    const std::string out = std::string(X509_EXTENSION_get_critical(ext) ? "critical " : "") + qz_test::hex_of(bytes);
    X509_EXTENSION_free(ext);
    return out;
  }
};

// The bit strings can be worked out by hand. digitalSignature is bit 0 (0x80) and keyCertSign bit
// 5 (0x04), together 0x84 with 2 unused bits: 03 02 02 84. The server type is bit 1, 0x40 with 6
// unused bits. CA:FALSE is the default and is left out of the DER, hence the empty sequence 3000.
// "critical," counts only in front of "DER:"; after it the text must be hex, so that case is
// refused.
TEST_F(V3ConfTest, ValuesThroughTheMethods) {
  const struct {
    const char* name;
    const char* value;
    const char* ext;
  } cases[] = {
      {"basicConstraints", "critical,  CA:TRUE", "critical 30030101ff"},
      {"basicConstraints", "CA:FALSE", "3000"},
      {"basicConstraints", "@bc_sect", "30060101ff020103"},
      {"basicConstraints", "DER:critical,CA:TRUE", "<null>"},
      {"keyUsage", "digitalSignature, keyCertSign", "03020284"},
      {"nsCertType", "critical,server", "critical 03020640"},
      {"1.2.3.4", "DER:01:02:03", "010203"},
      {"basicConstraints", "critical,DER:3000", "critical 3000"},
      {"nsComment", "ASN1:UTF8:hi", "0c026869"},
      {"subjectAltName", "DNS.1:a.example, DNS.2:b.example", "30168209612e6578616d706c658209622e6578616d706c65"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(make(c.name, c.value), c.ext) << c.name << " = " << c.value;
    // The refused case leaves entries in the queue; they are dropped before the next one.
    ERR_clear_error();
  }
}

// "IP:::1" is the type "IP:" followed by the address ::1. An otherName is written as identifier,
// semicolon, then type and value, and dirName gives the name of a section that holds the
// distinguished name.
TEST_F(V3ConfTest, AlternativeNamesDecodeInAsn1crypto) {
  std::vector<unsigned char> der;
  ASSERT_NE(make("subjectAltName",
                 "email:x@example.com, URI:http://u.example/, IP:192.168.0.1, IP:::1, RID:1.2.3, "
                 "otherName:1.2.3.4;UTF8String:some text, dirName:dir_sect",
                 &der),
            "<null>");
  // Comes after the extension is built, so the conversion itself is tested even where asn1crypto
  // is absent.
  if (!qz_test::asn1crypto_available()) GTEST_SKIP() << "asn1crypto is not at hand";
  EXPECT_EQ(qz_test::asn1crypto_eval(
                "[(g.name, g.native if g.name != 'other_name' else (g.chosen['type_id'].dotted, "
                "g.chosen['value'].native)) for g in x509.GeneralNames.load(der)]",
                der),
            "[('rfc822_name', 'x@example.com'), ('uniform_resource_identifier', 'http://u.example/'), "
            "('ip_address', '192.168.0.1'), ('ip_address', '::1'), ('registered_id', '1.2.3'), "
            "('other_name', ('1.2.3.4', 'some text')), ('directory_name', OrderedDict([('country_name', 'SE'), "
            "('organization_name', 'Org'), ('organizational_unit_name', ['A', 'B']), ('common_name', 'multi')]))]");
}

// Names are matched exactly: the long name of basicConstraints is unknown here, and so is "dns" in
// lower case. The two copy cases fail because the context holds neither a subject nor an issuer.
// The last two cases differ in what is wrong, first the identifier, then the hex digits.
TEST_F(V3ConfTest, RefusalsCarryTheirReasons) {
  const struct {
    const char* name;
    const char* value;
    unsigned long first;
  } cases[] = {
      {"X509v3 Basic Constraints", "CA:TRUE", x509v3_error(X509V3_F_DO_EXT_NCONF, X509V3_R_UNKNOWN_EXTENSION_NAME)},
      // A known extension without a method of its own.
      {"subjectDirectoryAttributes", "1.2.3", x509v3_error(X509V3_F_DO_EXT_NCONF, X509V3_R_UNKNOWN_EXTENSION)},
      {"basicConstraints", "@no_such", x509v3_error(X509V3_F_DO_EXT_NCONF, X509V3_R_INVALID_EXTENSION_STRING)},
      {"subjectAltName", "dns:a", x509v3_error(X509V3_F_V2I_GENERAL_NAME_EX, X509V3_R_UNSUPPORTED_OPTION)},
      {"subjectAltName", "IP:1.2.3.4 x", x509v3_error(X509V3_F_A2I_GENERAL_NAME, X509V3_R_BAD_IP_ADDRESS)},
      {"subjectAltName", "otherName:1.2.3", x509v3_error(X509V3_F_A2I_GENERAL_NAME, X509V3_R_OTHERNAME_ERROR)},
      {"subjectAltName", "dirName:no_such", x509v3_error(X509V3_F_DO_DIRNAME, X509V3_R_SECTION_NOT_FOUND)},
      {"subjectAltName", "email:copy", x509v3_error(X509V3_F_COPY_EMAIL, X509V3_R_NO_SUBJECT_DETAILS)},
      {"issuerAltName", "issuer:copy", x509v3_error(X509V3_F_COPY_ISSUER, X509V3_R_NO_ISSUER_DETAILS)},
      {"1.2.x", "DER:01", x509v3_error(X509V3_F_V3_GENERIC_EXTENSION, X509V3_R_EXTENSION_NAME_ERROR)},
      {"1.2.3", "DER:0g", x509v3_error(X509V3_F_V3_GENERIC_EXTENSION, X509V3_R_EXTENSION_VALUE_ERROR)},
  };
  for (const auto& c : cases) {
    // The oldest entry is the one compared, so nothing from before this case may be left in the
    // queue.
    ERR_clear_error();
    EXPECT_EQ(make(c.name, c.value), "<null>") << c.name << " = " << c.value;
    EXPECT_EQ(qz_test::first_x509v3_error(), c.first) << c.name << " = " << c.value;
  }
}

// With this flag a copy that has no certificate to draw on gives no names, where without it the
// same text is refused. What remains is DNS:a alone, 82 01 61 in a sequence of 3 bytes, and for
// the issuer an empty sequence.
TEST_F(V3ConfTest, TestContextCopiesNothing) {
  ctx_.flags = X509V3_CTX_TEST;
  EXPECT_EQ(make("subjectAltName", "email:copy, DNS:a"), "3003820161");
  EXPECT_EQ(make("issuerAltName", "issuer:copy"), "3000");
}

TEST_F(V3ConfTest, CopiesFromTheCertificatesAndRequestOfTheContext) {
  // Gives a name a CN and an emailAddress. The CN is there to show that email:copy takes the
  // address only.
  auto named = [](X509_NAME* nm) {
    return X509_NAME_add_entry_by_txt(nm, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("x"), -1, -1,
                                      0) == 1 &&
           X509_NAME_add_entry_by_txt(nm, "emailAddress", MBSTRING_ASC,
                                      reinterpret_cast<const unsigned char*>("a@b.se"), -1, -1, 0) == 1;
  };
  X509* issuer = X509_new();
  X509* subject = X509_new();
  X509_REQ* req = X509_REQ_new();
  ASSERT_TRUE(named(X509_get_subject_name(subject)));
  ASSERT_TRUE(named(X509_REQ_get_subject_name(req)));
  // A literal DNS name needs no certificate, so the context without any serves here. The issuer
  // needs this extension because issuer:copy reads its alternative names.
  X509_EXTENSION* alt = X509V3_EXT_nconf(conf_, &ctx_, "subjectAltName", "DNS:ca.ex");
  ASSERT_NE(alt, nullptr);
  ASSERT_EQ(X509_add_ext(issuer, alt, -1), 1);
  X509_EXTENSION_free(alt);

  X509V3_set_ctx(&ctx_, issuer, subject, nullptr, nullptr, 0);
  EXPECT_EQ(make("subjectAltName", "email:copy, DNS:a"), "300b81066140622e7365820161");
  EXPECT_EQ(make("issuerAltName", "issuer:copy"), "3007820563612e6578");
  // move takes the address out of the subject name.
  EXPECT_EQ(make("subjectAltName", "email:move"), "300881066140622e7365");
  // -1 means that no such entry was found. As the address is gone from here on, the email:copy
  // check on this subject has to come before the move.
  EXPECT_EQ(X509_NAME_get_index_by_NID(X509_get_subject_name(subject), NID_emailAddress, -1), -1);
  // An issuer without alternative names adds none.
  X509V3_set_ctx(&ctx_, subject, subject, nullptr, nullptr, 0);
  EXPECT_EQ(make("issuerAltName", "issuer:copy"), "3000");

  X509V3_set_ctx(&ctx_, nullptr, nullptr, req, nullptr, 0);
  // With no subject certificate the address comes from the request's name, which the move above
  // did not touch.
  EXPECT_EQ(make("subjectAltName", "email:copy"), "300881066140622e7365");
  X509_free(issuer);
  X509_free(subject);
  X509_REQ_free(req);
}

TEST_F(V3ConfTest, SectionsAddToCertificatesCrlsAndRequests) {
  X509* cert = X509_new();
  X509_CRL* crl = X509_CRL_new();
  X509_REQ* req = X509_REQ_new();
  ASSERT_EQ(X509V3_EXT_add_nconf(conf_, &ctx_, "exts1", cert), 1);
  EXPECT_EQ(X509_get_ext_count(cert), 2);
  // Replacing swaps the basic constraints and keeps the key usage.
  ctx_.flags = X509V3_CTX_REPLACE;
  // Without the flag this would append and the count would be 3. The decoded value below then
  // shows that it is the CA:TRUE of exts2 that stayed.
  ASSERT_EQ(X509V3_EXT_add_nconf(conf_, &ctx_, "exts2", cert), 1);
  EXPECT_EQ(X509_get_ext_count(cert), 2);
  // The decoded structure is separate from the certificate and has to be freed on its own.
  auto* bc = static_cast<BASIC_CONSTRAINTS*>(X509_get_ext_d2i(cert, NID_X509v3_Basic_Constraints, nullptr, nullptr));
  ASSERT_NE(bc, nullptr);
  EXPECT_NE(bc->ca, 0);
  BASIC_CONSTRAINTS_free(bc);
  // Back to appending: the later checks on the CRL rely on it, where adding exts2 a second time
  // takes the count from 1 to 2 instead of replacing.
  ctx_.flags = 0;

  ASSERT_EQ(X509V3_EXT_CRL_add_nconf(conf_, &ctx_, "exts2", crl), 1);
  EXPECT_EQ(X509_CRL_get_ext_count(crl), 1);
  ASSERT_EQ(X509V3_EXT_REQ_add_nconf(conf_, &ctx_, "exts1", req), 1);
  // The list is decoded from the request and belongs to the caller, so both the stack and its
  // elements are freed.
  STACK_OF(X509_EXTENSION)* exts = X509_REQ_get_extensions(req);
  EXPECT_EQ(sk_X509_EXTENSION_num(exts), 2);
  sk_X509_EXTENSION_pop_free(exts, X509_EXTENSION_free);
  // Without a record the section is only checked; a refused one changes nothing.
  EXPECT_EQ(X509V3_EXT_add_nconf(conf_, &ctx_, "exts1", nullptr), 1);
  EXPECT_EQ(X509V3_EXT_CRL_add_nconf(conf_, &ctx_, "no_such", crl), 0);
  EXPECT_EQ(X509_CRL_get_ext_count(crl), 1);
  ERR_clear_error();

  // The bare value table of the same configuration gives the same.
  ASSERT_EQ(X509V3_EXT_CRL_add_conf(conf_->data, &ctx_, "exts2", crl), 1);
  EXPECT_EQ(X509_CRL_get_ext_count(crl), 2);
  X509* bare_cert = X509_new();
  ASSERT_EQ(X509V3_EXT_add_conf(conf_->data, &ctx_, "exts1", bare_cert), 1);
  EXPECT_EQ(X509_get_ext_count(bare_cert), 2);
  X509_free(bare_cert);
  X509_REQ* bare_req = X509_REQ_new();
  ASSERT_EQ(X509V3_EXT_REQ_add_conf(conf_->data, &ctx_, "exts1", bare_req), 1);
  exts = X509_REQ_get_extensions(bare_req);
  EXPECT_EQ(sk_X509_EXTENSION_num(exts), 2);
  sk_X509_EXTENSION_pop_free(exts, X509_EXTENSION_free);
  X509_REQ_free(bare_req);
  EXPECT_EQ(X509V3_EXT_add_conf(conf_->data, &ctx_, "no_such", nullptr), 0);
  ERR_clear_error();
  X509_free(cert);
  X509_CRL_free(crl);
  X509_REQ_free(req);
}

TEST_F(V3ConfTest, SectionsAddToAListAndReplaceOnRequest) {
  STACK_OF(X509_EXTENSION)* exts = nullptr;
  // exts starts as null and the first call creates the list; the second call adds to the same one,
  // 2 + 1 = 3 extensions, two of them basicConstraints.
  ASSERT_EQ(X509V3_EXT_add_nconf_sk(conf_, &ctx_, "exts1", &exts), 1);
  ASSERT_EQ(X509V3_EXT_add_nconf_sk(conf_, &ctx_, "exts2", &exts), 1);
  EXPECT_EQ(sk_X509_EXTENSION_num(exts), 3);
  sk_X509_EXTENSION_pop_free(exts, X509_EXTENSION_free);
  // The list was just freed, so the pointer must be null again for the next call to start a new
  // one.
  exts = nullptr;
  ctx_.flags = X509V3_CTX_REPLACE;
  ASSERT_EQ(X509V3_EXT_add_nconf_sk(conf_, &ctx_, "exts1", &exts), 1);
  ASSERT_EQ(X509V3_EXT_add_nconf_sk(conf_, &ctx_, "exts2", &exts), 1);
  ASSERT_EQ(sk_X509_EXTENSION_num(exts), 2);
  // The replaced extension is taken out and the new one goes to the end, so the key usage is now
  // at 0 and basicConstraints at 1. The critical flag is set in exts2 only and shows which of the
  // two this is.
  X509_EXTENSION* bc = sk_X509_EXTENSION_value(exts, 1);
  EXPECT_EQ(OBJ_obj2nid(X509_EXTENSION_get_object(bc)), NID_X509v3_Basic_Constraints);
  EXPECT_EQ(X509_EXTENSION_get_critical(bc), 1);
  sk_X509_EXTENSION_pop_free(exts, X509_EXTENSION_free);
  EXPECT_EQ(X509V3_EXT_add_nconf_sk(conf_, &ctx_, "no_such", nullptr), 0);
  ERR_clear_error();
}

}  // namespace
