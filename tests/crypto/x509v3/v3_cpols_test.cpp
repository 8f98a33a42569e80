// Certificate policies: configuration text (identifiers, policy sections,
// CPS pointers, user notices) as asn1crypto reads the DER, the printed
// forms, certtool's policies through our records, and the refusals.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "peer_decode.h"
#include "support/certtool.h"
#include "support/missing_peer.h"
#include "v3_conf_fixture.h"
#include "tolvane/err.h"
#include "tolvane/objects.h"
#include "tolvane/x509.h"
#include "tolvane/x509v3.h"

namespace {

using qz_test::x509v3_error;
using bytes = std::vector<unsigned char>;

// A pol_ section describes one policy, and its userNotice points with @ to a notice_ section.
// pol_full, pol_one and pol_text are accepted; from pol_no_id on, each policy has one defect, in
// itself or in its notice, that a refusal test names. Some are easy to miss: explicittext is wrong
// only in its case, BMP:abc has an odd number of bytes, and ffdhe2048 is a known name without an
// identifier. Keep to one defect per section, or the first error may no longer be the expected
// one.
constexpr const char sections[] =
    "[pol_full]\npolicyIdentifier = 1.2.3.4\nCPS.1 = http://cps.example/one\nCPS.2 = http://cps.example/two\n"
    "userNotice.1 = @notice_full\n"
    "[notice_full]\nexplicitText = UTF8:Hello\norganization = Org One\nnoticeNumbers = 1, 0x10\n"
    "[pol_one]\npolicyIdentifier = anyPolicy\npolicyIdentifier = 1.5.6\nuserNotice = @notice_one\n"
    "[notice_one]\norganization = O\nnoticeNumbers = 7\n"
    "[pol_text]\npolicyIdentifier = 1.2.9\nuserNotice = @notice_text\n"
    "[notice_text]\nexplicitText = just text\n"
    "[pol_no_id]\nCPS = http://x/\n"
    "[pol_bad_option]\npolicyIdentifier = 1.2.3\nfoo = bar\n"
    "[pol_bad_oid]\npolicyIdentifier = no such oid\n"
    "[pol_no_oid]\npolicyIdentifier = ffdhe2048\n"
    "[pol_notice_plain]\npolicyIdentifier = 1.2.3\nuserNotice = notice_one\n"
    "[pol_notice_missing]\npolicyIdentifier = 1.2.3\nuserNotice = @no_such\n"
    "[pol_org_only]\npolicyIdentifier = 1.2.3\nuserNotice = @notice_org_only\n"
    "[notice_org_only]\norganization = O\n"
    "[pol_numbers_only]\npolicyIdentifier = 1.2.3\nuserNotice = @notice_numbers_only\n"
    "[notice_numbers_only]\nnoticeNumbers = 1\n"
    "[pol_bad_number]\npolicyIdentifier = 1.2.3\nuserNotice = @notice_bad_number\n"
    "[notice_bad_number]\norganization = O\nnoticeNumbers = 1, x\n"
    "[pol_notice_option]\npolicyIdentifier = 1.2.3\nuserNotice = @notice_option\n"
    "[notice_option]\nexplicittext = x\n"
    "[pol_odd_bmp]\npolicyIdentifier = 1.2.3\nuserNotice = @notice_odd_bmp\n"
    "[notice_odd_bmp]\nexplicitText = BMP:abc\n";

class V3CpolsTest : public qz_test::ExtensionConfTest {
 protected:
  void SetUp() override {
    qz_test::ExtensionConfTest::SetUp();
    load_sections(sections);
  }

