// CMS records, content access and chains: the RFC 4134 examples decode and
// encode back to their bytes; detached and collected content; digested and
// encrypted data through the processing chain; certificate sets; the
// key-derivation input; the error texts.
#include <gtest/gtest.h>

#include <string>

#include "crypto/cms/cms_local.h"
#include "support/opener_fixture.h"
#include "support/raised_error.h"
#include "support/vector_files.h"
#include "tolvane/crypto.h"
#include "tolvane/err.h"
#include "tolvane/pem.h"

namespace {

using CmsContent = qz_test::OpenerTest;
using qz_test::bytes;

struct cms_free {
  void operator()(CMS_ContentInfo* c) const { CMS_ContentInfo_free(c); }
};
using cms_ptr = std::unique_ptr<CMS_ContentInfo, cms_free>;

// Gives null when the bytes do not decode; the malformed cases below call the decoder directly so
// that they can pass raw bytes.
cms_ptr decode(const std::string& der) {
  const auto* p = reinterpret_cast<const unsigned char*>(der.data());
  return cms_ptr(d2i_CMS_ContentInfo(nullptr, &p, static_cast<long>(der.size())));
}

// An empty vector stands for a failed encoding, so comparing it with expected bytes fails as it
// should.
bytes encode(CMS_ContentInfo* cms) {
  unsigned char* out = nullptr;
  const int len = i2d_CMS_ContentInfo(cms, &out);
  if (len <= 0) return {};
  bytes b(out, out + len);
  CRYPTO_free(out, __FILE__, __LINE__);
  return b;
}

// Writes content through the chain and completes the structure.
bool process(CMS_ContentInfo* cms, const std::string& content, BIO* icont = nullptr) {
  BIO* chain = CMS_dataInit(cms, icont);
  if (chain == nullptr) return false;
  // The steps stop at the first failure and their order matters. The flush pushes out what filters
  // hold back, such as the last padded cipher block, and only then can CMS_dataFinal store the
  // finished content and any digest.
  const bool ok = BIO_write(chain, content.data(), static_cast<int>(content.size())) ==
                      static_cast<int>(content.size()) &&
                  BIO_flush(chain) > 0 && CMS_dataFinal(cms, chain) == 1;
  if (icont != nullptr) BIO_pop(chain);
  BIO_free_all(chain);
  return ok;
}

// Reads the content through the chain of a received message.
std::string read_through(CMS_ContentInfo* cms, bool* final_ok = nullptr) {
  BIO* chain = CMS_dataInit(cms, nullptr);
  // The marker cannot be confused with empty content. final_ok is left as it was, so callers
  // should set it to the value they do not expect.
  if (chain == nullptr) return "<no chain>";
  std::string out;
  char buf[256];
  int n;
  while ((n = BIO_read(chain, buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
  // The digest is complete only after the loop has read everything. The last argument asks for a
  // comparison with the stored digest instead of storing a new one. This works on digested data
  // only, so the encrypted-data tests pass no final_ok.
  if (final_ok != nullptr) *final_ok = cms_DigestedData_do_final(cms, chain, 1) == 1;
  BIO_free_all(chain);
  return out;
}

TEST_F(CmsContent, Rfc4134ExamplesRoundTrip) {
  struct example {
    const char* file;
    int type;
    int inner;  // NID_undef: no inner type
  };
  const example examples[] = {
      {"4.1.bin", NID_pkcs7_signedData, NID_pkcs7_data},
      {"4.2.bin", NID_pkcs7_signedData, NID_pkcs7_data},
      {"5.1.bin", NID_pkcs7_envelopedData, NID_pkcs7_data},
      {"5.2.bin", NID_pkcs7_envelopedData, NID_pkcs7_data},
      {"6.0.bin", NID_pkcs7_digestData, NID_pkcs7_data},
      {"7.1.bin", NID_pkcs7_encryptedData, NID_pkcs7_data},
  };
  // Each example has to survive decoding, inspection and encoding with every byte the same, so a
  // dropped optional field or a reordered set would show.
  for (const auto& e : examples) {
    SCOPED_TRACE(e.file);
    const std::string der = qz_test::read_file(std::string("pki/rfc/rfc4134/") + e.file);
    cms_ptr cms = decode(der);
    ASSERT_NE(cms, nullptr);
    EXPECT_EQ(OBJ_obj2nid(CMS_get0_type(cms.get())), e.type);
    EXPECT_EQ(OBJ_obj2nid(CMS_get0_eContentType(cms.get())), e.inner);
    EXPECT_EQ(CMS_is_detached(cms.get()), 0);
    EXPECT_EQ(encode(cms.get()), bytes(der.begin(), der.end()));
    // Only the printer's return value is checked; the text itself is dropped.
    BIO* out = BIO_new(BIO_s_mem());
    EXPECT_EQ(CMS_ContentInfo_print_ctx(out, cms.get(), 0, nullptr), 1);
    BIO_free(out);
  }
}

TEST_F(CmsContent, Rfc4134DigestedDataChecks) {
  cms_ptr cms = decode(qz_test::read_file("pki/rfc/rfc4134/6.0.bin"));
  ASSERT_NE(cms, nullptr);
  bool verified = false;
  EXPECT_EQ(read_through(cms.get(), &verified),
            qz_test::read_file("pki/rfc/rfc4134/ExContent.bin"));
  EXPECT_TRUE(verified);
  // One changed digest byte is a verification failure.
  cms->d.digestedData->digest->data[0] ^= 1;
  // Emptying the queue ensures that the reason read below comes from the second pass.
  ERR_clear_error();
  // Each call builds a new chain over the content stored in cms, so the message can be read again
  // after the first pass.
  read_through(cms.get(), &verified);
  EXPECT_FALSE(verified);
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), CMS_R_VERIFICATION_FAILURE);
}

TEST_F(CmsContent, MalformedMessagesFailToDecode) {
  const char* cases[] = {
      "3009060960864801650304020100",                     // truncated: no content
      "300b06092a864886f70d010701",                       // data without the [0] content
      "30130609 2a864886f70d010702 a006 3004 020101 31",  // signed data cut short
  };
  for (const char* hex : cases) {
    SCOPED_TRACE(hex);
    const bytes der = qz_test::unhex(hex);
    const unsigned char* p = der.data();
    EXPECT_EQ(d2i_CMS_ContentInfo(nullptr, &p, static_cast<long>(der.size())), nullptr);
  }
  // A type outside the table keeps its content as a value; an OCTET STRING
  // value is its content slot, anything else is not.
  const bytes other = qz_test::unhex("3010 0603 2a0304 a009 040748656c6c6f2121");
  const unsigned char* p = other.data();
  cms_ptr cms(d2i_CMS_ContentInfo(nullptr, &p, static_cast<long>(other.size())));
  ASSERT_NE(cms, nullptr);
  EXPECT_EQ(CMS_is_detached(cms.get()), 0);
  EXPECT_EQ(encode(cms.get()), other);
  const bytes seq = qz_test::unhex("300c 0603 2a0304 a005 3003 020101");
  p = seq.data();
  // reset frees the first message. The decoder advanced p over the previous input, so it was
  // pointed at the new bytes above.
  cms.reset(d2i_CMS_ContentInfo(nullptr, &p, static_cast<long>(seq.size())));
  ASSERT_NE(cms, nullptr);
  ERR_clear_error();
  // The third answer, -1, means that there is no content slot to ask about, neither attached nor
  // detached.
  EXPECT_EQ(CMS_is_detached(cms.get()), -1);
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), CMS_R_UNSUPPORTED_CONTENT_TYPE);
  // Such a type has no inner content type to replace either, so the setter refuses.
  EXPECT_EQ(CMS_set1_eContentType(cms.get(), OBJ_nid2obj(NID_pkcs7_data)), 0);
}

