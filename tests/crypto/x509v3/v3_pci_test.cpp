// Proxy certificate information: language, path length and policy from
// configuration text (also from sections and files) as asn1crypto reads
// the DER, the printed form, and the refusals.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "peer_decode.h"
#include "v3_conf_fixture.h"
#include "tolvane/err.h"
#include "tolvane/x509.h"
#include "tolvane/x509v3.h"

namespace {

using qz_test::x509v3_error;
using bytes = std::vector<unsigned char>;

// Gives each test a fresh folder with two policy files, reachable from configuration text as
// QZPCI, and two loaded sections. The base SetUp runs first because load_sections comes from it,
// and TearDown undoes the steps in the opposite order.
class V3PciTest : public qz_test::ExtensionConfTest {
 protected:
  void SetUp() override {
    qz_test::ExtensionConfTest::SetUp();
    // mkdtemp writes the final name over the six X characters, so the pattern has to be a writable
    // array.
    char pattern[] = "/tmp/qz_pci_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    standin_set_assign("QZPCI", folder_.c_str());
    // Two blocks and a part of the reader's.
    std::ofstream(folder_ + "/policy.txt") << std::string(4100, 'x') << "yz";
    // Opening the stream for output is enough to create a file with no octets.
    std::ofstream(folder_ + "/empty.txt");
    // pci_sect carries no policy because its language does not allow one.
    load_sections(
        "[pci_sect]\nlanguage = id-ppl-inheritAll\npathlen = 0\n"
        "[pci_file]\nlanguage = 1.2.3\npolicy = file:QZPCI:policy.txt\n");
  }
  void TearDown() override {
    std::system(("rm -rf " + folder_).c_str());
    qz_test::ExtensionConfTest::TearDown();
  }

  std::string folder_;
};

// (path length, language, policy) of the DER as a structure of its own.
constexpr const char read_pci[] =
    "(lambda v: (v['pathlen'].native, v['policy']['language'].dotted, v['policy']['policy'].native))("
    "type('PCI', (core.Sequence,), {'_fields': [('pathlen', core.Integer, {'optional': True}), ('policy', "
    "type('PP', (core.Sequence,), {'_fields': [('language', core.ObjectIdentifier), "
    "('policy', core.OctetString, {'optional': True})]}))]}).load(der))";

// A second decoder reads what the library encoded, so a mistake shared by the library's own
// encoder and decoder would still show. The result is compared as Python's printed tuple: an
// absent field is None, while pathlen 0 has to come out as 0. Policy text a followed by hex 62
// gives b'ab', and pathlen 0x10 gives 16.
TEST_F(V3PciTest, ValuesDecodeInAsn1crypto) {
  if (!qz_test::asn1crypto_available()) GTEST_SKIP() << "asn1crypto is not at hand";
  const struct {
    const char* value;
    const char* decoded;
  } cases[] = {
      {"language:id-ppl-anyLanguage,pathlen:1,policy:text:AB", "(1, '1.3.6.1.5.5.7.21.0', b'AB')"},
      // Policy pairs append; other names are ignored.
      {"language:1.2.3, policy:text:a, other:x, policy:hex:62", "(None, '1.2.3', b'ab')"},
      {"@pci_sect", "(0, '1.3.6.1.5.5.7.21.1', None)"},
      {"critical, language:id-ppl-independent, pathlen:0x10", "(16, '1.3.6.1.5.5.7.21.2', None)"},
  };
  for (const auto& c : cases) {
    X509_EXTENSION* ext = extension("proxyCertInfo", c.value);
    ASSERT_NE(ext, nullptr) << c.value;
    EXPECT_EQ(qz_test::asn1crypto_eval(read_pci, qz_test::extension_value(ext)), c.decoded) << c.value;
    X509_EXTENSION_free(ext);
  }
}

// The policy grows in the order written: 1 octet of text, 4102 from the file by way of the
// section, 1 of text, 4104 in all. The language comes from the section too, so a section may stand
// among direct pairs.
TEST_F(V3PciTest, PolicyFromAFileIsItsWholeContent) {
  X509_EXTENSION* ext = extension("proxyCertInfo", "policy:text:<, @pci_file, policy:text:>");
  ASSERT_NE(ext, nullptr);
  const bytes der = qz_test::extension_value(ext);
  X509_EXTENSION_free(ext);
  // The decoder moves this pointer past what it reads, so der keeps its own start.
  const unsigned char* p = der.data();
  PROXY_CERT_INFO_EXTENSION* pci = d2i_PROXY_CERT_INFO_EXTENSION(nullptr, &p, static_cast<long>(der.size()));
  ASSERT_NE(pci, nullptr);
  const ASN1_OCTET_STRING* policy = pci->proxyPolicy->policy;
  ASSERT_NE(policy, nullptr);
  // Built from the stated length, not up to a null octet. The policy belongs to pci, so it is
  // compared before pci is freed.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(policy->data), static_cast<std::size_t>(policy->length)),
            "<" + std::string(4100, 'x') + "yz>");
  PROXY_CERT_INFO_EXTENSION_free(pci);
}