  // The value's DER, or empty when it is refused.
  bytes der_of(const char* value) {
    X509_EXTENSION* ext = extension("certificatePolicies", value);
    // Empty is free to mean a refusal, since even an extension without policies encodes as the two
    // bytes 3000.
    if (ext == nullptr) return {};
    const bytes der = qz_test::extension_value(ext);
    X509_EXTENSION_free(ext);
    return der;
  }
};

// Policies as (identifier, [(qualifier, value)]), a notice as its
// reference's organization type and value, numbers, and explicit text type
// and value.
constexpr const char read_policies[] =
    "[(p['policy_identifier'].dotted, [(q['policy_qualifier_id'].native, q['qualifier'].native "
    "if q['policy_qualifier_id'].native == 'certification_practice_statement' else "
    "((q['qualifier']['notice_ref']['organization'].name, q['qualifier']['notice_ref'].native['organization'], "
    "q['qualifier']['notice_ref'].native['notice_numbers']) if q['qualifier']['notice_ref'].native else None, "
    "(q['qualifier']['explicit_text'].name, q['qualifier']['explicit_text'].native) "
    "if q['qualifier']['explicit_text'].native is not None else None)) "
    "for q in (p['policy_qualifiers'] if p['policy_qualifiers'].native else [])]) "
    "for p in x509.CertificatePolicies.load(der)]";

TEST_F(V3CpolsTest, PoliciesDecodeInAsn1crypto) {
  if (!qz_test::asn1crypto_available()) GTEST_SKIP() << "asn1crypto is not at hand";
  const struct {
    const char* value;
    const char* decoded;
  } cases[] = {
      {"@pol_full, 1.2.3.4, 1.2.3.4, anyPolicy",
       "[('1.2.3.4', [('certification_practice_statement', 'http://cps.example/one'), "
       "('certification_practice_statement', 'http://cps.example/two'), "
       "('user_notice', (('visible_string', 'Org One', [1, 16]), ('utf8_string', 'Hello')))]), "
       "('1.2.3.4', []), ('1.2.3.4', []), ('2.5.29.32.0', [])]"},
      // The later identifier wins; the switch holds for the notices after it.
      {"@pol_one, ia5org, @pol_one",
       "[('1.5.6', [('user_notice', (('visible_string', 'O', [7]), None))]), "
       "('1.5.6', [('user_notice', (('ia5_string', 'O', [7]), None))])]"},
      {"@pol_text", "[('1.2.9', [('user_notice', (None, ('visible_string', 'just text')))])]"},
  };
  for (const auto& c : cases) {
    const bytes der = der_of(c.value);
    // Stops here on a refusal, so that asn1crypto is never given empty input.
    ASSERT_FALSE(der.empty()) << c.value;
    EXPECT_EQ(qz_test::asn1crypto_eval(read_policies, der), c.decoded) << c.value;
  }
}

// A prefix counts only in the exact spellings that the table shows as accepted. With any other,
// such as "utf8:" or "BMPString:", the whole text, prefix and colon included, becomes a
// VisibleString. Only the first colon splits, so "UTF8String:a:b" keeps "a:b", and an empty text
// after the prefix is allowed.
TEST_F(V3CpolsTest, ExplicitTextTypeFromItsPrefix) {
  if (!qz_test::asn1crypto_available()) GTEST_SKIP() << "asn1crypto is not at hand";
  const struct {
    const char* text;
    const char* decoded;
  } cases[] = {
      {"UTF8:Hello", "('utf8_string', 'Hello')"},
      {"UTF8String:a:b", "('utf8_string', 'a:b')"},
      {"utf8:Hello", "('visible_string', 'utf8:Hello')"},
      {"Hello", "('visible_string', 'Hello')"},
      {"VISIBLE:v", "('visible_string', 'v')"},
      {"VISIBLESTRING:", "('visible_string', '')"},
      {"Visible:v", "('visible_string', 'Visible:v')"},
      // The bytes unchanged: "ab" is one UTF-16 unit.
      {"BMP:ab", "('bmp_string', '\u6162')"},
      {"BMPSTRING:abcd", "('bmp_string', '\u6162\u6364')"},
      {"BMPString:ab", "('visible_string', 'BMPString:ab')"},
  };
  // One policy per case, all in one extension.
  std::string text, value;
  // For i = 0 this writes a section p0 with the identifier 1.2.0 and a notice n0 that holds the
  // case's text, and starts the value with "@p0"; later cases add ", @p1" and so on. The order of
  // policies is thus the order of cases, which the comparison below depends on.
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const std::string n = std::to_string(i);
    text += "[p" + n + "]\npolicyIdentifier = 1.2." + n + "\nuserNotice = @n" + n + "\n[n" + n +
            "]\nexplicitText = " + cases[i].text + "\n";
    value += (i != 0 ? ", @p" : "@p") + n;
  }
  // load_sections overwrites conf_ without freeing it, so the configuration from SetUp has to go
  // first. The call also points ctx_ at the new one, and TearDown frees that.
  NCONF_free(conf_);
  load_sections(text.c_str());
  const bytes der = der_of(value.c_str());
  ASSERT_FALSE(der.empty());
  // Joins the expected pairs into the text of one Python list, so a single run of asn1crypto
  // checks all the cases.
  std::string expected = "[";
  for (std::size_t i = 0; i < std::size(cases); ++i) expected += (i != 0 ? ", " : "") + std::string(cases[i].decoded);
  EXPECT_EQ(qz_test::asn1crypto_eval("[(t.name, t.native) for t in (p['policy_qualifiers'][0]['qualifier']"
                                     "['explicit_text'] for p in x509.CertificatePolicies.load(der))]",
                                     der),
            expected + "]");
}

