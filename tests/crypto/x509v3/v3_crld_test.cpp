// CRL distribution points, the freshest CRL and the issuing distribution
// point from configuration text: the DER read back by asn1crypto, the
// printed form, and the refusals of bad text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "peer_decode.h"
#include "support/opener_fixture.h"
#include "v3_conf_fixture.h"
#include "tolvane/bio.h"
#include "tolvane/conf.h"
#include "tolvane/err.h"
#include "tolvane/x509.h"
#include "tolvane/x509v3.h"

namespace {

using qz_test::x509v3_error;

// The tests of good and of bad text share one set of sections, and a value reaches them by name: a
// list of distribution points names a section directly (dp_full), the issuing distribution point
// with an "@" (@idp_all).
class V3CrldTest : public qz_test::ExtensionConfTest {
 protected:
  void SetUp() override {
    qz_test::ExtensionConfTest::SetUp();
    // Several sections differ from a good one in a single detail, so a small edit here can turn a
    // refusal into an acceptance. The "+" before OU in rdn_one keeps it in the same RDN as CN,
    // while rdn_two makes two RDNs and is refused. The second reason in dp_bad_reason differs from
    // the first only in its small "c". The unknown name "other" in dp_full must be tolerated,
    // whereas onlyUser in idp_bad_name, with its capital "U", must not.
    load_sections(
        "[dp_full]\nfullname = URI:http://a.example/ca.crl, URI:ldap://b.example/\n"
        "reasons = keyCompromise, AACompromise\nCRLissuer = @issuer_names\nother = ignored\n"
        "[issuer_names]\ndirName = issuer_dn\n"
        "[issuer_dn]\nC = SE\nO = Org\n"
        "[dp_rel]\nrelativename = rdn_one\n"
        "[rdn_one]\nCN = part\n+OU = unit\n"
        "[rdn_two]\nCN = part\nOU = unit\n"
        "[dp_full_rel]\nfullname = URI:http://a/\nrelativename = rdn_one\n"
        "[dp_bad_reason]\nreasons = keyCompromise, keycompromise\n"
        "[dp_rel_two]\nrelativename = rdn_two\n"
        "[dp_no_issuer]\nCRLissuer = @no_such\n"
        "[dp_rel_missing]\nrelativename = no_such\n"
        "[idp_all]\nfullname = URI:http://a.example/ca.crl\nonlyuser = TRUE\nonlyCA = yes\n"
        "indirectCRL = y\nonlysomereasons = superseded, certificateHold\nonlyAA = true\n"
        "[idp_bad_bool]\nonlyuser = maybe\n"
        "[idp_bad_name]\nonlyUser = TRUE\n");
  }
};

TEST_F(V3CrldTest, DistributionPointsDecodeInAsn1crypto) {
  // Three shapes of point: a bare URI becomes a full name alone, dp_full adds reasons and a CRL
  // issuer, and dp_rel gives a name relative to the issuer.
  X509_EXTENSION* ext = extension("crlDistributionPoints", "URI:http://c.example/x.crl, dp_full, dp_rel");
  ASSERT_NE(ext, nullptr);
  const std::vector<unsigned char> der = qz_test::extension_value(ext);
  X509_EXTENSION_free(ext);
  // The skip comes after the extension was built and freed, so the parsing is still checked where
  // the peer is missing, and nothing leaks when the macro returns from the test.
  if (!qz_test::asn1crypto_available()) GTEST_SKIP() << "asn1crypto is not at hand";
  // A Python set has no fixed order, so the reasons are sorted; "or []" covers a point without
  // reasons, whose native value is None and could not be sorted.
  EXPECT_EQ(qz_test::asn1crypto_eval("[(p['distribution_point'].name, p['distribution_point'].native, "
                                     "sorted(p['reasons'].native or []), p['crl_issuer'].native) "
                                     "for p in x509.CRLDistributionPoints.load(der)]",
                                     der),
            "[('full_name', ['http://c.example/x.crl'], [], None), "
            "('full_name', ['http://a.example/ca.crl', 'ldap://b.example/'], ['aa_compromise', 'key_compromise'], "
            "[OrderedDict([('country_name', 'SE'), ('organization_name', 'Org')])]), "
            "('name_relative_to_crl_issuer', [OrderedDict([('type', 'common_name'), ('value', 'part')]), "
            "OrderedDict([('type', 'organizational_unit_name'), ('value', 'unit')])], [], None)]");
}

TEST_F(V3CrldTest, IssuingDistributionPointDecodesInAsn1crypto) {
  X509_EXTENSION* ext = extension("issuingDistributionPoint", "@idp_all");
  ASSERT_NE(ext, nullptr);
  const std::vector<unsigned char> der = qz_test::extension_value(ext);
  X509_EXTENSION_free(ext);
  if (!qz_test::asn1crypto_available()) GTEST_SKIP() << "asn1crypto is not at hand";
  // An expression cannot hold an import statement, hence __import__, which returns the top package
  // and so needs the further ".crl". Sorting the pairs and the reasons makes the text independent
  // of their order: certificate_hold comes first although the configuration names superseded
  // first.
  EXPECT_EQ(qz_test::asn1crypto_eval("sorted((k, sorted(v) if isinstance(v, set) else v) for k, v in "
                                     "__import__('asn1crypto.crl').crl.IssuingDistributionPoint.load(der).native.items())",
                                     der),
            "[('distribution_point', ['http://a.example/ca.crl']), ('indirect_crl', True), "
            "('only_contains_attribute_certs', True), ('only_contains_ca_certs', True), "
            "('only_contains_user_certs', True), ('only_some_reasons', ['certificate_hold', 'superseded'])]");
}

TEST_F(V3CrldTest, PrintedForms) {
  const struct {
    const char* name;
    const char* value;
    // Headings stand at the indent and their contents two columns further: with 4, "Full Name:"
    // follows four spaces and its URI six. Each point of a list starts with a newline, the issuing
    // distribution point does not.
    int indent;
    const char* text;
  } cases[] = {
      {"crlDistributionPoints", "URI:http://c.example/x.crl, dp_full", 2,
       "\n  Full Name:\n    URI:http://c.example/x.crl\n"
       "\n  Full Name:\n    URI:http://a.example/ca.crl\n    URI:ldap://b.example/\n"
       "  Reasons:\n    Key Compromise, AA Compromise\n"
       "  CRL Issuer:\n    DirName:C = SE, O = Org\n"},
      {"freshestCRL", "dp_rel", 0, "\nRelative Name:\n  CN = part + OU = unit\n"},
      {"issuingDistributionPoint", "@idp_all", 4,
       "    Full Name:\n      URI:http://a.example/ca.crl\n    Only User Certificates\n    Only CA Certificates\n"
       "    Indirect CRL\n    Only Some Reasons:\n      Superseded, Certificate Hold\n"
       "    Only Attribute Certificates\n"},
      {"issuingDistributionPoint", "DER:3000", 3, "   <EMPTY>\n"},
      // A reasons string with only "unused" and one with no bits.
      {"crlDistributionPoints", "DER:3006300481020780", 0, "\nReasons:\n  Unused\n"},
      {"crlDistributionPoints", "DER:30053003810100", 0, "\nReasons:\n  <EMPTY>\n"},
  };
  for (const auto& c : cases) {
    X509_EXTENSION* ext = extension(c.name, c.value);
    ASSERT_NE(ext, nullptr) << c.name << " = " << c.value;
    EXPECT_EQ(qz_test::extension_printed(ext, c.indent), c.text) << c.name << " = " << c.value;
    X509_EXTENSION_free(ext);
  }
  // Printing an empty point or empty reasons is no failure, so nothing may be left in the error
  // queue.
  EXPECT_EQ(ERR_get_error(), 0u);
}

TEST_F(V3CrldTest, BadTextIsRefusedWithItsReason) {
  const struct {
    const char* name;
    const char* value;
    // The code joins the refusing function and the reason, so a refusal for another cause or from
    // another place fails the test. A second name gives the same error whether it repeats fullname
    // or, as in dp_full_rel, adds a relativename to it.
    unsigned long first;
  } cases[] = {
      {"crlDistributionPoints", "no_such", x509v3_error(X509V3_F_V2I_CRLD, X509V3_R_SECTION_NOT_FOUND)},
      {"crlDistributionPoints", "dp_bad_reason", x509v3_error(X509V3_F_V2I_CRLD, X509V3_R_INVALID_NAME)},
      {"issuingDistributionPoint", "fullname:URI:http://a/, fullname:URI:http://b/", x509v3_error(X509V3_F_SET_DIST_POINT_NAME, X509V3_R_DISTPOINT_ALREADY_SET)},
      {"freshestCRL", "dp_full_rel", x509v3_error(X509V3_F_SET_DIST_POINT_NAME, X509V3_R_DISTPOINT_ALREADY_SET)},
      {"crlDistributionPoints", "dp_rel_two", x509v3_error(X509V3_F_SET_DIST_POINT_NAME, X509V3_R_INVALID_MULTIPLE_RDNS)},
      {"crlDistributionPoints", "dp_rel_missing", x509v3_error(X509V3_F_SET_DIST_POINT_NAME, X509V3_R_SECTION_NOT_FOUND)},
      {"crlDistributionPoints", "dp_no_issuer", x509v3_error(X509V3_F_GNAMES_FROM_SECTNAME, X509V3_R_SECTION_NOT_FOUND)},
      {"crlDistributionPoints", "uri:http://a/", x509v3_error(X509V3_F_V2I_GENERAL_NAME_EX, X509V3_R_UNSUPPORTED_OPTION)},
      {"issuingDistributionPoint", "@idp_bad_bool", x509v3_error(X509V3_F_X509V3_GET_VALUE_BOOL, X509V3_R_INVALID_BOOLEAN_STRING)},
      {"issuingDistributionPoint", "@idp_bad_name", x509v3_error(X509V3_F_V2I_IDP, X509V3_R_INVALID_NAME)},
      {"issuingDistributionPoint", "onlysomereasons:unknown", x509v3_error(X509V3_F_V2I_IDP, X509V3_R_INVALID_NAME)},
      // Name pairs without a value.
      {"issuingDistributionPoint", "fullname", x509v3_error(X509V3_F_GNAMES_FROM_SECTNAME, X509V3_R_MISSING_VALUE)},
      {"issuingDistributionPoint", "relativename", x509v3_error(X509V3_F_SET_DIST_POINT_NAME, X509V3_R_MISSING_VALUE)},
      {"issuingDistributionPoint", "onlysomereasons", x509v3_error(X509V3_F_V2I_IDP, X509V3_R_MISSING_VALUE)},
  };
  for (const auto& c : cases) {
    // The case before leaves its errors queued; without this they could be taken for the first
    // error of this one.
    ERR_clear_error();
    EXPECT_EQ(extension(c.name, c.value), nullptr) << c.name << " = " << c.value;
    EXPECT_EQ(qz_test::first_x509v3_error(), c.first) << c.name << " = " << c.value;
  }
}

// A name relative to the CRL issuer goes under it, each entry its own RDN.
TEST_F(V3CrldTest, RelativeNameIsPlacedUnderTheIssuer) {
  X509_NAME* issuer = X509_NAME_new();
  // Location -1 appends and set 0 starts a new RDN, so C gets set 0 and O gets set 1. The length
  // -1 takes the text up to its terminating null.
  ASSERT_EQ(X509_NAME_add_entry_by_txt(issuer, "C", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("SE"), -1,
                                       -1, 0),
            1);
  ASSERT_EQ(X509_NAME_add_entry_by_txt(issuer, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("b"), -1,
                                       -1, 0),
            1);
  auto oneline = [](X509_NAME* name) {
    BIO* out = BIO_new(BIO_s_mem());
    X509_NAME_print_ex(out, name, 0, XN_FLAG_ONELINE);
    char* data = nullptr;
    // The memory BIO still owns these bytes and does not end them with a null, so they are copied
    // by length before the BIO is freed.
    const long len = BIO_get_mem_data(out, &data);
    std::string s(data, static_cast<std::size_t>(len));
    BIO_free(out);
    return s;
  };
  const struct {
    const char* value;
    const char* name;
    // Two issuer entries and the two of rdn_one make 4. A null name marks a point with a full
    // name, which gets no dpname.
    int entries;
  } cases[] = {
      {"dp_rel", "C = SE, O = b, CN = part, OU = unit", 4},
      {"URI:http://c.example/x.crl", nullptr, 0},
  };
  for (const auto& c : cases) {
    X509_EXTENSION* ext = extension("crlDistributionPoints", c.value);
    ASSERT_NE(ext, nullptr);
    auto* points = static_cast<CRL_DIST_POINTS*>(X509V3_EXT_d2i(ext));
    X509_EXTENSION_free(ext);
    ASSERT_NE(points, nullptr);
    // Borrowed from the list, so it is valid only until the list is freed at the end of the round.
    DIST_POINT_NAME* dpn = sk_DIST_POINT_value(points, 0)->distpoint;
    // A full name leaves nothing to place and that counts as success too, so the return value
    // alone does not tell whether dpname was set.
    EXPECT_EQ(DIST_POINT_set_dpname(dpn, issuer), 1) << c.value;
    if (c.name == nullptr) {
      EXPECT_EQ(dpn->dpname, nullptr);
    } else {
      ASSERT_NE(dpn->dpname, nullptr);
      EXPECT_EQ(oneline(dpn->dpname), c.name);
      ASSERT_EQ(X509_NAME_entry_count(dpn->dpname), c.entries);
      // C, O, CN and OU have the sets 0, 1, 2 and 3. Had CN and OU kept the RDN they share in the
      // extension, OU would be in set 2.
      EXPECT_EQ(X509_NAME_ENTRY_set(X509_NAME_get_entry(dpn->dpname, c.entries - 1)), c.entries - 1);
      // Placed again (a second cache run), the name is replaced.
      EXPECT_EQ(DIST_POINT_set_dpname(dpn, issuer), 1);
      // Still 4: appending to the earlier result instead of starting again from the issuer would
      // give 6.
      EXPECT_EQ(X509_NAME_entry_count(dpn->dpname), c.entries);
    }
    sk_DIST_POINT_pop_free(points, DIST_POINT_free);
  }
  // A missing point name also counts as nothing to place. The calls do not take the issuer over,
  // so the test frees it itself.
  EXPECT_EQ(DIST_POINT_set_dpname(nullptr, issuer), 1);
  X509_NAME_free(issuer);
  EXPECT_EQ(ERR_get_error(), 0u);
}

}  // namespace
