// The signature facts record, the signature dump and the library's texts.
#include <gtest/gtest.h>

#include <string>

#include "crypto/x509/x509_local.h"
#include "support/opener_fixture.h"
#include "tolvane/bio.h"
#include "tolvane/err.h"
#include "tolvane/x509.h"

namespace {

using X509TextTest = qz_test::OpenerTest;

// Three independent checks: a signature record is written and read back, bytes are dumped through
// a memory BIO and compared as text, and packed error codes are turned into strings. Only the dump
// cases share a helper, which builds its input from a length and an indent.
TEST(SignatureFacts, SetThenGetEachField) {
  X509_SIG_INFO info{};
  X509_SIG_INFO_set(&info, 672, 6, 128, X509_SIG_INFO_TLS);
  int md = 0, pk = 0, bits = 0;
  uint32_t flags = 0;
  // The return value reports the valid flag alone, so it is 0 here although all four fields come
  // back filled.
  EXPECT_EQ(X509_SIG_INFO_get(&info, &md, &pk, &bits, &flags), 0) << "not marked valid";
  EXPECT_EQ(md, 672);
  EXPECT_EQ(pk, 6);
  EXPECT_EQ(bits, 128);
  EXPECT_EQ(flags, uint32_t{X509_SIG_INFO_TLS});
  X509_SIG_INFO_set(&info, 0, 912, -1, X509_SIG_INFO_VALID);
  // Null outputs are skipped, so a caller may ask for one field.
  EXPECT_EQ(X509_SIG_INFO_get(&info, nullptr, &pk, nullptr, nullptr), 1);
  EXPECT_EQ(pk, 912);
}

std::string dump(int length, int indent) {
  ASN1_STRING* s = ASN1_STRING_new();
  std::string bytes;
  // Multiples of 17 give 00, 11, up to ff at i = 15; then 272 keeps its low byte, 10.
  for (int i = 0; i < length; ++i) bytes.push_back(static_cast<char>(i * 17));
  ASN1_STRING_set(s, bytes.data(), length);
  BIO* bio = BIO_new(BIO_s_mem());
  EXPECT_EQ(X509_signature_dump(bio, s, indent), 1);
  char* data;
  long n = BIO_get_mem_data(bio, &data);
  // The bytes belong to the BIO, so they are copied before it is freed.
  std::string out(data, static_cast<size_t>(n));
  BIO_free(bio);
  ASN1_STRING_free(s);
  return out;
}

TEST_F(X509TextTest, SignatureDumpBreaksEvery18Bytes) {
  EXPECT_EQ(dump(0, 4), "\n");
  EXPECT_EQ(dump(2, 3), "\n   00:11\n");
  std::string line = "00:11:22:33:44:55:66:77:88:99:aa:bb:cc:dd:ee:ff:10:21:";
  // Byte 18 is 18 * 17 = 306, low byte 32, and starts a second indented line.
  EXPECT_EQ(dump(19, 2), "\n  " + line + "\n  32\n");
  EXPECT_EQ(dump(18, 0), "\n" + line.substr(0, line.size() - 1) + "\n") << "no colon after the last byte";
}

TEST_F(X509TextTest, TextsLoadOnce) {
  EXPECT_EQ(ERR_load_X509_strings(), 1);
  EXPECT_EQ(ERR_load_X509_strings(), 1);
  EXPECT_STREQ(ERR_func_error_string(ERR_PACK(ERR_LIB_X509, X509_F_X509_PUBKEY_DECODE, 0)), "x509_pubkey_decode");
  EXPECT_STREQ(ERR_func_error_string(ERR_PACK(ERR_LIB_X509, X509_F_X509_PUBKEY_GET, 0)), "X509_PUBKEY_get");
  EXPECT_STREQ(ERR_reason_error_string(ERR_PACK(ERR_LIB_X509, 0, X509_R_BAD_X509_FILETYPE)), "bad x509 filetype");
  EXPECT_STREQ(ERR_reason_error_string(ERR_PACK(ERR_LIB_X509, 0, X509_R_INVALID_ATTRIBUTES)), "invalid attributes");
  // A reason code without a text must give null, not a placeholder.
  EXPECT_EQ(ERR_reason_error_string(ERR_PACK(ERR_LIB_X509, 0, 102)), nullptr) << "102 has no text";
  EXPECT_STREQ(ERR_lib_error_string(ERR_PACK(ERR_LIB_X509, 0, 0)), "x509 certificate routines");
}

}  // namespace