TEST_F(V3CpolsTest, PrintedForms) {
  const struct {
    const char* value;
    int indent;
    const char* text;
  } cases[] = {
      {"@pol_full, 1.2.5", 4,
       "    Policy: 1.2.3.4\n      CPS: http://cps.example/one\n      CPS: http://cps.example/two\n"
       "      User Notice:\n        Organization: Org One\n        Numbers: 1, 16\n        Explicit Text: Hello\n"
       "    Policy: 1.2.5\n"},
      {"@pol_one, @pol_text", 0,
       "Policy: 1.5.6\n  User Notice:\n    Organization: O\n    Number: 7\n"
       "Policy: 1.2.9\n  User Notice:\n    Explicit Text: just text\n"},
      // An unknown qualifier (1.2.3.9 with a NULL) is two blanks deeper.
      {"DER:3012301006032a03043009300706032a03090500", 1, " Policy: 1.2.3.4\n     Unknown Qualifier: 1.2.3.9\n"},
      {"DER:3000", 2, ""},
  };
  for (const auto& c : cases) {
    X509_EXTENSION* ext = extension("certificatePolicies", c.value);
    ASSERT_NE(ext, nullptr) << c.value;
    EXPECT_EQ(qz_test::extension_printed(ext, c.indent), c.text) << c.value;
    X509_EXTENSION_free(ext);
  }
  // Neither reading nor printing, the unknown qualifier included, may leave an error behind.
  EXPECT_EQ(ERR_get_error(), 0u);
}

// The expected code is the oldest one, so it comes from the innermost function that saw the
// problem. For pol_bad_number that is the integer parser, not the code that reads the list of
// numbers. "1.2.3," fails before any policy is built, because the list parser does not accept the
// empty name after the last comma.
TEST_F(V3CpolsTest, BadTextIsRefusedWithItsReason) {
  const struct {
    const char* value;
    unsigned long first;
  } cases[] = {
      {"1.2.3.4:x", x509v3_error(X509V3_F_R2I_CERTPOL, X509V3_R_INVALID_POLICY_IDENTIFIER)},
      {"@no_such", x509v3_error(X509V3_F_R2I_CERTPOL, X509V3_R_INVALID_SECTION)},
      {"1.2.3, no.such.oid", x509v3_error(X509V3_F_R2I_CERTPOL, X509V3_R_INVALID_OBJECT_IDENTIFIER)},
      // A name whose object has no identifier to encode.
      {"ffdhe2048", x509v3_error(X509V3_F_R2I_CERTPOL, X509V3_R_INVALID_OBJECT_IDENTIFIER)},
      {"1.2.3,", x509v3_error(X509V3_F_X509V3_PARSE_LIST, X509V3_R_INVALID_NULL_NAME)},
      {"@pol_no_id", x509v3_error(X509V3_F_POLICY_SECTION, X509V3_R_NO_POLICY_IDENTIFIER)},
      {"@pol_bad_option", x509v3_error(X509V3_F_POLICY_SECTION, X509V3_R_INVALID_OPTION)},
      {"@pol_bad_oid", x509v3_error(X509V3_F_POLICY_SECTION, X509V3_R_INVALID_OBJECT_IDENTIFIER)},
      {"@pol_no_oid", x509v3_error(X509V3_F_POLICY_SECTION, X509V3_R_INVALID_OBJECT_IDENTIFIER)},
      {"@pol_notice_plain", x509v3_error(X509V3_F_POLICY_SECTION, X509V3_R_EXPECTED_A_SECTION_NAME)},
      {"@pol_notice_missing", x509v3_error(X509V3_F_POLICY_SECTION, X509V3_R_INVALID_SECTION)},
      {"@pol_org_only", x509v3_error(X509V3_F_NOTICE_SECTION, X509V3_R_NEED_ORGANIZATION_AND_NUMBERS)},
      {"@pol_numbers_only", x509v3_error(X509V3_F_NOTICE_SECTION, X509V3_R_NEED_ORGANIZATION_AND_NUMBERS)},
      {"@pol_bad_number", x509v3_error(X509V3_F_S2I_ASN1_INTEGER, X509V3_R_BN_DEC2BN_ERROR)},
      {"@pol_notice_option", x509v3_error(X509V3_F_NOTICE_SECTION, X509V3_R_INVALID_OPTION)},
      // Its bytes would make no BMPString.
      {"@pol_odd_bmp", x509v3_error(X509V3_F_NOTICE_SECTION, X509V3_R_INVALID_SYNTAX)},
  };
  for (const auto& c : cases) {
    // Leftover entries would be older than this case's own and be taken for its cause.
    ERR_clear_error();
    EXPECT_EQ(extension("certificatePolicies", c.value), nullptr) << c.value;
    EXPECT_EQ(qz_test::first_x509v3_error(), c.first) << c.value;
  }
}

