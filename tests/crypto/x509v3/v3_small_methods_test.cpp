// The string, integer, reason and extended key usage methods, from text
// and printed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ext_helpers.h"
#include "peer_decode.h"
#include "support/opener_fixture.h"
#include "tolvane/bio.h"
#include "tolvane/err.h"
#include "tolvane/objects.h"
#include "tolvane/x509.h"
#include "tolvane/x509v3.h"

namespace {

using V3SmallMethodsTest = qz_test::OpenerTest;
using bytes = std::vector<unsigned char>;

using made = qz_test::made_extension;

made from_text(const char* name, const char* value) { return qz_test::extension_from_text(name, value); }
made from_der(int nid, const bytes& der) { return qz_test::extension_from_der(nid, der); }

TEST_F(V3SmallMethodsTest, StringsFromTextAndPrinted) {
  const made m = from_text("nsComment", "a comment");
  // The second byte is the length: nine characters, the space included.
  EXPECT_EQ(m.der, (bytes{0x16, 0x09, 'a', ' ', 'c', 'o', 'm', 'm', 'e', 'n', 't'}));
  EXPECT_EQ(m.printed, "a comment");
  EXPECT_EQ(m.result, 1);
  EXPECT_EQ(from_text("nsBaseUrl", "http://x/").printed, "http://x/");
  // An empty string has no text: not printed.
  const made empty = from_der(NID_Netscape_Comment, {0x16, 0x00});
  // The zero result comes with an empty error queue: nothing was printed, but nothing is reported
  // as an error either.
  EXPECT_EQ(empty.result, 0);
  EXPECT_EQ(empty.printed, "");
  EXPECT_EQ(ERR_get_error(), 0u);
}

TEST_F(V3SmallMethodsTest, IntegersAndReasons) {
  EXPECT_EQ(from_der(NID_X509v3_CRL_Number, {0x02, 0x01, 0x05}).printed, "5");
  // Seventeen bytes, a 1 followed by sixteen zero bytes, make 2^128. A number this large is
  // printed in hex with its leading zero, while the 5 above is printed in decimal.
  EXPECT_EQ(from_der(NID_X509v3_Delta_CRL_Indicator,
                     {0x02, 0x11, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})
                .printed,
            "0x0100000000000000000000000000000000");
  const made inhibit = from_text("inhibitAnyPolicy", "2");
  EXPECT_EQ(inhibit.der, (bytes{0x02, 0x01, 0x02}));
  EXPECT_EQ(inhibit.printed, "2");
  EXPECT_EQ(from_der(NID_X509v3_CRL_Reason_Code, {0x0a, 0x01, 0x01}).printed, "Key Compromise");
  // Reason 7 has no name and falls back to its number; 1 and 10 on either side of it have names.
  EXPECT_EQ(from_der(NID_X509v3_CRL_Reason_Code, {0x0a, 0x01, 0x07}).printed, "7");
  EXPECT_EQ(from_der(NID_X509v3_CRL_Reason_Code, {0x0a, 0x01, 0x0a}).printed, "AA Compromise");
  X509V3_CTX ctx{};
  // This extension can be read and printed, but not made from text.
  EXPECT_EQ(X509V3_EXT_nconf(nullptr, &ctx, "crlNumber", "5"), nullptr);
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_error()), X509V3_R_EXTENSION_SETTING_NOT_SUPPORTED);
  ERR_clear_error();
}

TEST_F(V3SmallMethodsTest, ExtendedKeyUsageByNameOrNumber) {
  // Mixes a short name, a long name and dotted numbers. Known usages print by their long name
  // whichever way they were given; 1.2.3 has none and stays dotted.
  const made m = from_text("extendedKeyUsage", "serverAuth, TLS Web Client Authentication, 1.3.6.1.5.5.7.3.4, 1.2.3");
  EXPECT_EQ(m.printed, "TLS Web Server Authentication, TLS Web Client Authentication, E-mail Protection, 1.2.3");
  // Only this comparison depends on asn1crypto; the rest of the test runs without it.
  if (qz_test::asn1crypto_available()) {
    EXPECT_EQ(qz_test::asn1crypto_eval("x509.ExtKeyUsageSyntax.load(der).native", m.der),
              "['server_auth', 'client_auth', 'email_protection', '1.2.3']");
  }
  EXPECT_EQ(from_text("acceptableResponses", "1.3.6.1.5.5.7.48.1.1").printed, "Basic OCSP Response");
  X509V3_CTX ctx{};
  EXPECT_EQ(X509V3_EXT_nconf(nullptr, &ctx, "extendedKeyUsage", "serverAuth, noSuchUsage"), nullptr);
  unsigned long e, first = 0;
  // Empties the queue from the oldest error on and keeps the first one of the X509V3 library, so
  // errors queued by other libraries do not matter.
  while ((e = ERR_get_error()) != 0) {
    if (first == 0 && ERR_GET_LIB(e) == ERR_LIB_X509V3) first = e;
  }
  EXPECT_EQ(first, ERR_PACK(ERR_LIB_X509V3, X509V3_F_V2I_EXTENDED_KEY_USAGE, X509V3_R_INVALID_OBJECT_IDENTIFIER));
}

}  // namespace