// The path length prints in hexadecimal, so 10 becomes 0A, and an absent one prints as infinite.
// An absent policy prints no line, while an empty one still prints its label. The DER row joins a
// policy to a language for which the text form refuses one, so it is given as octets.
TEST_F(V3PciTest, PrintedForms) {
  const struct {
    const char* value;
    int indent;
    const char* text;
  } cases[] = {
      {"language:id-ppl-anyLanguage,pathlen:10,policy:text:AB", 2,
       "  Path Length Constraint: 0A\n  Policy Language: Any language\n  Policy Text: AB\n"},
      {"language:1.2.3", 0, "Path Length Constraint: infinite\nPolicy Language: 1.2.3\n"},
      // Built here: no path length, the inherit-all language, an empty policy.
      {"DER:300e300c06082b060105050715010400", 1,
       " Path Length Constraint: infinite\n Policy Language: Inherit all\n Policy Text: \n"},
  };
  for (const auto& c : cases) {
    X509_EXTENSION* ext = extension("proxyCertInfo", c.value);
    ASSERT_NE(ext, nullptr) << c.value;
    EXPECT_EQ(qz_test::extension_printed(ext, c.indent), c.text) << c.value;
    X509_EXTENSION_free(ext);
  }
  // Printing must not leave errors behind, not even for 1.2.3, which prints as numbers.
  EXPECT_EQ(ERR_get_error(), 0u);
}

// A repeated language or path length is refused at the second pair, by the function that handles
// single pairs. Whether a policy suits the language is reported by R2I_PCI instead, and the answer
// is the same with the policy before or after the language.
TEST_F(V3PciTest, BadTextIsRefusedWithItsReason) {
  const struct {
    const char* value;
    unsigned long error;  // held by the queue
  } cases[] = {
      {"pathlen:1", x509v3_error(X509V3_F_R2I_PCI, X509V3_R_NO_PROXY_CERT_POLICY_LANGUAGE_DEFINED)},
      {"language:id-ppl-anyLanguage, language:1.2.3",
       x509v3_error(X509V3_F_PROCESS_PCI_VALUE, X509V3_R_POLICY_LANGUAGE_ALREADY_DEFINED)},
      {"language:id-ppl-independent,policy:text:x",
       x509v3_error(X509V3_F_R2I_PCI, X509V3_R_POLICY_WHEN_PROXY_LANGUAGE_REQUIRES_NO_POLICY)},
      {"policy:hex:00, language:id-ppl-inheritAll",
       x509v3_error(X509V3_F_R2I_PCI, X509V3_R_POLICY_WHEN_PROXY_LANGUAGE_REQUIRES_NO_POLICY)},
      {"language:no.such", x509v3_error(X509V3_F_PROCESS_PCI_VALUE, X509V3_R_INVALID_OBJECT_IDENTIFIER)},
      {"language:ffdhe2048", x509v3_error(X509V3_F_PROCESS_PCI_VALUE, X509V3_R_INVALID_OBJECT_IDENTIFIER)},
      {"language:1.2.3, pathlen:1, pathlen:2",
       x509v3_error(X509V3_F_PROCESS_PCI_VALUE, X509V3_R_POLICY_PATH_LENGTH_ALREADY_DEFINED)},
      {"language:1.2.3, pathlen:x", x509v3_error(X509V3_F_PROCESS_PCI_VALUE, X509V3_R_POLICY_PATH_LENGTH)},
      {"language:1.2.3, policy:base64:eA==",
       x509v3_error(X509V3_F_PROCESS_PCI_VALUE, X509V3_R_INCORRECT_POLICY_SYNTAX_TAG)},
      {"language:1.2.3, policy:file:QZPCI:absent.txt", x509v3_error(X509V3_F_PROCESS_PCI_VALUE, ERR_R_BIO_LIB)},
      {"language:1.2.3, policy:file:QZPCI:empty.txt", x509v3_error(X509V3_F_PROCESS_PCI_VALUE, ERR_R_MALLOC_FAILURE)},
      {"language", x509v3_error(X509V3_F_R2I_PCI, X509V3_R_INVALID_PROXY_POLICY_SETTING)},
      {"@no_such", x509v3_error(X509V3_F_R2I_PCI, X509V3_R_INVALID_SECTION)},
      {"language:1.2.3, policy:hex:zz", x509v3_error(X509V3_F_X509V3_EXT_NCONF, X509V3_R_ERROR_IN_EXTENSION)},
  };
  for (const auto& c : cases) {
    ERR_clear_error();
    EXPECT_EQ(extension("proxyCertInfo", c.value), nullptr) << c.value;
    // One refusal can queue several errors, so the whole queue is drained and the expected code
    // may stand anywhere in it.
    bool seen = false;
    while (const unsigned long e = ERR_get_error()) seen = seen || e == c.error;
    EXPECT_TRUE(seen) << c.value;
  }
}

TEST_F(V3PciTest, ARefusedPairIsNamed) {
  ERR_clear_error();
  EXPECT_EQ(extension("proxyCertInfo", "language:1.2.3, policy:text:a, policy:hex:zz"), nullptr);
  // The hexadecimal reader's own error carries the pair.
  const char* data = nullptr;
  int flags = 0;
  bool named = false;
  while (ERR_get_error_line_data(nullptr, nullptr, &data, &flags) != 0) {
    // The flag is tested first, because the data is read as a string only when the entry says it
    // is one.
    named = named || ((flags & ERR_TXT_STRING) != 0 && std::string(data) == "section:<NULL>,name:policy,value:hex:zz");
  }
  EXPECT_TRUE(named);
}

using V3PciAllocationTest = qz_test::ExtensionConfTest;

// Uses the plain fixture, as no files are needed. The section together with two policy pairs
// covers creating the policy and then extending it.
TEST_F(V3PciAllocationTest, FailedAllocationsLeaveNothingBehind) {
  ASSERT_TRUE(qz_test::counting_allocator::install());
  load_sections("[pci]\nlanguage = 1.2.3\npathlen = 3\n");
  // The error queue exists before allocations fail.
  EXPECT_EQ(extension("proxyCertInfo", "@no_such"), nullptr);
  ERR_clear_error();
  // At least nine attempts have to fail, so a run that stops after the first few allocations does
  // not pass.
  EXPECT_GT(failed_attempts("proxyCertInfo", "@pci, policy:text:a, policy:hex:62"), 8);
}

}  // namespace