// One refusal can queue several entries, so this test looks through all of them rather than at the
// oldest. The data names the section, name and value at fault; an item that stands in the
// extension's value itself has no section and no value, and both print as <NULL>. For the bad
// number, the entry added on top of the integer parser's is the one looked for, and it carries no
// data.
TEST_F(V3CpolsTest, RefusalsNameTheirPairAndTheNumberItsFunction) {
  const struct {
    const char* value;
    unsigned long error;
    const char* data;
  } cases[] = {
      {"@pol_bad_option", x509v3_error(X509V3_F_POLICY_SECTION, X509V3_R_INVALID_OPTION),
       "section:pol_bad_option,name:foo,value:bar"},
      {"1.2.3, @no_such", x509v3_error(X509V3_F_R2I_CERTPOL, X509V3_R_INVALID_SECTION),
       "section:<NULL>,name:@no_such,value:<NULL>"},
      {"@pol_bad_number", x509v3_error(X509V3_F_NREF_NOS, X509V3_R_INVALID_NUMBER), ""},
  };
  for (const auto& c : cases) {
    ERR_clear_error();
    EXPECT_EQ(extension("certificatePolicies", c.value), nullptr) << c.value;
    // The comparison in the loop runs only for a matching entry, so without this flag a case whose
    // error never appears would pass.
    bool seen = false;
    const char* data = nullptr;
    int flags = 0;
    // Runs until the queue is empty, past the match too, so nothing is carried over to the next
    // case.
    while (const unsigned long e = ERR_get_error_line_data(nullptr, nullptr, &data, &flags)) {
      if (e != c.error) continue;
      seen = true;
      // data is a string to compare only when ERR_TXT_STRING is set; otherwise the entry counts as
      // having empty data.
      EXPECT_STREQ((flags & ERR_TXT_STRING) != 0 ? data : "", c.data) << c.value;
    }
    EXPECT_TRUE(seen) << c.value;
  }
}

