// Verification codes and their texts.
#include <gtest/gtest.h>

#include <string>

#include "support/opener_fixture.h"
#include "tolvane/x509_vfy.h"

namespace {

using VerifyCodesTest = qz_test::OpenerTest;

// A sample of the codes, including the neighbours of gaps in the numbering such as 75 and 79.
TEST_F(VerifyCodesTest, EachCodeHasItsText) {
  const struct {
    long code;
    const char* text;
  } cases[] = {
      {0, "ok"},
      {1, "unspecified certificate verification error"},
      {4, "unable to decrypt certificate's signature"},
      {13, "format error in certificate's notBefore field"},
      {17, "out of memory"},
      {37, "invalid non-CA certificate (has CA markings)"},
      {40, "proxy certificates not allowed, please set the appropriate flag"},
      {44, "Different CRL scope"},
      {46, "RFC 3779 resource not subset of parent's resources"},
      {55, "Path Loop"},
      {61, "Suite B: cannot sign P-384 with P-256"},
      {62, "Hostname mismatch"},
      {71, "Certificate Transparency required, but no valid SCTs found"},
      {75, "OCSP unknown cert"},
      {79, "Certificate public key has explicit ECC parameters"},
  };
  // Wrapped in std::string because comparing two char pointers would compare addresses, not texts.
  for (const auto& c : cases) EXPECT_EQ(std::string(X509_verify_cert_error_string(c.code)), c.text) << c.code;
}

TEST_F(VerifyCodesTest, UndefinedCodesShareOneText) {
  // 76 to 78 lie in the gap between the defined codes 75 and 79, and 80 lies just past it. -79
  // makes sure that a negated code isn't taken for its positive twin.
  for (long code : {76L, 77L, 78L, 80L, 1000L, -1L, -79L, 0x7fffffffL}) {
    const char* text = X509_verify_cert_error_string(code);
    // Has to stop the test on null, since building a std::string from a null pointer is undefined.
    ASSERT_NE(text, nullptr) << code;
    EXPECT_EQ(std::string(text), "unknown certificate verification error") << code;
  }
}

}  // namespace
