// S/MIME messages written and read as an application does: through the
// interface of an opened library file (the writer takes its last arguments
// from the stack).
#include <string>

#include "integration/application_test.h"

namespace {

using SmimeCalls = qz_test::ApplicationTest;

std::string mem_text(BIO* bio) {
  char* data = nullptr;
  const long n = BIO_get_mem_data(bio, &data);
  return std::string(data, static_cast<size_t>(n));
}

TEST_F(SmimeCalls, MultipartWithADigestMadeBeforeRoundTrips) {
  X509_ALGOR* alg = X509_ALGOR_new();
  X509_ALGOR_set_md(alg, EVP_sha256());
  TOLVANE_STACK* mdalgs = TOLVANE_sk_new_null();
  TOLVANE_sk_push(mdalgs, alg);
  BIO* out = BIO_new(BIO_s_mem());
  BIO* data = BIO_new(BIO_s_mem());
  BIO_puts(data, "one\ntwo\n");
  // Detached (0x40), the digest re-used (0x8000): the content is copied as
  // it stands, and the algorithm identifier is the "signature".
  ASSERT_EQ(SMIME_write_ASN1(out, reinterpret_cast<ASN1_VALUE*>(alg), data, 0x40 | 0x8000 | SMIME_CRLFEOL,
                             NID_pkcs7_signedData, 0, mdalgs, X509_ALGOR_item()),
            1);
  const std::string message = mem_text(out);
  EXPECT_NE(message.find("micalg=\"sha-256\"; boundary=\"----"), std::string::npos) << message;
  EXPECT_NE(message.find("\r\none\r\ntwo\r\n\r\n------"), std::string::npos) << message;

  BIO* bcont = nullptr;
  ASN1_VALUE* back = SMIME_read_ASN1(out, &bcont, X509_ALGOR_item());
  ASSERT_NE(back, nullptr);
  ASSERT_NE(bcont, nullptr);
  EXPECT_EQ(mem_text(bcont), "one\r\ntwo\r\n");
  EXPECT_EQ(OBJ_obj2nid(reinterpret_cast<X509_ALGOR*>(back)->algorithm), NID_sha256);
  X509_ALGOR_free(reinterpret_cast<X509_ALGOR*>(back));
  BIO_free(bcont);
  BIO_free(data);
  BIO_free(out);
  TOLVANE_sk_pop_free(mdalgs, [](void* a) { X509_ALGOR_free(static_cast<X509_ALGOR*>(a)); });
}

}  // namespace
