// The signed public key and challenge: signing, encoding and its text.
#include <gtest/gtest.h>

#include <string>

#include "crypto/asn1/asn1_test_util.h"
#include "crypto/rsa/certtool_key.h"
#include "support/opener_fixture.h"
#include "tolvane/asn1.h"
#include "tolvane/bio.h"
#include "tolvane/evp.h"
#include "tolvane/x509.h"

namespace {

using namespace asn1_test;

using SpkiTest = qz_test::OpenerTest;

TEST_F(SpkiTest, SignEncodeVerifyAndPrint) {
  const bytes der = hex(certtool_rsa2048_der);
  const unsigned char* p = der.data();
  EVP_PKEY* key = d2i_PrivateKey(6, nullptr, &p, static_cast<long>(der.size()));
  ASSERT_NE(key, nullptr);
  NETSCAPE_SPKI* spki = NETSCAPE_SPKI_new();
  ASSERT_NE(spki, nullptr);
  ASSERT_EQ(X509_PUBKEY_set(&spki->spkac->pubkey, key), 1);
  ASN1_STRING_set(spki->spkac->challenge, "hello", 5);
  // Signing covers the encoding of spkac, so the public key and the challenge must be in place
  // first. The call fills sig_algor and signature and returns the signature length: a 2048-bit RSA
  // key gives 2048 / 8 = 256 bytes.
  ASSERT_EQ(ASN1_item_sign(NETSCAPE_SPKAC_item(), &spki->sig_algor, nullptr, spki->signature, spki->spkac,
                           key, EVP_sha256()),
            256);
  const bytes encoded = encode(i2d_NETSCAPE_SPKI, spki);
  const unsigned char* q = encoded.data();
  NETSCAPE_SPKI* back = d2i_NETSCAPE_SPKI(nullptr, &q, static_cast<long>(encoded.size()));
  ASSERT_NE(back, nullptr);
  // d2i moves q past what it read, so landing on the end shows that no bytes are left over.
  EXPECT_EQ(q, encoded.data() + encoded.size());
  EXPECT_EQ(ASN1_item_verify(NETSCAPE_SPKAC_item(), &back->sig_algor, back->signature, back->spkac, key), 1);

  BIO* out = BIO_new(BIO_s_mem());
  EXPECT_EQ(NETSCAPE_SPKI_print(out, back), 1);
  char* text = nullptr;
  const long n = BIO_get_mem_data(out, &text);
  // The text belongs to the memory BIO and need not end in a zero byte, so it is copied by length
  // before BIO_free.
  const std::string shown(text, static_cast<size_t>(n));
  EXPECT_EQ(shown.rfind("Netscape SPKI:\n  Public Key Algorithm: rsaEncryption\n", 0), 0u);
  const size_t sig = shown.find("  Challenge String: hello\n  Signature Algorithm: sha256WithRSAEncryption");
  ASSERT_NE(sig, std::string::npos);
  // 256 signature bytes, 18 a line: 15 lines.
  int lines = 0;
  // Signature lines start with six spaces, the algorithm line with two, so this counts hex lines
  // alone: 14 full lines hold 252 bytes and the fifteenth the last 4.
  for (size_t at = shown.find("\n      ", sig); at != std::string::npos; at = shown.find("\n      ", at + 1)) ++lines;
  EXPECT_EQ(lines, 15);
  EXPECT_EQ(shown.back(), '\n');
  BIO_free(out);
  NETSCAPE_SPKI_free(back);
  NETSCAPE_SPKI_free(spki);
  EVP_PKEY_free(key);
}

}  // namespace
