// IP address blocks: configuration text to DER as asn1crypto reads it,
// the printed form, canonical and non-canonical values, building by
// program calls, ranges of entries and the subset test.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "rfc3779_peer.h"
#include "support/missing_peer.h"
#include "v3_conf_fixture.h"
#include "tolvane/bio.h"
#include "tolvane/err.h"
#include "tolvane/objects.h"
#include "tolvane/x509.h"
#include "tolvane/x509v3.h"

namespace {

using bytes = std::vector<unsigned char>;
using qz_test::x509v3_error;

// Hex digits; blanks between them only group them for reading.
bytes from_hex(const std::string& text) {
  std::string hex;
  for (char c : text)
    if (c != ' ') hex += c;
  bytes out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

IPAddrBlocks* decode(const bytes& der) {
  const unsigned char* p = der.data();
  return reinterpret_cast<IPAddrBlocks*>(
      ASN1_item_d2i(nullptr, &p, static_cast<long>(der.size()), X509V3_EXT_get_nid(NID_sbgp_ipAddrBlock)->it()));
}

bytes encode(IPAddrBlocks* blocks) {
  unsigned char* der = nullptr;
  const int len = ASN1_item_i2d(reinterpret_cast<ASN1_VALUE*>(blocks), &der,
                                X509V3_EXT_get_nid(NID_sbgp_ipAddrBlock)->it());
  bytes out(der, der + (len > 0 ? len : 0));
  CRYPTO_free(der, __FILE__, __LINE__);
  return out;
}

void free_blocks(IPAddrBlocks* blocks) { sk_IPAddressFamily_pop_free(blocks, IPAddressFamily_free); }

std::string printed(IPAddrBlocks* blocks, int indent, int* result = nullptr) {
  BIO* out = BIO_new(BIO_s_mem());
  const int r = X509V3_EXT_get_nid(NID_sbgp_ipAddrBlock)->i2r(nullptr, blocks, out, indent);
  if (result != nullptr) *result = r;
  char* data = nullptr;
  const long len = BIO_get_mem_data(out, &data);
  std::string s(data, static_cast<std::size_t>(len));
  BIO_free(out);
  return s;
}

class V3AddrTest : public qz_test::ExtensionConfTest {
 protected:
  void SetUp() override {
    qz_test::ExtensionConfTest::SetUp();
    load_sections("[s]\nx = y\n");
  }
  bytes der_of(const char* value) {
    X509_EXTENSION* ext = extension("sbgp-ipAddrBlock", value);
    if (ext == nullptr) return {};
    const bytes der = qz_test::extension_value(ext);
    X509_EXTENSION_free(ext);
    return der;
  }
};

struct conf_case {
  const char* value;
  const char* der;     // the extension's value
  const char* peer;    // asn1crypto's reading
  const char* print;   // printed at indent 2
};

// The RFC 3779 example of section 2.3: five IPv4 unicast entries (two
// touching prefixes there become one range) and inherited IPv6.
constexpr const char rfc_example_der[] =
    "3035 302b 0403000101 3024 0304040a0020 0304000a0040 0303000a01 300c 0304040a0230 0304000a0240 0303000a03"
    " 3006 04020002 0500";

const conf_case conf_cases[] = {
    {"IPv4:10.0.0.0/8", "300c300a04020001300403020 00a", "IPv4 10.0.0.0/8", "  IPv4:\n    10.0.0.0/8\n"},
    {"IPv4:10.0.0.0/9", "300d300b040200013005030307 0a00", "IPv4 10.0.0.0/9", "  IPv4:\n    10.0.0.0/9\n"},
    {"IPv4:10.0.0.0-10.0.0.255", "300e300c040200013006030400 0a0000", "IPv4 10.0.0.0/24",
     "  IPv4:\n    10.0.0.0/24\n"},
    {"IPv4:10.0.0.0 - 10.0.0.254", "3015301304020001300d300b0302010a030500 0a0000fe",
     "IPv4 10.0.0.0-10.0.0.254", "  IPv4:\n    10.0.0.0-10.0.0.254\n"},
    {"IPv4:10.0.0.0/24, IPv4:10.0.1.0/24", "300e300c040200013006030401 0a0000", "IPv4 10.0.0.0/23",
     "  IPv4:\n    10.0.0.0/23\n"},
    {"IPv4:10.0.1.0/25, IPv4:10.0.0.0/24", "3015301304020001300d300b0302010a030507 0a000100",
     "IPv4 10.0.0.0-10.0.1.127", "  IPv4:\n    10.0.0.0-10.0.1.127\n"},
    {"IPv4:192.0.2.1", "300f300d040200013007030500 c0000201", "IPv4 192.0.2.1/32",
     "  IPv4:\n    192.0.2.1/32\n"},
    {"IPv4:0.0.0.0/0", "300b300904020001300303 0100", "IPv4 0.0.0.0/0", "  IPv4:\n    0.0.0.0/0\n"},
    {"IPv4-SAFI:1:192.0.2.0/24", "300f300d0403000101300603040 0c00002", "IPv4/1 192.0.2.0/24",
     "  IPv4 (Unicast):\n    192.0.2.0/24\n"},
    {"IPv4-SAFI: 0x80 :\t10.0.0.0/8", "300d300b0403000180300403020 00a", "IPv4/128 10.0.0.0/8",
     "  IPv4 (MPLS-labeled VPN):\n    10.0.0.0/8\n"},
    {"IPv6-SAFI:077:inherit", "3009300704030002 3f0500", "IPv6/63 inherit", "  IPv6 (Unknown SAFI 63): inherit\n"},
    {"IPv6:2001:db8::/32", "300f300d040200023007030500 20010db8", "IPv6 2001:db8::/32",
     "  IPv6:\n    2001:db8::/32\n"},
    {"IPv6:2001:db8::1-2001:db8::ff",
     "302f 302d 04020002 3027 3025 031100 20010db8000000000000000000000001 031000 20010db80000000000000000000000",
     "IPv6 2001:db8::1-2001:db8::ff", "  IPv6:\n    2001:db8:0:0:0:0:0:1-2001:db8:0:0:0:0:0:ff\n"},
    {"IPv6:::/0", "300b300904020002300303 0100", "IPv6 ::/0", "  IPv6:\n    ::/0\n"},
    {"IPv6:inherit, IPv4:inherit", "3010300604020001050030060402000205 00", "IPv4 inherit; IPv6 inherit",
     "  IPv4: inherit\n  IPv6: inherit\n"},
    {"IPv4-SAFI:1:10.0.32.0/20, IPv4-SAFI:1:10.0.64.0/24, IPv4-SAFI:1:10.1.0.0/16, IPv4-SAFI:1:10.2.48.0/20, "
     "IPv4-SAFI:1:10.2.64.0/24, IPv4-SAFI:1:10.3.0.0/16, IPv6:inherit",
     rfc_example_der,
     "IPv4/1 10.0.32.0/20,10.0.64.0/24,10.1.0.0/16,10.2.48.0-10.2.64.255,10.3.0.0/16; IPv6 inherit",
     "  IPv4 (Unicast):\n    10.0.32.0/20\n    10.0.64.0/24\n    10.1.0.0/16\n    10.2.48.0-10.2.64.255\n"
     "    10.3.0.0/16\n  IPv6: inherit\n"},
};

TEST_F(V3AddrTest, ConfigurationTextToDerAsAsn1cryptoReadsIt) {
  QZ_REQUIRE_PEER(qz_test::asn1crypto_available(), "asn1crypto");
  for (const auto& c : conf_cases) {
    SCOPED_TRACE(c.value);
    const bytes der = der_of(c.value);
    ASSERT_FALSE(der.empty());
    EXPECT_EQ(qz_test::hex_of(der), qz_test::hex_of(from_hex(c.der)));
    EXPECT_EQ(qz_test::rfc3779_peer_text("addr", der), c.peer);
    IPAddrBlocks* blocks = decode(der);
    ASSERT_NE(blocks, nullptr);
    EXPECT_EQ(X509v3_addr_is_canonical(blocks), 1);
    EXPECT_EQ(printed(blocks, 2), c.print);
    EXPECT_EQ(encode(blocks), der);
    free_blocks(blocks);
  }
}

TEST_F(V3AddrTest, RefusedConfigurationText) {
  const struct {
    const char* value;
    int reason;  // 0: refused by canonization, which raises nothing of its own
  } cases[] = {
      {"IPv5:10.0.0.0/8", X509V3_R_EXTENSION_NAME_ERROR},
      {"IPv4-SAFI:256:10.0.0.0/8", X509V3_R_INVALID_SAFI},
      {"IPv4-SAFI:1 10.0.0.0/8", X509V3_R_INVALID_SAFI},
      {"IPv4:10.0.0.0/8, IPv4:inherit", X509V3_R_INVALID_INHERITANCE},
      {"IPv4:10.0.0", X509V3_R_INVALID_IPADDRESS},
      {"IPv4:2001:db8::/32", X509V3_R_INVALID_IPADDRESS},
      {"IPv6:10.0.0.1", X509V3_R_INVALID_IPADDRESS},
      {"IPv4:10.0.0.0/33", X509V3_R_EXTENSION_VALUE_ERROR},
      {"IPv6:::/129", X509V3_R_EXTENSION_VALUE_ERROR},
      {"IPv4:10.0.0.0/99999999999", X509V3_R_EXTENSION_VALUE_ERROR},
      {"IPv4:10.0.0.0/8x", X509V3_R_EXTENSION_VALUE_ERROR},
      {"IPv4:10.0.0.0/", X509V3_R_EXTENSION_VALUE_ERROR},
      {"IPv4:10.0.0.5-10.0.0.1", X509V3_R_EXTENSION_VALUE_ERROR},
      {"IPv4:10.0.0.1-", X509V3_R_EXTENSION_VALUE_ERROR},
      {"IPv4:10.0.0.1-10.0.0.2x", X509V3_R_EXTENSION_VALUE_ERROR},
      {"IPv4:10.0.0.1-10.0.0", X509V3_R_INVALID_IPADDRESS},
      {"IPv4:10.0.0.1 x", X509V3_R_EXTENSION_VALUE_ERROR},
      {"IPv4:10.0.0.0/24, IPv4:10.0.0.128/25", 0},
      {"IPv4:10.0.0.0/8, IPv4:10.0.0.0/8", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    ERR_clear_error();
    EXPECT_TRUE(der_of(c.value).empty());
    const unsigned long e = qz_test::first_x509v3_error();
    if (c.reason != 0) EXPECT_EQ(e, x509v3_error(X509V3_F_V2I_IPADDRBLOCKS, c.reason));
  }
}

TEST_F(V3AddrTest, RefusedPairIsTheErrorData) {
  ERR_clear_error();
  EXPECT_TRUE(der_of("IPv4:10.0.0.0/8, IPv4:bad").empty());
  const char* data = nullptr;
  int flags = 0;
  ERR_peek_error_line_data(nullptr, nullptr, &data, &flags);
  unsigned long e;
  std::string found;
  while ((e = ERR_get_error_line_data(nullptr, nullptr, &data, &flags)) != 0)
    if (ERR_GET_REASON(e) == X509V3_R_INVALID_IPADDRESS && data != nullptr) found = data;
  EXPECT_EQ(found, "section:<NULL>,name:IPv4,value:bad");
}

// Values of other encoders that are not in canonical form, and what
// canonizing makes of them (empty: it refuses).
TEST(V3AddrCanonical, DecodedValues) {
  qz_test::opener_copy opener;
  frame::opener_data_scope scope(opener.base());
  const struct {
    const char* name;
    const char* der;
    const char* canonized;
  } cases[] = {
      {"families out of order", "3010300604020002050030060402000105 00", "3010300604020001050030060402000205 00"},
      {"same family twice", "3010300604020001050030060402000105 00", ""},
      {"touching prefixes", "3014 3012 04020001 300c 0304000a0000 0304000a0001", "300e300c040200013006030401 0a0000"},
      {"entries out of order", "3014 3012 04020001 300c 0304000a0001 0304000a0000", ""},
      {"range that is a prefix", "3015301304020001300d300b030200 0a030500 0a0000ff", ""},
      {"inverted range", "3014301204020001300c300a030300 0a01030300 0a00", ""},
      {"empty list", "3008300604020001300 0", ""},
      {"overlapping entries", "3011300f040200013009030200 0a030300 0a01", ""},
      {"address longer than IPv4", "3016 3014 04020001 300e 0306000a00000000 0304000a0001", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    IPAddrBlocks* blocks = decode(from_hex(c.der));
    ASSERT_NE(blocks, nullptr);
    EXPECT_EQ(X509v3_addr_is_canonical(blocks), 0);
    const bool canonized = X509v3_addr_canonize(blocks) == 1;
    EXPECT_EQ(canonized, *c.canonized != '\0');
    if (canonized) EXPECT_EQ(qz_test::hex_of(encode(blocks)), qz_test::hex_of(from_hex(c.canonized)));
    free_blocks(blocks);
  }
  EXPECT_EQ(X509v3_addr_is_canonical(nullptr), 1);
}

// A zero-length bit string that claims unused bits has no last byte to
// mask: it expands to the whole space and changes nothing around it.
TEST(V3AddrCanonical, EmptyBitStringWithUnusedBits) {
  qz_test::opener_copy opener;
  frame::opener_data_scope scope(opener.base());
  IPAddrBlocks* blocks = decode(from_hex("300b300904020001300303 0107"));
  ASSERT_NE(blocks, nullptr);
  IPAddressOrRange* aor =
      sk_IPAddressOrRange_value(sk_IPAddressFamily_value(blocks, 0)->ipAddressChoice->u.addressesOrRanges, 0);
  std::array<unsigned char, 6> min{0x55, 0x55, 0x55, 0x55, 0x55, 0x55}, max{};
  max = min;
  EXPECT_EQ(X509v3_addr_get_range(aor, IANA_AFI_IPV4, min.data() + 1, max.data() + 1, 4), 4);
  EXPECT_EQ(qz_test::hex_of(bytes(min.begin(), min.end())), "550000000055");
  EXPECT_EQ(qz_test::hex_of(bytes(max.begin(), max.end())), "55ffffffff55");
  free_blocks(blocks);
}

TEST(V3AddrPrint, UnknownFamilyAndUnexpandableAddress) {
  qz_test::opener_copy opener;
  frame::opener_data_scope scope(opener.base());
  IPAddrBlocks* other = decode(from_hex("3010 300e 04020003 3008 030301a0b0 030100"));
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(printed(other, 0), "Unknown AFI 3:\n  a0:b0[1]/15\n  [0]/0\n");
  free_blocks(other);
  IPAddrBlocks* longer = decode(from_hex("3010300e04020001300803060 00a00000000"));
  ASSERT_NE(longer, nullptr);
  int result = 1;
  printed(longer, 0, &result);
  EXPECT_EQ(result, 0);
  free_blocks(longer);
}

TEST(V3AddrBuild, ProgramCallsMakeWhatTheTextMakes) {
  qz_test::opener_copy opener;
  frame::opener_data_scope scope(opener.base());
  IPAddrBlocks* blocks = sk_IPAddressFamily_new_null();
  const unsigned unicast = 1;
  unsigned char a[16] = {10, 0, 32, 0};
  EXPECT_EQ(X509v3_addr_add_prefix(blocks, IANA_AFI_IPV4, &unicast, a, 20), 1);
  unsigned char lo[4] = {10, 2, 48, 0}, hi[4] = {10, 2, 64, 255};
  EXPECT_EQ(X509v3_addr_add_range(blocks, IANA_AFI_IPV4, &unicast, lo, hi), 1);
  const unsigned char more[][4] = {{10, 3, 0, 0}, {10, 1, 0, 0}, {10, 0, 64, 0}};
  const int lengths[] = {16, 16, 24};
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(X509v3_addr_add_prefix(blocks, IANA_AFI_IPV4, &unicast, const_cast<unsigned char*>(more[i]), lengths[i]),
              1);
  EXPECT_EQ(X509v3_addr_add_inherit(blocks, IANA_AFI_IPV6, nullptr), 1);
  EXPECT_EQ(X509v3_addr_add_inherit(blocks, IANA_AFI_IPV6, nullptr), 1);
  EXPECT_EQ(X509v3_addr_inherits(blocks), 1);
  // A family holds either addresses or inheritance.
  EXPECT_EQ(X509v3_addr_add_inherit(blocks, IANA_AFI_IPV4, &unicast), 0);
  EXPECT_EQ(X509v3_addr_add_prefix(blocks, IANA_AFI_IPV6, nullptr, a, 8), 0);
  // A prefix longer than the address is refused before anything changes.
  EXPECT_EQ(X509v3_addr_add_prefix(blocks, IANA_AFI_IPV4, nullptr, a, 33), 0);
  EXPECT_EQ(X509v3_addr_add_prefix(blocks, IANA_AFI_IPV4, nullptr, a, -1), 0);
  EXPECT_EQ(sk_IPAddressFamily_num(blocks), 2);
  EXPECT_EQ(X509v3_addr_is_canonical(blocks), 0);
  EXPECT_EQ(X509v3_addr_canonize(blocks), 1);
  EXPECT_EQ(qz_test::hex_of(encode(blocks)), qz_test::hex_of(from_hex(rfc_example_der)));

  IPAddressFamily* v4 = sk_IPAddressFamily_value(blocks, 0);
  EXPECT_EQ(X509v3_addr_get_afi(v4), 1u);
  EXPECT_EQ(X509v3_addr_get_afi(nullptr), 0u);
  IPAddressOrRange* range = sk_IPAddressOrRange_value(v4->ipAddressChoice->u.addressesOrRanges, 3);
  unsigned char min[16], max[16];
  EXPECT_EQ(X509v3_addr_get_range(range, IANA_AFI_IPV4, min, max, 16), 4);
  EXPECT_EQ(qz_test::hex_of(bytes(min, min + 4)) + "-" + qz_test::hex_of(bytes(max, max + 4)), "0a023000-0a0240ff");
  EXPECT_EQ(X509v3_addr_get_range(range, IANA_AFI_IPV4, min, max, 3), 0);
  EXPECT_EQ(X509v3_addr_get_range(range, 3, min, max, 16), 0);
  EXPECT_EQ(X509v3_addr_get_range(nullptr, IANA_AFI_IPV4, min, max, 16), 0);
  free_blocks(blocks);
}

TEST(V3AddrBuild, FamilyKeyShorterThanTwoBytesHasNoAfi) {
  qz_test::opener_copy opener;
  frame::opener_data_scope scope(opener.base());
  IPAddrBlocks* blocks = decode(from_hex("3007300504010105 00"));
  ASSERT_NE(blocks, nullptr);
  EXPECT_EQ(X509v3_addr_get_afi(sk_IPAddressFamily_value(blocks, 0)), 0u);
  free_blocks(blocks);
}

TEST_F(V3AddrTest, Subset) {
  struct sets {
    const char* a;
    const char* b;
    int subset;
  } cases[] = {
      {"IPv4:10.0.1.0/24", "IPv4:10.0.0.0/16", 1},
      {"IPv4:10.0.0.0/16", "IPv4:10.0.1.0/24", 0},
      {"IPv4:10.0.1.0/24, IPv4:10.0.3.0/24", "IPv4:10.0.0.0/23, IPv4:10.0.3.0-10.0.3.255", 1},
      {"IPv4:10.0.1.0-10.0.3.7", "IPv4:10.0.0.0/23, IPv4:10.0.3.0/24", 0},
      {"IPv4:10.0.1.0/24", "IPv4-SAFI:1:10.0.0.0/8", 0},
      {"IPv4:10.0.1.0/24", "IPv4:10.0.0.0/8, IPv6:inherit", 0},
      {"IPv6:2001:db8::/48", "IPv4:10.0.0.0/8, IPv6:2001:db8::/32", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " in " + c.b);
    IPAddrBlocks* a = decode(der_of(c.a));
    IPAddrBlocks* b = decode(der_of(c.b));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(X509v3_addr_subset(a, b), c.subset);
    EXPECT_EQ(X509v3_addr_subset(a, a), 1);
    EXPECT_EQ(X509v3_addr_subset(nullptr, b), 1);
    EXPECT_EQ(X509v3_addr_subset(a, nullptr), 0);
    free_blocks(a);
    free_blocks(b);
  }
}

using V3AddrAllocationTest = qz_test::ExtensionConfTest;

TEST_F(V3AddrAllocationTest, FailedAllocationsLeaveNothingBehind) {
  ASSERT_TRUE(qz_test::counting_allocator::install());
  load_sections("[s]\nx = y\n");
  // The error queue exists before allocations fail.
  EXPECT_EQ(extension("sbgp-ipAddrBlock", "IPv5:1"), nullptr);
  ERR_clear_error();
  EXPECT_GT(failed_attempts("sbgp-ipAddrBlock", "IPv4:10.0.0.0/24, IPv4:10.0.1.0/24, IPv6:inherit"), 5);
}

}  // namespace
