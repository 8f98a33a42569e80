// Fetching a certificate or CRL over HTTP fails with an error while the
// OCSP family's exchange is not linked.
#include <gtest/gtest.h>

#include "crypto/x509/x509_later.h"
#include "support/opener_fixture.h"
#include "tolvane/err.h"
#include "tolvane/x509.h"

namespace {

using X509HttpTest = qz_test::OpenerTest;

TEST_F(X509HttpTest, FetchFailsUntilTheExchangeIsLinked) {
  if (OCSP_REQ_CTX_nbio_d2i != nullptr) GTEST_SKIP() << "the exchange is linked; its own tests fetch";
  X509* cert = nullptr;
  X509_CRL* crl = nullptr;
  ERR_clear_error();
  EXPECT_EQ(X509_http_nbio(nullptr, &cert), 0);
  EXPECT_EQ(ERR_get_error(), ERR_PACK(ERR_LIB_X509, 0, X509_R_METHOD_NOT_SUPPORTED));
  EXPECT_EQ(X509_CRL_http_nbio(nullptr, &crl), 0);
  EXPECT_EQ(ERR_get_error(), ERR_PACK(ERR_LIB_X509, 0, X509_R_METHOD_NOT_SUPPORTED));
  EXPECT_EQ(cert, nullptr);
  EXPECT_EQ(crl, nullptr);
}

}  // namespace
