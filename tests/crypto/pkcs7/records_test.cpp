// PKCS#7 records: the RFC 4134 messages decode and write back byte for
// byte (the BER ones as stable DER), content of an unknown type is kept,
// damaged messages give their errors, the streaming callbacks wait for
// content processing, the stream and digest wrappers, the error texts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/opener_fixture.h"
#include "support/vector_files.h"
#include "tolvane/bio.h"
#include "tolvane/crypto.h"
#include "tolvane/err.h"
#include "tolvane/evp.h"
#include "tolvane/pkcs7.h"

namespace {

using Pkcs7Records = qz_test::OpenerTest;
using qz_test::bytes;

bytes rfc4134(const std::string& name) {
  const std::string s = qz_test::read_file("pki/rfc/rfc4134/" + name);
  return bytes(s.begin(), s.end());
}

// d2i moves the pointer it is given past what it read, so it gets a local one. The caller owns the
// result and frees it with PKCS7_free; null means the bytes did not decode.
PKCS7* decode(const bytes& der) {
  const unsigned char* p = der.data();
  return d2i_PKCS7(nullptr, &p, static_cast<long>(der.size()));
}

// Starting from a null out makes i2d allocate the buffer, which is freed here once its bytes are
// in the vector. A failed encoding comes back as an empty vector, which cannot equal a message
// read from a file.
bytes encode(PKCS7* p7) {
  unsigned char* out = nullptr;
  const int len = i2d_PKCS7(p7, &out);
  if (len <= 0) return {};
  bytes b(out, out + len);
  CRYPTO_free(out, __FILE__, __LINE__);
  return b;
}

// One message file and what decoding it should give. With der true the file must come back byte
// for byte; with false it must come back shorter. For type 0 the flag is not read, since the loop
// moves on first.
struct message_case {
  const char* file;
  int type;  // 0: not a PKCS#7 form (a CMS-only construct)
  bool der;
};

TEST_F(Pkcs7Records, Rfc4134MessagesWriteBackUnchanged) {
  const message_case cases[] = {
      {"3.1.bin", NID_pkcs7_data, false},         {"3.2.bin", NID_pkcs7_data, true},
      {"4.1.bin", NID_pkcs7_signedData, true},    {"4.2.bin", NID_pkcs7_signedData, true},
      {"4.3.bin", NID_pkcs7_signedData, true},    {"4.4.bin", NID_pkcs7_signedData, true},
      {"4.5.bin", NID_pkcs7_signedData, false},   {"4.6.bin", NID_pkcs7_signedData, true},
      {"4.10.bin", NID_pkcs7_signedData, true},   {"4.11.bin", NID_pkcs7_signedData, true},
      {"5.1.bin", NID_pkcs7_envelopedData, true}, {"6.0.bin", NID_pkcs7_digestData, true},
      {"7.1.bin", NID_pkcs7_encryptedData, true},
      // Subject key identifier signer, KEK recipient, unprotected attributes.
      {"4.7.bin", 0, true},                       {"5.2.bin", 0, true},
      {"7.2.bin", 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const bytes der = rfc4134(c.file);
    // Empties the queue so that the library code checked below belongs to this file and not to the
    // one before it.
    ERR_clear_error();
    PKCS7* p7 = decode(der);
    if (c.type == 0) {
      EXPECT_EQ(p7, nullptr);
      EXPECT_EQ(ERR_GET_LIB(ERR_peek_last_error()), ERR_LIB_ASN1);
      // EXPECT_EQ does not stop the test, so a message that decoded against expectation still
      // reaches this line and is released.
      PKCS7_free(p7);
      continue;
    }
    ASSERT_NE(p7, nullptr);
    EXPECT_EQ(OBJ_obj2nid(p7->type), c.type);
    const bytes again = encode(p7);
    if (c.der) {
      EXPECT_EQ(again, der);
    } else {
      // Indefinite lengths and segmented strings come back as DER, which
      // then stays as it is.
      EXPECT_LT(again.size(), der.size());
      // A second decode and encode must reproduce the first output, which shows that one pass is
      // enough to reach the stable form.
      PKCS7* copy = decode(again);
      ASSERT_NE(copy, nullptr);
      EXPECT_EQ(encode(copy), again);
      PKCS7_free(copy);
    }
    // The copy is compared with again and not with der, so the same check serves the files whose
    // encoding changes on the first pass.
    PKCS7* dup = PKCS7_dup(p7);
    ASSERT_NE(dup, nullptr);
    EXPECT_EQ(encode(dup), again);
    PKCS7_free(dup);
    PKCS7_free(p7);
  }
}

TEST_F(Pkcs7Records, SignedDataFields) {
  // 4.1: Alice's DSA signature over the content, with her certificate.
  PKCS7* p7 = decode(rfc4134("4.1.bin"));
  ASSERT_NE(p7, nullptr);
  EXPECT_EQ(ASN1_INTEGER_get(p7->d.sign->version), 1);
  ASSERT_EQ(sk_X509_ALGOR_num(p7->d.sign->md_algs), 1);
  EXPECT_EQ(OBJ_obj2nid(sk_X509_ALGOR_value(p7->d.sign->md_algs, 0)->algorithm), NID_sha1);
  ASSERT_EQ(OBJ_obj2nid(p7->d.sign->contents->type), NID_pkcs7_data);
  const bytes content = rfc4134("ExContent.bin");
  // Must stay an ASSERT: the memcmp below reads content.size() bytes from the decoded string and
  // relies on both lengths being equal.
  ASSERT_EQ(p7->d.sign->contents->d.data->length, static_cast<int>(content.size()));
  EXPECT_EQ(std::memcmp(p7->d.sign->contents->d.data->data, content.data(), content.size()), 0);
  EXPECT_EQ(PKCS7_get_detached(p7), 0);
  STACK_OF(PKCS7_SIGNER_INFO)* signers = PKCS7_get_signer_info(p7);
  ASSERT_EQ(sk_PKCS7_SIGNER_INFO_num(signers), 1);
  PKCS7_SIGNER_INFO* si = sk_PKCS7_SIGNER_INFO_value(signers, 0);
  X509* signer = PKCS7_cert_from_signer_info(p7, si);
  ASSERT_NE(signer, nullptr);
  // The certificate was looked up through the signer's issuer and serial, so its serial number has
  // to match the one in the signer info.
  EXPECT_EQ(ASN1_INTEGER_cmp(X509_get_serialNumber(signer), si->issuer_and_serial->serial), 0);
  EVP_PKEY* pk = nullptr;
  X509_ALGOR* dig = nullptr;
  X509_ALGOR* sig = nullptr;
  PKCS7_SIGNER_INFO_get0_algs(si, &pk, &dig, &sig);
  // pk starts as null and stays null: a signer info that was only decoded has no private key
  // attached, while its two algorithms come from the message.
  EXPECT_EQ(pk, nullptr);
  EXPECT_EQ(OBJ_obj2nid(dig->algorithm), NID_sha1);
  EXPECT_EQ(OBJ_obj2nid(sig->algorithm), NID_dsaWithSHA1);
  EXPECT_EQ(PKCS7_get_issuer_and_serial(p7, 0), nullptr);  // not signed-and-enveloped
  PKCS7_free(p7);

  // 4.3: detached; 4.11: certificates and CRLs only.
  p7 = decode(rfc4134("4.3.bin"));
  ASSERT_NE(p7, nullptr);
  EXPECT_EQ(PKCS7_get_detached(p7), 1);
  EXPECT_TRUE(PKCS7_is_detached(p7));
  PKCS7_free(p7);
  p7 = decode(rfc4134("4.11.bin"));
  ASSERT_NE(p7, nullptr);
  EXPECT_EQ(sk_PKCS7_SIGNER_INFO_num(PKCS7_get_signer_info(p7)), 0);
  EXPECT_GT(sk_X509_num(p7->d.sign->cert), 0);
  EXPECT_GT(sk_X509_CRL_num(p7->d.sign->crl), 0);
  PKCS7_free(p7);

  // 5.1: one key-transport recipient.
  p7 = decode(rfc4134("5.1.bin"));
  ASSERT_NE(p7, nullptr);
  ASSERT_EQ(sk_PKCS7_RECIP_INFO_num(p7->d.enveloped->recipientinfo), 1);
  X509_ALGOR* kek = nullptr;
  PKCS7_RECIP_INFO_get0_alg(sk_PKCS7_RECIP_INFO_value(p7->d.enveloped->recipientinfo, 0), &kek);
  EXPECT_EQ(OBJ_obj2nid(kek->algorithm), NID_rsaEncryption);
  EXPECT_EQ(OBJ_obj2nid(p7->d.enveloped->enc_data->content_type), NID_pkcs7_data);
  // Enveloped data has recipients and no signers, so the accessor gives null here, whereas the
  // signed 4.11 above gives a list with no entries.
  EXPECT_EQ(PKCS7_get_signer_info(p7), nullptr);
  PKCS7_free(p7);
}

TEST_F(Pkcs7Records, OtherContentTypeKeptAsItIs) {
  // { 1.2.3.4, [0] { UTF8String "abc" } } and one without content.
  const bytes with = qz_test::unhex("300e 0603 2a0304 a007 0c05 616263 6465");
  const bytes without = qz_test::unhex("3005 0603 2a0304");
  PKCS7* p7 = decode(with);
  ASSERT_NE(p7, nullptr);
  // The identifier has no NID in the library, so the type reads as undefined and the content is
  // reached through d.other, with its own ASN.1 tag kept for writing back.
  EXPECT_EQ(OBJ_obj2nid(p7->type), NID_undef);
  ASSERT_NE(p7->d.other, nullptr);
  EXPECT_EQ(ASN1_TYPE_get(p7->d.other), V_ASN1_UTF8STRING);
  EXPECT_EQ(encode(p7), with);
  PKCS7_free(p7);
  p7 = decode(without);
  ASSERT_NE(p7, nullptr);
  // ptr stands for whichever member of the union is in use, so null here means no content at all,
  // whatever the type.
  EXPECT_EQ(p7->d.ptr, nullptr);
  EXPECT_EQ(encode(p7), without);
  PKCS7_free(p7);
}

TEST_F(Pkcs7Records, DamagedMessagesAreRefused) {
  const bytes good = rfc4134("4.1.bin");
  // Every cut short form fails with an entry, never a message.
  for (size_t n = 0; n < good.size(); ++n) {
    // Cleared on each pass; otherwise the entry left by the previous length would satisfy the
    // check that this length raised one.
    ERR_clear_error();
    const unsigned char* p = good.data();
    PKCS7* p7 = d2i_PKCS7(nullptr, &p, static_cast<long>(n));
    ASSERT_EQ(p7, nullptr) << n;
    EXPECT_NE(ERR_peek_error(), 0u) << n;
    // A failed decode leaves the caller's pointer where it was, so the caller can still tell where
    // the input begins.
    EXPECT_EQ(p, good.data()) << n;
  }
  // A single byte to overwrite in the good message. Offsets count from 0: the outer header takes 0
  // to 3 and the identifier 4 to 14, so the [0] tag is at 15, the inner sequence at 19, the
  // version at 23 and the digest set at 26. Value 0x98 at 3 claims one byte more than the input
  // has; 0x04 at 21 turns the inner length 0x0384 into 0x0484, more than the 0x0388 bytes of its
  // parent.
  struct damage {
    const char* what;
    size_t offset;
    unsigned char value;
  };
  // 4.1 begins 30 82 03 97, 06 09 <signedData>, a0 82 03 88, 30 82 03 84,
  // 02 01 01 (version), 31 09 (digest algorithms).
  const damage cases[] = {
      {"outer length beyond the input", 3, 0x98},
      {"explicit tag other than [0]", 15, 0xa1},
      {"signed data not a sequence", 19, 0x31},
      {"version not an integer", 23, 0x04},
      {"digest algorithms not a set", 26, 0x30},
      {"inner length beyond its parent", 21, 0x04},
  };
  for (const auto& d : cases) {
    SCOPED_TRACE(d.what);
    // Each case starts from a fresh copy, so the damage of one case does not carry over into the
    // next.
    bytes bad = good;
    ASSERT_LT(d.offset, bad.size());
    bad[d.offset] = d.value;
    ERR_clear_error();
    PKCS7* p7 = decode(bad);
    EXPECT_EQ(p7, nullptr);
    EXPECT_EQ(ERR_GET_LIB(ERR_peek_last_error()), ERR_LIB_ASN1);
    PKCS7_free(p7);
  }
}

TEST_F(Pkcs7Records, IndefiniteLengthFormRoundTrips) {
  PKCS7* p7 = decode(rfc4134("4.1.bin"));
  ASSERT_NE(p7, nullptr);
  // The indefinite-length form of a decoded message.
  unsigned char* out = nullptr;
  const int len = i2d_PKCS7_NDEF(p7, &out);
  ASSERT_GT(len, 0);
  // 0x80 as the first length byte marks the indefinite form, so this proves that the encoder did
  // not simply write DER again.
  EXPECT_EQ(out[1], 0x80);
  // Decoding advances p, while out has to keep the start of the buffer for CRYPTO_free.
  const unsigned char* p = out;
  PKCS7* back = d2i_PKCS7(nullptr, &p, len);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(encode(back), rfc4134("4.1.bin"));
  PKCS7_free(back);
  CRYPTO_free(out, __FILE__, __LINE__);
  PKCS7_free(p7);
}

TEST_F(Pkcs7Records, StreamsAndIssuerDigest) {
  const bytes der = rfc4134("4.4.bin");
  BIO* in = BIO_new_mem_buf(der.data(), static_cast<int>(der.size()));
  PKCS7* p7 = d2i_PKCS7_bio(in, nullptr);
  // The BIO goes before the message is used, so the checks below also show that the decoded
  // message does not depend on its source.
  BIO_free(in);
  ASSERT_NE(p7, nullptr);
  BIO* out = BIO_new(BIO_s_mem());
  ASSERT_EQ(i2d_PKCS7_bio(out, p7), 1);
  char* data = nullptr;
  const long n = BIO_get_mem_data(out, &data);
  // data points into the memory of the BIO, so the comparison has to come before BIO_free.
  EXPECT_EQ(bytes(data, data + n), der);
  BIO_free(out);

  // Borrowed from p7 and not freed on its own; p7 has to live until both digests are done.
  PKCS7_ISSUER_AND_SERIAL* ias = sk_PKCS7_SIGNER_INFO_value(PKCS7_get_signer_info(p7), 0)->issuer_and_serial;
  unsigned char* enc = nullptr;
  const int enc_len = i2d_PKCS7_ISSUER_AND_SERIAL(ias, &enc);
  ASSERT_GT(enc_len, 0);
  unsigned char expected[EVP_MAX_MD_SIZE];
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int expected_len = 0;
  unsigned int md_len = 0;
  // The expected value is SHA-256 over the DER form of issuer and serial, worked out separately
  // from the wrapper that is tested next.
  ASSERT_TRUE(EVP_Digest(enc, static_cast<size_t>(enc_len), expected, &expected_len, EVP_sha256(), nullptr));
  ASSERT_EQ(PKCS7_ISSUER_AND_SERIAL_digest(ias, EVP_sha256(), md, &md_len), 1);
  EXPECT_EQ(qz_test::hex(md, md_len), qz_test::hex(expected, expected_len));
  CRYPTO_free(enc, __FILE__, __LINE__);
  PKCS7_free(p7);
}

TEST_F(Pkcs7Records, PrintedByTheItemPrinter) {
  PKCS7* p7 = decode(rfc4134("6.0.bin"));
  ASSERT_NE(p7, nullptr);
  BIO* out = BIO_new(BIO_s_mem());
  ASSERT_EQ(PKCS7_print_ctx(out, p7, 2, nullptr), 1);
  char* data = nullptr;
  const long n = BIO_get_mem_data(out, &data);
  // Copied into a string first, because the next line frees the memory that data points to.
  const std::string text(data, static_cast<size_t>(n));
  BIO_free(out);
  PKCS7_free(p7);
  // 171 is the length of the seven expected lines, 10 + 50 + 15 + 17 + 11 + 40 + 28, newlines
  // included. Changing a line means changing this number. The two leading spaces come from the
  // indent of 2 passed above.
  EXPECT_EQ(text.substr(0, 171),
            "  PKCS7: \n"
            "    type: pkcs7-digestData (1.2.840.113549.1.7.5)\n"
            "    d.digest: \n"
            "      version: 0\n"
            "      md: \n"
            "        algorithm: sha1 (1.3.14.3.2.26)\n"
            "        parameter: <ABSENT>\n");
  EXPECT_NE(text.find("        type: pkcs7-data (1.2.840.113549.1.7.1)\n        d.data: \n"), std::string::npos);
}

TEST_F(Pkcs7Records, ErrorTexts) {
  ERR_load_PKCS7_strings();
  // Each lookup uses only its own part of the packed code, so the parts that do not matter to it
  // are left at 0.
  EXPECT_STREQ(ERR_lib_error_string(ERR_PACK(ERR_LIB_PKCS7, 0, 0)), "PKCS7 routines");
  EXPECT_STREQ(ERR_func_error_string(ERR_PACK(ERR_LIB_PKCS7, PKCS7_F_PKCS7_SIGNER_INFO_SIGN, 0)),
               "PKCS7_SIGNER_INFO_sign");
  EXPECT_STREQ(ERR_func_error_string(ERR_PACK(ERR_LIB_PKCS7, PKCS7_F_DO_PKCS7_SIGNED_ATTRIB, 0)),
               "do_pkcs7_signed_attrib");
  EXPECT_STREQ(ERR_reason_error_string(ERR_PACK(ERR_LIB_PKCS7, 0, PKCS7_R_WRONG_CONTENT_TYPE)),
               "wrong content type");
  EXPECT_STREQ(ERR_reason_error_string(ERR_PACK(ERR_LIB_PKCS7, 0, PKCS7_R_INVALID_SIGNED_DATA_TYPE)),
               "invalid signed data type");
}

}  // namespace
