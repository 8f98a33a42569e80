/*
 * Parses textual IP addresses and compares the resulting bytes. a2i_ipadd fills a caller's buffer
 * and returns the length, 4 or 16, or 0 for bad text, while a2i_IPADDRESS returns the same bytes
 * as a new octet string. a2i_IPADDRESS_NC takes "address/mask" and yields the two joined, 8 or 32
 * bytes. Bad text gives 0 or null and leaves the error queue empty.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crypto/x509v3/v3_local.h"
#include "support/opener_fixture.h"
#include "tolvane/err.h"
#include "tolvane/x509v3.h"

namespace {

using V3IpTextTest = qz_test::OpenerTest;

// Copies the content, so the result stays valid after the string is freed. The string must not be
// null.
std::vector<unsigned char> bytes(const ASN1_OCTET_STRING* os) {
  const unsigned char* p = ASN1_STRING_get0_data(os);
  return {p, p + ASN1_STRING_length(os)};
}

TEST_F(V3IpTextTest, AddressesParseToTheirBytes) {
  const std::vector<unsigned char> zeros(16, 0);
  std::vector<unsigned char> loopback6(16, 0);
  loopback6[15] = 1;
  std::vector<unsigned char> one_end(16, 0);
  // Groups are big-endian, so the group 1 at the front is bytes 00 01 and only byte 1 is set.
  one_end[1] = 1;
  std::vector<unsigned char> mapped(16, 0);
  mapped[10] = mapped[11] = 0xff;
  mapped[12] = 1, mapped[13] = 2, mapped[14] = 3, mapped[15] = 4;
  const std::vector<unsigned char> full = {0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0xab, 0xcd};
  std::vector<unsigned char> middle(16, 0);
  // Groups after "::" are packed against the end: 1234 fills bytes 12 and 13, and 5 becomes 00 05
  // in bytes 14 and 15.
  middle[0] = 0xfe, middle[1] = 0x80, middle[12] = 0x12, middle[13] = 0x34, middle[15] = 5;
  struct {
    const char* text;
    std::vector<unsigned char> ip;
  } cases[] = {
      {"1.2.3.4", {1, 2, 3, 4}},
      {"0.0.0.0", {0, 0, 0, 0}},
      {"255.255.255.255", {255, 255, 255, 255}},
      {" 1. +2.-0.004", {1, 2, 0, 4}},  // blanks and signs as a decimal scan reads them
      {"::", zeros},
      {"::1", loopback6},
      {"1::", one_end},
      {"::ffff:1.2.3.4", mapped},
      {"1:2:3:4:5:6:7:ABcd", full},
      {"fe80::1234:5", middle},
  };
  for (const auto& c : cases) {
    // Sixteen bytes hold either kind; an IPv4 address uses the first four.
    unsigned char ip[16];
    EXPECT_EQ(a2i_ipadd(ip, c.text), static_cast<int>(c.ip.size())) << c.text;
    ASN1_OCTET_STRING* os = a2i_IPADDRESS(c.text);
    ASSERT_NE(os, nullptr) << c.text;
    EXPECT_EQ(bytes(os), c.ip) << c.text;
    ASN1_OCTET_STRING_free(os);
  }
}

TEST_F(V3IpTextTest, MalformedAddressesFailWithoutAnError) {
  const char* cases[] = {
      "", "1.2.3", "1.2.3.4.5", "256.1.1.1", "1.2.3.-1", "1.2.3.4 ", "1.2.3.4x", "1.2.3.4/8",
      "1 .2.3.4", "1..2.3", "99999999999999999999.1.1.1",
      "1::2::3", "1:2:3:4:5:6:7:8:9", "12345::", ":1", "1:", ":::", "1:::2", "::1:2:3:4:5:6:7:8",
      "1:2:3:4:5:6:7", "g::", "1.2.3.4::", "::1.2.3.4:1", "1:2:3:4:5:6:7:1.2.3.4", "::1.2.3.4 ",
      "::1.2.3",
  };
  for (const char* text : cases) {
    unsigned char ip[16];
    EXPECT_EQ(a2i_ipadd(ip, text), 0) << text;
    EXPECT_EQ(a2i_IPADDRESS(text), nullptr) << text;
    EXPECT_EQ(ERR_get_error(), 0u) << text;
  }
  EXPECT_EQ(a2i_IPADDRESS(nullptr), nullptr);
}

TEST_F(V3IpTextTest, AddressAndMaskAreOfOneKind) {
  ASN1_OCTET_STRING* v4 = a2i_IPADDRESS_NC("10.0.0.0/255.0.0.0");
  ASSERT_NE(v4, nullptr);
  EXPECT_EQ(bytes(v4), (std::vector<unsigned char>{10, 0, 0, 0, 255, 0, 0, 0}));
  ASN1_OCTET_STRING_free(v4);
  ASN1_OCTET_STRING* v6 = a2i_IPADDRESS_NC("2001:db8::/ffff:ffff::");
  ASSERT_NE(v6, nullptr);
  std::vector<unsigned char> want(32, 0);
  want[0] = 0x20, want[1] = 0x01, want[2] = 0x0d, want[3] = 0xb8;
  // The mask starts at byte 16, right after the address, and ffff:ffff covers its first four
  // bytes.
  want[16] = want[17] = want[18] = want[19] = 0xff;
  EXPECT_EQ(bytes(v6), want);
  ASN1_OCTET_STRING_free(v6);
  // A mask is written as an address of the same kind, so a prefix length such as "/8" is refused,
  // as are a missing half and a second slash.
  for (const char* text : {"10.0.0.0/ffff::", "10.0.0.0", "10.0.0.0/", "/255.0.0.0", "10.0.0.0/8",
                           "10.0.0.0/255.0.0.0/1", "::/1.2.3.4"}) {
    EXPECT_EQ(a2i_IPADDRESS_NC(text), nullptr) << text;
  }
  EXPECT_EQ(ERR_get_error(), 0u);
}

}  // namespace