TEST_F(CmsContent, DataCollectedThroughTheChain) {
  cms_ptr cms(cms_Data_create());
  ASSERT_NE(cms, nullptr);
  EXPECT_EQ(CMS_is_detached(cms.get()), 0);
  ASSERT_TRUE(process(cms.get(), "hello"));
  // The lengths follow from the five letters: the OCTET STRING takes 2 + 5 = 7 bytes, its [0]
  // wrapper 2 + 7 = 9 and the type 2 + 9 = 11, so the outer length is 9 + 11 = 20, or 0x14.
  EXPECT_EQ(encode(cms.get()), qz_test::unhex("3014 06092a864886f70d010701 a007 040568656c6c6f"));
  // Detaching drops the content that was just collected, so this has to follow the comparison of
  // the encoding.
  EXPECT_EQ(CMS_set_detached(cms.get(), 1), 1);
  EXPECT_EQ(CMS_is_detached(cms.get()), 1);
}

TEST_F(CmsContent, DigestedDataBuiltAndChecked) {
  cms_ptr cms(cms_DigestedData_create(EVP_sha256()));
  ASSERT_NE(cms, nullptr);
  // The content is embedded so that the encoded message can be checked on its own further down.
  ASSERT_EQ(CMS_set_detached(cms.get(), 0), 1);
  ASSERT_TRUE(process(cms.get(), "abc"));
  // SHA-256("abc").
  EXPECT_EQ(qz_test::hex(cms->d.digestedData->digest->data,
                         static_cast<size_t>(cms->d.digestedData->digest->length)),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // Going through the encoding makes the check run on what was written out, not on state left in
  // the first object. The lambda only turns the byte vector into the string that decode takes.
  cms_ptr back = decode([&] {
    const bytes b = encode(cms.get());
    return std::string(b.begin(), b.end());
  }());
  ASSERT_NE(back, nullptr);
  bool verified = false;
  EXPECT_EQ(read_through(back.get(), &verified), "abc");
  EXPECT_TRUE(verified);
}

TEST_F(CmsContent, EncryptedDataRoundTrip) {
  const unsigned char key[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  cms_ptr cms(CMS_ContentInfo_new());
  // Passing a cipher turns the empty structure into encrypted data. Passing null, as on the
  // received messages below, keeps the structure and takes the cipher from its algorithm
  // identifier.
  ASSERT_EQ(CMS_EncryptedData_set1_key(cms.get(), EVP_aes_128_cbc(), key, sizeof key), 1);
  ASSERT_EQ(CMS_set_detached(cms.get(), 0), 1);
  ASSERT_TRUE(process(cms.get(), "secret content")) << ERR_error_string(ERR_peek_error(), nullptr);
  CMS_EncryptedContentInfo* ec = cms->d.encryptedData->encryptedContentInfo;
  // The caller's key is used once; the IV is the parameter.
  EXPECT_EQ(ec->key, nullptr);
  EXPECT_EQ(ec->cipher, nullptr);
  ASSERT_NE(ec->contentEncryptionAlgorithm->parameter, nullptr);
  EXPECT_EQ(ec->contentEncryptionAlgorithm->parameter->type, V_ASN1_OCTET_STRING);
  // The IV is one AES block long, and the receiver has no other source for it.
  EXPECT_EQ(ec->contentEncryptionAlgorithm->parameter->value.octet_string->length, 16);
  // "secret content" has 14 bytes, and CBC padding adds 2 to fill the 16-byte block.
  EXPECT_EQ(ec->encryptedContent->length, 16);
  // Version 0 is the one for encrypted data without unprotected attributes.
  EXPECT_EQ(cms->d.encryptedData->version, 0);

  const bytes der = encode(cms.get());
  cms_ptr back = decode(std::string(der.begin(), der.end()));
  ASSERT_NE(back, nullptr);
  // The key is not part of the message, so it has to be set again after decoding.
  ASSERT_EQ(CMS_EncryptedData_set1_key(back.get(), nullptr, key, sizeof key), 1);
  EXPECT_EQ(read_through(back.get()), "secret content");

  // Without a key the chain is built on a random key, with no entry left.
  back = decode(std::string(der.begin(), der.end()));
  ERR_clear_error();
  // Under a random key the padding check at the end nearly always fails, and the text may come
  // back short or garbled. The test therefore asks only that it differs from the plaintext.
  const std::string garbled = read_through(back.get());
  EXPECT_NE(garbled, "secret content");
  // A key the cipher cannot take is replaced silently, or refused with debug.
  back = decode(std::string(der.begin(), der.end()));
  // Setting an 8-byte key for a 16-byte cipher succeeds, because the length is compared with the
  // cipher only when CMS_dataInit builds the chain.
  ASSERT_EQ(CMS_EncryptedData_set1_key(back.get(), nullptr, key, 8), 1);
  ERR_clear_error();
  EXPECT_NE(read_through(back.get()), "secret content");
  back = decode(std::string(der.begin(), der.end()));
  ASSERT_EQ(CMS_EncryptedData_set1_key(back.get(), nullptr, key, 8), 1);
  // The flag makes the wrong length a reported error. Without it, as just above, a chain is still
  // returned and only the output is wrong.
  back->d.encryptedData->encryptedContentInfo->debug = 1;
  ERR_clear_error();
  EXPECT_EQ(CMS_dataInit(back.get(), nullptr), nullptr);
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), CMS_R_INVALID_KEY_LENGTH);
}