// A certificate from a certtool template with two policies, each with
// explicit text and a CPS pointer: its extension decodes through our
// records, encodes back to certtool's bytes and prints.
TEST_F(V3CpolsTest, CerttoolPoliciesThroughOurRecords) {
  QZ_REQUIRE_PEER(qz_test::program_at_hand("certtool"), "certtool");
  const std::string dir = ::testing::TempDir() + "qz_v3_cpols_" + std::to_string(getpid());
  ASSERT_EQ(std::system(("mkdir -p " + dir).c_str()), 0);
  // The temporary stream closes the template at the end of the statement, before certtool reads
  // it.
  std::ofstream(dir + "/tmpl") << "cn = \"Policy CA\"\nserial = 9\nexpiration_days = 30\n"
                                  "policy1 = 1.3.6.1.4.1.5484.1.10.99.1.0\npolicy1_txt = \"First policy\"\n"
                                  "policy1_url = http://www.example.com/one\n"
                                  "policy2 = 1.3.6.1.4.1.5484.1.10.99.1.1\npolicy2_url = http://www.example.com/two\n";
  const bool keyed = std::system(("certtool --generate-privkey --key-type ecdsa --curve secp256r1 --outfile " + dir +
                                  "/key.pem >/dev/null 2>&1")
                                     .c_str()) == 0;
  // Without a key there is no point in asking for a certificate. The empty result then fails the
  // test below, because certtool itself is known to be present by now.
  const bytes der = keyed ? qz_test::certtool_der("--generate-self-signed --load-privkey " + dir +
                                                  "/key.pem --template " + dir + "/tmpl")
                          : bytes{};
  // Comes before the assertion, which would leave the function and the directory with its private
  // key behind.
  std::system(("rm -rf " + dir).c_str());
  ASSERT_FALSE(der.empty());
  // d2i_X509 moves the pointer it is given past what it has read, so it gets a copy and not the
  // vector's own pointer.
  const unsigned char* p = der.data();
  X509* cert = d2i_X509(nullptr, &p, static_cast<long>(der.size()));
  ASSERT_NE(cert, nullptr);
  // The extension still belongs to the certificate. It is not freed here, and it must not be used
  // after X509_free.
  X509_EXTENSION* ext = X509_get_ext(cert, X509_get_ext_by_NID(cert, NID_X509v3_Certificate_Policies, -1));
  ASSERT_NE(ext, nullptr);
  auto* pols = static_cast<CERTIFICATEPOLICIES*>(X509V3_EXT_d2i(ext));
  ASSERT_NE(pols, nullptr);
  unsigned char* ours = nullptr;
  // With ours null the encoder allocates the buffer and returns its length. The bytes are compared
  // with the certificate's own, so a field lost or reordered in decoding would show here.
  const int len = i2d_CERTIFICATEPOLICIES(pols, &ours);
  EXPECT_EQ(bytes(ours, ours + len), qz_test::extension_value(ext));
  CRYPTO_free(ours, __FILE__, __LINE__);
  // The decoded policies are a separate structure, so ext can still be printed after they are
  // freed.
  CERTIFICATEPOLICIES_free(pols);
  // certtool puts the notice first.
  EXPECT_EQ(qz_test::extension_printed(ext, 0),
            "Policy: 1.3.6.1.4.1.5484.1.10.99.1.0\n  User Notice:\n    Explicit Text: First policy\n"
            "  CPS: http://www.example.com/one\nPolicy: 1.3.6.1.4.1.5484.1.10.99.1.1\n"
            "  CPS: http://www.example.com/two\n");
  X509_free(cert);
  EXPECT_EQ(ERR_get_error(), 0u);
}

using V3CpolsAllocationTest = qz_test::ExtensionConfTest;

// Uses the shared fixture directly instead of V3CpolsTest, whose SetUp loads the sections at once:
// the counting allocator has to be installed before anything it will be asked to free is
// allocated.
TEST_F(V3CpolsAllocationTest, FailedAllocationsLeaveNothingBehind) {
  ASSERT_TRUE(qz_test::counting_allocator::install());
  load_sections(sections);
  // The error queue exists before allocations fail.
  EXPECT_EQ(extension("certificatePolicies", "@no_such"), nullptr);
  // Drops the entries of the refusal that was made just to bring the queue into being.
  ERR_clear_error();
  // The value goes through sections, notices, the ia5org switch and a plain identifier, to reach
  // as many allocations as it can. A result of n means that the attempts with 0 to n - 1
  // allocations allowed all failed, each checked for leftover blocks, and that n were enough. The
  // lower bound guards against a run in which hardly any allocation was made to fail.
  EXPECT_GT(failed_attempts("certificatePolicies", "@pol_full, ia5org, @pol_one, 1.2.3"), 20);
}

}  // namespace
