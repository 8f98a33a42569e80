// Integer values as extension text and back.
#include <gtest/gtest.h>

#include <string>

#include "support/opener_fixture.h"
#include "tolvane/asn1.h"
#include "tolvane/bn.h"
#include "tolvane/crypto.h"
#include "tolvane/err.h"
#include "tolvane/x509v3.h"

namespace {

using V3IntTextTest = qz_test::OpenerTest;

// The text of s2i followed by i2s, or "<fail:reason>".
std::string round_trip(const char* text) {
  // The integer made here is the caller's to free, which happens after the text has been read
  // back.
  ASN1_INTEGER* a = s2i_ASN1_INTEGER(nullptr, text);
  if (a == nullptr) {
    // The reason comes from the queue's oldest entry, and the rest is cleared so that one case
    // cannot affect the next.
    unsigned long e = ERR_get_error();
    ERR_clear_error();
    return "<fail:" + std::to_string(ERR_GET_REASON(e)) + ">";
  }
  char* s = i2s_ASN1_INTEGER(nullptr, a);
  std::string out = s != nullptr ? s : "<null>";
  // The sign is a bit in the type, not part of the content bytes. "-0" has to come back as "0"
  // without " neg", so zero carries no sign.
  if (a->type & V_ASN1_NEG) out += " neg";
  CRYPTO_free(s, "test", 0);
  ASN1_INTEGER_free(a);
  return out;
}

TEST_F(V3IntTextTest, TextRoundTrips) {
  const std::string fail = "<fail:" + std::to_string(X509V3_R_BN_DEC2BN_ERROR) + ">";
  struct {
    const char* text;
    std::string expected;
  } cases[] = {
      {"-0x10", "-16 neg"},
      {"-0", "0"},
      {"0X1f", "31"},
      {"123456789", "123456789"},
      // 2^128 - 1 is the first value written in hex.
      {"340282366920938463463374607431768211455", "0xFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF"},
      {"-0x100000000000000000000000000000000", "-0x0100000000000000000000000000000000 neg"},
      {"12a", fail},
      {"0x", fail},
      {"", fail},
      {"--5", fail},
      {nullptr, "<fail:" + std::to_string(X509V3_R_INVALID_NULL_VALUE) + ">"},
  };
  // 2^128 needs 129 bits, so 17 bytes and 34 hex digits, hence the "0x01" start in the expected
  // text.
  for (const auto& c : cases) EXPECT_EQ(round_trip(c.text), c.expected) << (c.text ? c.text : "null");
}

// A null integer yields null text and leaves the error queue empty, unlike null text given to s2i,
// which raises an error.
TEST_F(V3IntTextTest, EnumeratedAndNull) {
  EXPECT_EQ(i2s_ASN1_INTEGER(nullptr, nullptr), nullptr);
  EXPECT_EQ(ERR_peek_error(), 0u);
  ASN1_ENUMERATED* e = ASN1_ENUMERATED_new();
  ASN1_ENUMERATED_set(e, -2);
  char* s = i2s_ASN1_ENUMERATED(nullptr, e);
  ASSERT_NE(s, nullptr);
  EXPECT_STREQ(s, "-2");
  CRYPTO_free(s, "test", 0);
  ASN1_ENUMERATED_free(e);
}

}  // namespace