TEST_F(CmsContent, EncryptedDataKeyErrors) {
  const unsigned char key[16] = {};
  cms_ptr data(cms_Data_create());
  ERR_clear_error();
  // Without a cipher the call can only add a key to existing encrypted data, and this message is
  // plain data.
  EXPECT_EQ(CMS_EncryptedData_set1_key(data.get(), nullptr, key, sizeof key), 0);
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), CMS_R_NOT_ENCRYPTED_DATA);
  // The message is still plain data, yet the reason is the missing key: a zero length is refused
  // before the type matters. No clearing is needed in between, as the newest entry is the one
  // read.
  EXPECT_EQ(CMS_EncryptedData_set1_key(data.get(), EVP_aes_128_cbc(), key, 0), 0);
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), CMS_R_NO_KEY);
}

TEST_F(CmsContent, CertificateSets) {
  cms_ptr cms = decode(qz_test::read_file("pki/rfc/rfc4134/4.2.bin"));
  ASSERT_NE(cms, nullptr);
  // The caller owns the returned stack and a reference to each certificate in it, hence the
  // sk_X509_pop_free below.
  STACK_OF(X509)* certs = CMS_get1_certs(cms.get());
  ASSERT_NE(certs, nullptr);
  ASSERT_GT(sk_X509_num(certs), 0);
  // This pointer is borrowed from the stack, so the stack is freed only after the attempt to add
  // it.
  X509* first = sk_X509_value(certs, 0);
  ERR_clear_error();
  EXPECT_EQ(CMS_add1_cert(cms.get(), first), 0);
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), CMS_R_CERTIFICATE_ALREADY_PRESENT);
  sk_X509_pop_free(certs, X509_free);

  // CRLs have no duplicate check.
  BIO* in = BIO_new_mem_buf(nullptr, 0);
  BIO_free(in);
  const std::string crl_der = qz_test::read_file("pki/rfc/rfc4134/CarlRSACRLEmpty.crl");
  const auto* p = reinterpret_cast<const unsigned char*>(crl_der.data());
  X509_CRL* crl = d2i_X509_CRL(nullptr, &p, static_cast<long>(crl_der.size()));
  ASSERT_NE(crl, nullptr);
  // The message takes its own reference each time, so crl can be freed after the two calls.
  EXPECT_EQ(CMS_add1_crl(cms.get(), crl), 1);
  EXPECT_EQ(CMS_add1_crl(cms.get(), crl), 1);
  X509_CRL_free(crl);
  STACK_OF(X509_CRL)* crls = CMS_get1_crls(cms.get());
  // Both additions of the same CRL are counted; the total of 2 also relies on the example having
  // none of its own.
  EXPECT_EQ(sk_X509_CRL_num(crls), 2);
  sk_X509_CRL_pop_free(crls, X509_CRL_free);

  // Data has no sets.
  cms_ptr data(cms_Data_create());
  ERR_clear_error();
  EXPECT_EQ(CMS_get1_certs(data.get()), nullptr);
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), CMS_R_UNSUPPORTED_CONTENT_TYPE);
}

