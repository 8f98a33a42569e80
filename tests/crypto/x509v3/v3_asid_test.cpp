// AS identifiers: configuration text to DER as asn1crypto reads it, the
// printed form, canonical and non-canonical values, building by program
// calls and the subset test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rfc3779_peer.h"
#include "support/missing_peer.h"
#include "v3_conf_fixture.h"
#include "tolvane/bio.h"
#include "tolvane/bn.h"
#include "tolvane/err.h"
#include "tolvane/objects.h"
#include "tolvane/x509.h"
#include "tolvane/x509v3.h"

namespace {

using bytes = std::vector<unsigned char>;
using qz_test::x509v3_error;

// Only spaces are skipped, so a literal can be grouped by its DER structure: "3004 a102 0500"
// gives the six bytes 30 04 a1 02 05 00.
bytes from_hex(const std::string& text) {
  std::string hex;
  for (char c : text)
    if (c != ' ') hex += c;
  bytes out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

// The decoder moves the pointer it is given, so it gets the local p. Null means the bytes were
// refused; any other result is the caller's to free with ASIdentifiers_free.
ASIdentifiers* decode(const bytes& der) {
  const unsigned char* p = der.data();
  return d2i_ASIdentifiers(nullptr, &p, static_cast<long>(der.size()));
}

// With a null der the encoder allocates the buffer itself, which is why it is released through
// CRYPTO_free. A failed encoding has no positive length and comes back as an empty vector.
bytes encode(ASIdentifiers* asid) {
  unsigned char* der = nullptr;
  const int len = i2d_ASIdentifiers(asid, &der);
  bytes out(der, der + (len > 0 ? len : 0));
  CRYPTO_free(der, __FILE__, __LINE__);
  return out;
}

std::string printed(ASIdentifiers* asid, int indent) {
  BIO* out = BIO_new(BIO_s_mem());
  EXPECT_EQ(X509V3_EXT_get_nid(NID_sbgp_autonomousSysNum)->i2r(nullptr, asid, out, indent), 1);
  char* data = nullptr;
  const long len = BIO_get_mem_data(out, &data);
  // The memory BIO owns the bytes and puts no zero after them, so they are copied by length,
  // before BIO_free releases them.
  std::string s(data, static_cast<std::size_t>(len));
  BIO_free(out);
  return s;
}

// The new number is the caller's until X509v3_asid_add_id_or_range accepts it; from then on the
// ASIdentifiers frees it.
ASN1_INTEGER* integer(long v) {
  ASN1_INTEGER* i = ASN1_INTEGER_new();
  ASN1_INTEGER_set(i, v);
  return i;
}

// RFC 3779 section 3.3: AS numbers 135, 3000-3999 and 5001, RDIs inherited.
constexpr const char rfc_example_der[] = "301a a014 3012 02020087 3008 02020bb8 02020f9f 02021389 a102 0500";

class V3AsidTest : public qz_test::ExtensionConfTest {
 protected:
  void SetUp() override {
    qz_test::ExtensionConfTest::SetUp();
    load_sections("[s]\nx = y\n");
  }
  // An empty result stands for a refused text, and the errors stay on the queue for the caller to
  // read.
  bytes der_of(const char* value) {
    X509_EXTENSION* ext = extension("sbgp-autonomousSysNum", value);
    if (ext == nullptr) return {};
    const bytes der = qz_test::extension_value(ext);
    X509_EXTENSION_free(ext);
    return der;
  }
};

TEST_F(V3AsidTest, ConfigurationTextToDerAsAsn1cryptoReadsIt) {
  QZ_REQUIRE_PEER(qz_test::asn1crypto_available(), "asn1crypto");
  // The expected DER is canonical whatever the order of the text: entries rise, neighbours merge
  // (1-5, 6 and 7-9 become 1-9, while 1 and 3 stay apart), and a0 for AS precedes a1 for RDI. In
  // the last row 4294967295 needs a leading zero byte to stay positive, and 18446744073709551616
  // is 2^64, nine bytes of content.
  const struct {
    const char* value;
    const char* der;
    const char* peer;
    const char* print;
  } cases[] = {
      {"AS:5001, RDI:inherit, AS:3000-3999, AS:135", rfc_example_der, "asnum 135,3000-3999,5001; rdi inherit",
       "  Autonomous System Numbers:\n    135\n    3000-3999\n    5001\n  Routing Domain Identifiers:\n"
       "    inherit\n"},
      {"AS:1, AS:2", "300c a00a 3008 3006 020101 020102", "asnum 1-2", "  Autonomous System Numbers:\n    1-2\n"},
      {"AS:1, AS:3", "300a a008 3006 020101 020103", "asnum 1,3", "  Autonomous System Numbers:\n    1\n    3\n"},
      {"AS:1-5, AS:6, AS:7 - 9", "300c a00a 3008 3006 020101 020109", "asnum 1-9",
       "  Autonomous System Numbers:\n    1-9\n"},
      {"RDI:inherit", "3004 a102 0500", "rdi inherit", "  Routing Domain Identifiers:\n    inherit\n"},
      {"RDI:7, AS:inherit", "300b a002 0500 a105 3003 020107", "asnum inherit; rdi 7",
       "  Autonomous System Numbers:\n    inherit\n  Routing Domain Identifiers:\n    7\n"},
      {"AS:4294967295-18446744073709551616", "3018 a016 3014 3012 020500ffffffff 0209010000000000000000",
       "asnum 4294967295-18446744073709551616",
       "  Autonomous System Numbers:\n    4294967295-18446744073709551616\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    const bytes der = der_of(c.value);
    ASSERT_FALSE(der.empty());
    EXPECT_EQ(qz_test::hex_of(der), qz_test::hex_of(from_hex(c.der)));
    EXPECT_EQ(qz_test::rfc3779_peer_text("asid", der), c.peer);
    ASIdentifiers* asid = decode(der);
    ASSERT_NE(asid, nullptr);
    EXPECT_EQ(X509v3_asid_is_canonical(asid), 1);
    EXPECT_EQ(printed(asid, 2), c.print);
    EXPECT_EQ(encode(asid), der);
    ASIdentifiers_free(asid);
  }
}

TEST_F(V3AsidTest, RefusedConfigurationText) {
  // Two stages refuse. Reading the text catches malformed entries and a range that runs backwards,
  // such as 10-5; canonizing catches entries that are fine alone but overlap, such as 1-5 with 3.
  // Order matters for inheritance: a number after inherit is reported as ERR_R_MALLOC_FAILURE, so
  // that reason alone does not prove that memory ran out.
  const struct {
    const char* value;
    int func;
    int reason;
  } cases[] = {
      {"AS:10-5", X509V3_F_V2I_ASIDENTIFIERS, X509V3_R_EXTENSION_VALUE_ERROR},
      {"AS:10 5", X509V3_F_V2I_ASIDENTIFIERS, X509V3_R_INVALID_ASNUMBER},
      {"AS:x", X509V3_F_V2I_ASIDENTIFIERS, X509V3_R_INVALID_ASNUMBER},
      {"AS:-5", X509V3_F_V2I_ASIDENTIFIERS, X509V3_R_INVALID_ASNUMBER},
      {"AS:5-10x", X509V3_F_V2I_ASIDENTIFIERS, X509V3_R_INVALID_ASRANGE},
      {"AS:5-", X509V3_F_V2I_ASIDENTIFIERS, X509V3_R_INVALID_ASRANGE},
      {"XS:5", X509V3_F_V2I_ASIDENTIFIERS, X509V3_R_EXTENSION_NAME_ERROR},
      {"AS:5, AS:inherit", X509V3_F_V2I_ASIDENTIFIERS, X509V3_R_INVALID_INHERITANCE},
      {"AS:inherit, AS:5", X509V3_F_V2I_ASIDENTIFIERS, ERR_R_MALLOC_FAILURE},
      {"AS:1-5, AS:3", X509V3_F_ASIDENTIFIERCHOICE_CANONIZE, X509V3_R_EXTENSION_VALUE_ERROR},
      {"RDI:4, RDI:4", X509V3_F_ASIDENTIFIERCHOICE_CANONIZE, X509V3_R_EXTENSION_VALUE_ERROR},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    // Errors left by the row before would otherwise be found first below.
    ERR_clear_error();
    EXPECT_TRUE(der_of(c.value).empty());
    EXPECT_EQ(qz_test::first_x509v3_error(), x509v3_error(c.func, c.reason));
  }
}

TEST(V3AsidCanonical, DecodedValues) {
  qz_test::opener_copy opener;
  // Built on the copy above and therefore declared after it: the scope ends before the copy is
  // destroyed.
  frame::opener_data_scope scope(opener.base());
  const struct {
    const char* name;
    const char* der;
    const char* canonized;  // empty: canonizing refuses
  } cases[] = {
      {"touching identifiers", "300a a008 3006 020101 020102", "300c a00a 3008 3006 020101 020102"},
      {"identifier touching a range", "300f a00d 300b 020101 3006 020102 020105", "300c a00a 3008 3006 020101 020105"},
      {"inverted range", "300c a00a 3008 3006 020105 020101", ""},
      {"overlap", "300f a00d 300b 3006 020101 020105 020103", ""},
      {"empty list", "3004 a002 3000", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Decoding accepts every row, even the inverted range 5-1 and the empty list; whether a value
    // is canonical is asked separately.
    ASIdentifiers* asid = decode(from_hex(c.der));
    ASSERT_NE(asid, nullptr);
    EXPECT_EQ(X509v3_asid_is_canonical(asid), 0);
    const bool canonized = X509v3_asid_canonize(asid) == 1;
    EXPECT_EQ(canonized, *c.canonized != '\0');
    // Canonizing works in place, so encoding the same object shows the merge: 1 and 2-5 turn into
    // the range 1-5.
    if (canonized) EXPECT_EQ(qz_test::hex_of(encode(asid)), qz_test::hex_of(from_hex(c.canonized)));
    ASIdentifiers_free(asid);
    ERR_clear_error();
  }
  EXPECT_EQ(X509v3_asid_is_canonical(nullptr), 1);
  EXPECT_EQ(X509v3_asid_canonize(nullptr), 1);
}

TEST(V3AsidBuild, ProgramCallsAndOwnership) {
  qz_test::opener_copy opener;
  frame::opener_data_scope scope(opener.base());
  ASIdentifiers* asid = ASIdentifiers_new();
  // The entries are added in falling order, 5001 down to 135, which is why the value is not
  // canonical until it is canonized below. A call that returns 1 has taken over its numbers, so
  // they are not freed here.
  EXPECT_EQ(X509v3_asid_add_id_or_range(asid, V3_ASID_ASNUM, integer(5001), nullptr), 1);
  EXPECT_EQ(X509v3_asid_add_id_or_range(asid, V3_ASID_ASNUM, integer(3000), integer(3999)), 1);
  EXPECT_EQ(X509v3_asid_add_id_or_range(asid, V3_ASID_ASNUM, integer(135), nullptr), 1);
  EXPECT_EQ(X509v3_asid_add_inherit(asid, V3_ASID_RDI), 1);
  EXPECT_EQ(X509v3_asid_add_inherit(asid, V3_ASID_RDI), 1);
  EXPECT_EQ(X509v3_asid_inherits(asid), 1);
  // Refused numbers stay the caller's.
  ASN1_INTEGER* kept = integer(9);
  // The routing domains already inherit, so no number can join them. In the same way the AS
  // numbers below already hold a list and cannot turn to inheriting.
  EXPECT_EQ(X509v3_asid_add_id_or_range(asid, V3_ASID_RDI, kept, nullptr), 0);
  EXPECT_EQ(X509v3_asid_add_id_or_range(asid, 2, kept, nullptr), 0);
  EXPECT_EQ(X509v3_asid_add_inherit(asid, V3_ASID_ASNUM), 0);
  EXPECT_EQ(X509v3_asid_add_inherit(asid, 2), 0);
  // Freed once, after two refusals; had either call taken the number, ASIdentifiers_free would
  // free it again.
  ASN1_INTEGER_free(kept);
  EXPECT_EQ(X509v3_asid_is_canonical(asid), 0);
  EXPECT_EQ(X509v3_asid_canonize(asid), 1);
  EXPECT_EQ(qz_test::hex_of(encode(asid)), qz_test::hex_of(from_hex(rfc_example_der)));
  ASIdentifiers_free(asid);
  EXPECT_EQ(X509v3_asid_inherits(nullptr), 0);
}

TEST_F(V3AsidTest, Subset) {
  // AS numbers and routing domains are compared separately: RDI found only in b does no harm, RDI
  // found only in a fails. The range 10-25 fits 1-40, merged from 1-15 and 16-40, but not 1-15
  // with 17-40, because 16 is missing. Inheritance in b gives 0 even where a asks only for AS
  // numbers.
  const struct {
    const char* a;
    const char* b;
    int subset;
  } cases[] = {
      {"AS:10", "AS:1-50", 1},
      {"AS:100", "AS:1-50", 0},
      {"AS:10, AS:20-30", "AS:1-15, AS:20-40", 1},
      {"AS:10-25", "AS:1-15, AS:16-40" /* canonized into 1-40 */, 1},
      {"AS:10-25", "AS:1-15, AS:17-40", 0},
      {"AS:10", "AS:1-50, RDI:1-5", 1},
      {"RDI:3", "AS:1-50", 0},
      {"AS:10, RDI:3", "AS:1-50, RDI:1-5", 1},
      {"AS:10", "AS:1-50, RDI:inherit", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " in " + c.b);
    ASIdentifiers* a = decode(der_of(c.a));
    ASIdentifiers* b = decode(der_of(c.b));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(X509v3_asid_subset(a, b), c.subset);
    EXPECT_EQ(X509v3_asid_subset(a, a), 1);
    // A null first argument asks for nothing and fits; a null second one grants nothing.
    EXPECT_EQ(X509v3_asid_subset(nullptr, b), 1);
    EXPECT_EQ(X509v3_asid_subset(a, nullptr), 0);
    ASIdentifiers_free(a);
    ASIdentifiers_free(b);
  }
}

using V3AsidAllocationTest = qz_test::ExtensionConfTest;

TEST_F(V3AsidAllocationTest, FailedAllocationsLeaveNothingBehind) {
  ASSERT_TRUE(qz_test::counting_allocator::install());
  // This fixture is the base class itself, without the SetUp above, so the section is loaded here,
  // after the counting allocator is in place.
  load_sections("[s]\nx = y\n");
  EXPECT_EQ(extension("sbgp-autonomousSysNum", "XS:1"), nullptr);
  ERR_clear_error();
  EXPECT_GT(failed_attempts("sbgp-autonomousSysNum", "AS:1, AS:2, AS:5-9, RDI:inherit"), 5);
}

}  // namespace