TEST_F(CmsContent, SharedInfoEncoding) {
  X509_ALGOR* wrap = X509_ALGOR_new();
  // V_ASN1_UNDEF leaves the parameters out altogether, and the expected encodings have no NULL
  // after the wrap algorithm's identifier.
  X509_ALGOR_set0(wrap, OBJ_nid2obj(NID_id_aes128_wrap), V_ASN1_UNDEF, nullptr);
  ASN1_OCTET_STRING* ukm = ASN1_OCTET_STRING_new();
  ASN1_OCTET_STRING_set(ukm, reinterpret_cast<const unsigned char*>("\x01\x02"), 2);
  struct shared_case {
    ASN1_OCTET_STRING* ukm;
    // In bytes, while the encoding holds the length in bits as four bytes: 16 gives 128, or
    // 00000080, and 32 gives 256, or 00000100.
    int keylen;
    const char* der;
  };
  // A null ukm leaves its field out. With the two-byte ukm the field takes 6 bytes, so the outer
  // length grows from 0x15 (21) to 0x1b (27).
  const shared_case cases[] = {
      {nullptr, 16, "3015 300b0609608648016503040105 a206040400000080"},
      {nullptr, 32, "3015 300b0609608648016503040105 a206040400000100"},
      {ukm, 16, "301b 300b0609608648016503040105 a0040402 0102 a206040400000080"},
  };
  for (const auto& c : cases) {
    unsigned char* der = nullptr;
    const int len = CMS_SharedInfo_encode(&der, wrap, c.ukm, c.keylen);
    ASSERT_GT(len, 0);
    EXPECT_EQ(bytes(der, der + len), qz_test::unhex(c.der));
    CRYPTO_free(der, __FILE__, __LINE__);
  }
  ASN1_OCTET_STRING_free(ukm);
  X509_ALGOR_free(wrap);
}

TEST_F(CmsContent, ErrorTexts) {
  // The texts have to be registered before the lookups below can find them.
  ERR_load_CMS_strings();
  // Each lookup uses only its own part of the packed code, so the other parts can be zero.
  EXPECT_STREQ(ERR_lib_error_string(ERR_PACK(ERR_LIB_CMS, 0, 0)), "CMS routines");
  EXPECT_STREQ(ERR_func_error_string(ERR_PACK(ERR_LIB_CMS, CMS_F_CMS_DATAINIT, 0)), "CMS_dataInit");
  EXPECT_STREQ(ERR_reason_error_string(ERR_PACK(ERR_LIB_CMS, 0, CMS_R_NOT_KEY_AGREEMENT)),
               "not key agreement");
}

}  // namespace
