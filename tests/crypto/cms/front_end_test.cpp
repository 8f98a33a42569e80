// The CMS front ends: signing and verifying under their flags, hidden
// decryption failures, digested, encrypted and data content, compression
// refused, and S/MIME and streamed output read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "cms_recipients.h"
#include "support/made_up_key.h"
#include "support/opener_fixture.h"
#include "tolvane/pem.h"
#include "tolvane/pkcs7.h"
#include "tolvane/x509_vfy.h"

namespace {

using CmsFrontEnd = qz_test::OpenerTest;
using namespace cms_test;

// The tests call the one-step functions for signing, encrypting and the other content types, and
// in many cases pass the result through DER before reading it. Signed messages use Alice's RFC
// 4134 key and mostly go through the verify helper, which returns both the result and the text
// written. Failures are judged by the reasons on the error queue, so what is left there from
// earlier calls matters; the decryption tests also check which reasons must be absent. The content
// has bare LF line ends, so a change to CR LF shows in comparisons.
const std::string content = "line one\nline two\n";

struct alice {
  x509_ptr cert = certificate(rfc4134("AliceRSASignByCarl.cer"));
  pkey_ptr key = private_key(rfc4134("AlicePrivRSASign.pri"));
  x509_ptr carl = certificate(rfc4134("CarlRSASelf.cer"));
};

// The stack borrows its certificates and frees itself alone, so the owners, such as alice or bob,
// must outlive the holder.
struct certs_holder {
  STACK_OF(X509) * sk = sk_X509_new_null();
  explicit certs_holder(std::initializer_list<X509*> certs) {
    for (X509* x : certs) sk_X509_push(sk, x);
  }
  ~certs_holder() { sk_X509_free(sk); }
};

// A null detached means that the content is inside the message, and a null BIO is passed on.
// out_text is filled whatever the result, so a test can look at what was written before a
// verification failed.
int verify(CMS_ContentInfo* cms, const std::string* detached, unsigned int flags,
           std::string* out_text = nullptr, STACK_OF(X509) * certs = nullptr,
           X509_STORE* store = nullptr) {
  auto dcont = detached != nullptr ? mem_of(*detached) : bio_ptr();
  auto out = new_mem();
  const int r = CMS_verify(cms, certs, store, dcont.get(), out.get(), flags);
  if (out_text != nullptr) *out_text = text_of(out.get());
  return r;
}

// Looks at the first signer. One without attributes gives an empty list, whether the count is 0 or
// negative.
std::vector<int> signed_attribute_nids(CMS_ContentInfo* cms) {
  CMS_SignerInfo* si = sk_CMS_SignerInfo_value(CMS_get0_SignerInfos(cms), 0);
  std::vector<int> nids;
  for (int i = 0; i < CMS_signed_get_attr_count(si); ++i)
    nids.push_back(OBJ_obj2nid(X509_ATTRIBUTE_get0_object(CMS_signed_get_attr(si, i))));
  return nids;
}

TEST_F(CmsFrontEnd, SignFlags) {
  alice a;
  const std::vector<int> four = {NID_contentType, NID_signingTime, NID_SMIME_CAPS,
                                 NID_messageDigest};
  struct row {
    const char* what;
    unsigned int flags;
    bool detached;
    size_t attributes;
    int sid_type;
    size_t certificates;
  };
  // The attribute counts start from the four types listed above: leaving out the capabilities
  // gives 3, and CMS_NOATTR gives 0. CMS_NOCERTS changes the certificates carried, not the
  // attributes.
  const row rows[] = {
      {"attached", CMS_BINARY, false, 4, CMS_SIGNERINFO_ISSUER_SERIAL, 1},
      {"detached", CMS_BINARY | CMS_DETACHED, true, 4, CMS_SIGNERINFO_ISSUER_SERIAL, 1},
      {"no attributes", CMS_BINARY | CMS_NOATTR, false, 0, CMS_SIGNERINFO_ISSUER_SERIAL, 1},
      {"no capabilities", CMS_BINARY | CMS_NOSMIMECAP, false, 3, CMS_SIGNERINFO_ISSUER_SERIAL, 1},
      {"no certificates", CMS_BINARY | CMS_NOCERTS, false, 4, CMS_SIGNERINFO_ISSUER_SERIAL, 0},
      {"key identifier", CMS_BINARY | CMS_USE_KEYID, false, 4, CMS_SIGNERINFO_KEYIDENTIFIER, 1},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    cms_ptr cms(CMS_sign(a.cert.get(), a.key.get(), nullptr, mem_of(content).get(), r.flags));
    ASSERT_NE(cms, nullptr) << ERR_error_string(ERR_peek_error(), nullptr);
    cms_ptr back = decode(encode(cms.get()));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(CMS_is_detached(back.get()), r.detached ? 1 : 0);
    EXPECT_EQ(signed_attribute_nids(back.get()).size(), r.attributes);
    CMS_SignerInfo* si = sk_CMS_SignerInfo_value(CMS_get0_SignerInfos(back.get()), 0);
    EXPECT_EQ(si->sid->type, r.sid_type);
    STACK_OF(X509)* in_message = CMS_get1_certs(back.get());
    // A message without certificates can give a null stack, for which sk_X509_num returns -1.
    // Clamping to 0 comes before the cast, which would turn -1 into a huge number.
    EXPECT_EQ(static_cast<size_t>(std::max(0, sk_X509_num(in_message))), r.certificates);
    sk_X509_pop_free(in_message, X509_free);
    // The row signed with CMS_NOCERTS carries no signer certificate, so verification has to be
    // given one from outside.
    certs_holder extra({a.cert.get()});
    std::string out;
    EXPECT_EQ(verify(back.get(), r.detached ? &content : nullptr,
                     CMS_BINARY | CMS_NO_SIGNER_CERT_VERIFY, &out, extra.sk),
              1)
        << ERR_error_string(ERR_peek_error(), nullptr);
    EXPECT_EQ(out, content);
  }
  cms_ptr four_attrs(
      CMS_sign(a.cert.get(), a.key.get(), nullptr, mem_of(content).get(), CMS_BINARY));
  std::vector<int> nids = signed_attribute_nids(four_attrs.get());
  // Both lists are sorted, so the check is on which attributes are present and not on their order.
  std::sort(nids.begin(), nids.end());
  std::vector<int> expected = four;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(nids, expected);
}

TEST_F(CmsFrontEnd, SignRefusals) {
  alice a;
  certs_holder again({a.cert.get()});
  ERR_clear_error();
  // CMS_sign adds the signer's certificate by itself, so naming it again among the extra
  // certificates is a duplicate.
  EXPECT_EQ(CMS_sign(a.cert.get(), a.key.get(), again.sk, mem_of(content).get(), 0), nullptr);
  EXPECT_TRUE(has(drain_cms_reasons(), CMS_R_CERTIFICATE_ALREADY_PRESENT));
  EXPECT_EQ(CMS_sign(nullptr, nullptr, nullptr, mem_of(content).get(), 0), nullptr);
  EXPECT_EQ(last_reason(), CMS_R_CMS_LIB);
  // Either flag puts off finishing, so a message with no signer and no data is returned open. The
  // call above had to finish at once and failed.
  for (unsigned int flags : {CMS_PARTIAL, CMS_STREAM}) {
    cms_ptr unfinished(CMS_sign(nullptr, nullptr, nullptr, nullptr, flags));
    EXPECT_NE(unfinished, nullptr);
  }
}

TEST_F(CmsFrontEnd, VerifyFlags) {
  alice a;
  cms_ptr cms(CMS_sign(a.cert.get(), a.key.get(), nullptr, mem_of(content).get(),
                       CMS_BINARY | CMS_DETACHED));
  ASSERT_NE(cms, nullptr);
  const std::string tampered = content + "!";
  X509_STORE* store = X509_STORE_new();
  X509_STORE_add_cert(store, a.carl.get());
  struct row {
    const char* what;
    const std::string* data;
    unsigned int flags;
    bool pass_certs;
    int result;
    int reason;
  };
  const unsigned int skip_all = CMS_NO_SIGNER_CERT_VERIFY | CMS_NOSIGS;
  // The rows share one detached message and a store that holds Carl's certificate, Alice's issuer.
  // Changed content fails on its digest, yet passes once both the signature and the certificate
  // checks are skipped. CMS_NOINTERN ignores the certificates in the message, so the signer is
  // found just when the caller passes Alice's certificate.
  const row rows[] = {
      {"path checked against Carl", &content, CMS_BINARY, false, 1, 0},
      {"no detached content", nullptr, CMS_BINARY, false, 0, CMS_R_NO_CONTENT},
      {"content changed", &tampered, CMS_BINARY, false, 0, CMS_R_CONTENT_VERIFY_ERROR},
      {"nothing checked", &tampered, CMS_BINARY | skip_all, false, 1, 0},
      {"own certificates ignored", &content, CMS_BINARY | CMS_NOINTERN, false, 0,
       CMS_R_SIGNER_CERTIFICATE_NOT_FOUND},
      {"certificate given", &content, CMS_BINARY | CMS_NOINTERN, true, 1, 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    certs_holder extra({a.cert.get()});
    // Decoded anew for each row, so nothing that one verification leaves in the message reaches
    // the next.
    cms_ptr received = decode(encode(cms.get()));
    ERR_clear_error();
    std::string out;
    EXPECT_EQ(
        verify(received.get(), r.data, r.flags, &out, r.pass_certs ? extra.sk : nullptr, store),
        r.result);
    if (r.reason != 0) EXPECT_TRUE(has(drain_cms_reasons(), r.reason));
    // Output is written before the digests are checked.
    if (r.data != nullptr && r.reason != CMS_R_SIGNER_CERTIFICATE_NOT_FOUND)
      EXPECT_EQ(out, *r.data);
  }
  X509_STORE_free(store);
  X509_STORE* empty = X509_STORE_new();
  ERR_clear_error();
  // Content and signature are good here; the path fails because the store has no certificate to
  // end at.
  EXPECT_EQ(verify(cms.get(), &content, CMS_BINARY, nullptr, nullptr, empty), 0);
  EXPECT_TRUE(has(drain_cms_reasons(), CMS_R_CERTIFICATE_VERIFY_ERROR));
  X509_STORE_free(empty);
}

TEST_F(CmsFrontEnd, DetachedMemoryContentIsLeftAsItWas) {
  alice a;
  cms_ptr cms(CMS_sign(a.cert.get(), a.key.get(), nullptr, mem_of(content).get(),
                       CMS_BINARY | CMS_DETACHED));
  // One BIO serves both verifications. The first reads the content, and the caller must still find
  // it there, or the second would see an empty text.
  auto dcont = mem_of(content);
  EXPECT_EQ(CMS_verify(cms.get(), nullptr, nullptr, dcont.get(), nullptr,
                       CMS_BINARY | CMS_NO_SIGNER_CERT_VERIFY),
            1);
  EXPECT_EQ(text_of(dcont.get()), content);
  EXPECT_EQ(CMS_verify(cms.get(), nullptr, nullptr, dcont.get(), nullptr,
                       CMS_BINARY | CMS_NO_SIGNER_CERT_VERIFY),
            1);
}

TEST_F(CmsFrontEnd, TextModeLineEnds) {
  alice a;
  cms_ptr cms(
      CMS_sign(a.cert.get(), a.key.get(), nullptr, mem_of(content).get(), CMS_DETACHED | CMS_TEXT));
  ASSERT_NE(cms, nullptr);
  const std::string crlf = "line one\r\nline two\r\n";
  for (const std::string* text : {&content, &crlf}) {
    std::string out;
    // The signed form carries the text/plain header and CR LF line ends.
    const std::string with_header = "Content-Type: text/plain\r\n\r\n" + crlf;
    // With CMS_TEXT the header is part of what was signed but is stripped from the output, so out
    // holds the text alone with CR LF line ends.
    EXPECT_EQ(verify(cms.get(), &with_header, CMS_NO_SIGNER_CERT_VERIFY | CMS_TEXT, &out), 1);
    EXPECT_EQ(out, crlf);
    (void)text;
  }
  cms_ptr plain(CMS_sign(a.cert.get(), a.key.get(), nullptr, mem_of(content).get(), CMS_DETACHED));
  // With neither CMS_BINARY nor CMS_TEXT, line ends become CR LF before hashing on both sides, so
  // the LF and CR LF forms give the same digest.
  for (const std::string* text : {&content, &crlf})
    EXPECT_EQ(verify(plain.get(), text, CMS_NO_SIGNER_CERT_VERIFY), 1);
  cms_ptr ascii(CMS_sign(a.cert.get(), a.key.get(), nullptr, mem_of(content).get(),
                         CMS_DETACHED | CMS_ASCIICRLF));
  EXPECT_EQ(OBJ_obj2nid(CMS_get0_eContentType(ascii.get())), NID_id_ct_asciiTextWithCRLF);
  EXPECT_EQ(verify(ascii.get(), &content, CMS_NO_SIGNER_CERT_VERIFY), 1);
}

TEST_F(CmsFrontEnd, HiddenDecryptionFailure) {
  bob b;
  alice a;
  certs_holder to_bob({b.cert.get()});
  cms_ptr cms(CMS_encrypt(to_bob.sk, mem_of(content).get(), EVP_aes_128_cbc(), CMS_BINARY));
  ASSERT_NE(cms, nullptr);
  // A wrong key without certificate: a content key is made up and the
  // content does not decrypt; nothing says which step failed.
  EXPECT_TRUE(qz_test::refused_within_tries([&] {
    // Cleared on each try, so the reasons drained below belong to the last one.
    ERR_clear_error();
    auto out = new_mem();
    // With a made-up key the CBC padding still looks valid about once in 256 times. Such a success
    // is allowed as long as the output is not the content, and the lambda returns false to report
    // that this try was not refused.
    if (CMS_decrypt(cms.get(), a.key.get(), nullptr, nullptr, out.get(), CMS_BINARY) == 0)
      return true;
    EXPECT_NE(text_of(out.get()), content);
    return false;
  }));
  std::vector<int> reasons = drain_cms_reasons();
  EXPECT_FALSE(has(reasons, CMS_R_NO_MATCHING_RECIPIENT));
  EXPECT_FALSE(has(reasons, CMS_R_CMS_LIB));
  ERR_clear_error();
  auto out = new_mem();
  // CMS_DEBUG_DECRYPT turns the hiding off: the same key and message now report that no recipient
  // matched.
  EXPECT_EQ(CMS_decrypt(cms.get(), a.key.get(), nullptr, nullptr, out.get(),
                        CMS_BINARY | CMS_DEBUG_DECRYPT),
            0);
  EXPECT_TRUE(has(drain_cms_reasons(), CMS_R_NO_MATCHING_RECIPIENT));
  // A certificate that names no recipient.
  EXPECT_EQ(CMS_decrypt(cms.get(), a.key.get(), a.cert.get(), nullptr, out.get(), CMS_BINARY), 0);
  EXPECT_TRUE(has(drain_cms_reasons(), CMS_R_NO_MATCHING_RECIPIENT));
  // Nothing given: only the settings are made.
  CMS_EncryptedContentInfo* ec = cms->d.envelopedData->encryptedContentInfo;
  EXPECT_EQ(CMS_decrypt(cms.get(), nullptr, nullptr, nullptr, nullptr, CMS_DEBUG_DECRYPT), 1);
  EXPECT_EQ(ec->debug, 1);
  EXPECT_EQ(ec->no_cert, 1);
  cms_ptr data(CMS_data_create(mem_of(content).get(), 0));
  ERR_clear_error();
  EXPECT_EQ(CMS_decrypt(data.get(), b.key.get(), nullptr, nullptr, nullptr, 0), 0);
  EXPECT_EQ(last_reason(), CMS_R_TYPE_NOT_ENVELOPED_DATA);
}

// Hiding empties the error queue of the task that decrypts, not another
// task's: an entry left on this task's queue outlives the other task's
// hidden failures (CMS_decrypt, PKCS7_decrypt), which drop that task's own.
TEST_F(CmsFrontEnd, HidingClearsOnlyTheCallingTasksQueue) {
  bob b;
  alice a;
  certs_holder to_bob({b.cert.get()});
  cms_ptr cms(CMS_encrypt(to_bob.sk, mem_of(content).get(), EVP_aes_128_cbc(), CMS_BINARY));
  ASSERT_NE(cms, nullptr);
  PKCS7* p7 = PKCS7_encrypt(to_bob.sk, mem_of(content).get(), EVP_aes_128_cbc(), PKCS7_BINARY);
  ASSERT_NE(p7, nullptr);
  cms_ptr data(CMS_data_create(mem_of(content).get(), 0));
  ERR_clear_error();
  // Puts a known entry on this task's queue. ours keeps its packed code for the comparison at the
  // end.
  EXPECT_EQ(CMS_decrypt(data.get(), b.key.get(), nullptr, nullptr, nullptr, 0), 0);
  const unsigned long ours = ERR_peek_last_error();
  ASSERT_EQ(ERR_GET_REASON(ours), CMS_R_TYPE_NOT_ENVELOPED_DATA);

  opener().run_in_task([&] {
    EXPECT_EQ(ERR_peek_error(), 0u);
    // Plants an entry on the inner task's own queue. Without it, the later check that hiding
    // emptied this queue would prove nothing.
    EXPECT_EQ(CMS_decrypt(data.get(), b.key.get(), nullptr, nullptr, nullptr, 0), 0);
    EXPECT_NE(ERR_peek_error(), 0u);
    // The wrong key's unwrap failures and the earlier entry are gone; what
    // remains comes from the content's decryption.
    EXPECT_TRUE(qz_test::refused_within_tries([&] {
      // There is no ERR_clear_error here, unlike in HiddenDecryptionFailure: it would remove the
      // planted entry by hand, and the decryption is what has to do that.
      auto out = new_mem();
      if (CMS_decrypt(cms.get(), a.key.get(), nullptr, nullptr, out.get(), CMS_BINARY) == 0)
        return true;
      EXPECT_NE(text_of(out.get()), content);
      return false;
    }));
    const std::vector<int> reasons = drain_cms_reasons();
    EXPECT_FALSE(has(reasons, CMS_R_TYPE_NOT_ENVELOPED_DATA));
    EXPECT_FALSE(has(reasons, CMS_R_NO_MATCHING_RECIPIENT));
    // Planted again, as the drain above emptied the queue before the PKCS7 half.
    EXPECT_EQ(CMS_decrypt(data.get(), b.key.get(), nullptr, nullptr, nullptr, 0), 0);
    EXPECT_TRUE(qz_test::refused_within_tries([&] {
      auto out7 = new_mem();
      if (PKCS7_decrypt(p7, a.key.get(), nullptr, out7.get(), PKCS7_BINARY) == 0) return true;
      EXPECT_NE(text_of(out7.get()), content);
      return false;
    }));
    // The planted entry came from the CMS library, so finding no CMS entry shows that
    // PKCS7_decrypt dropped it.
    for (unsigned long e = ERR_get_error(); e != 0; e = ERR_get_error()) {
      EXPECT_NE(ERR_GET_LIB(e), ERR_LIB_CMS) << ERR_error_string(e, nullptr);
      EXPECT_NE(ERR_GET_REASON(e), PKCS7_R_NO_RECIPIENT_MATCHES_CERTIFICATE);
    }
  });

  // The oldest and the newest entry are both ours, so nothing was removed here and nothing was
  // added after it.
  EXPECT_EQ(ERR_peek_error(), ours);
  EXPECT_EQ(ERR_peek_last_error(), ours);
  ERR_clear_error();
  PKCS7_free(p7);
}

TEST_F(CmsFrontEnd, DigestedEncryptedAndDataContent) {
  cms_ptr digested(CMS_digest_create(mem_of(content).get(), nullptr, CMS_BINARY));
  ASSERT_NE(digested, nullptr);
  cms_ptr digested_back = decode(encode(digested.get()));
  auto out = new_mem();
  EXPECT_EQ(CMS_digest_verify(digested_back.get(), nullptr, out.get(), CMS_BINARY), 1);
  EXPECT_EQ(text_of(out.get()), content);

  const unsigned char key[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  cms_ptr encrypted(CMS_EncryptedData_encrypt(mem_of(content).get(), EVP_aes_128_cbc(), key,
                                              sizeof key, CMS_BINARY));
  ASSERT_NE(encrypted, nullptr);
  cms_ptr encrypted_back = decode(encode(encrypted.get()));
  // A new BIO, since the old one may still hold the digested text.
  out = new_mem();
  EXPECT_EQ(CMS_EncryptedData_decrypt(encrypted_back.get(), key, sizeof key, nullptr, out.get(),
                                      CMS_BINARY),
            1);
  EXPECT_EQ(text_of(out.get()), content);
  EXPECT_EQ(CMS_EncryptedData_encrypt(mem_of(content).get(), nullptr, key, sizeof key, 0), nullptr);
  EXPECT_EQ(last_reason(), CMS_R_NO_CIPHER);

  cms_ptr data(CMS_data_create(mem_of(content).get(), CMS_BINARY));
  cms_ptr data_back = decode(encode(data.get()));
  out = new_mem();
  EXPECT_EQ(CMS_data(data_back.get(), out.get(), 0), 1);
  EXPECT_EQ(text_of(out.get()), content);
  // Each reader is given the other's message, so the content type has to be checked before the
  // content is touched.
  EXPECT_EQ(CMS_data(digested.get(), out.get(), 0), 0);
  EXPECT_EQ(last_reason(), CMS_R_TYPE_NOT_DATA);
  EXPECT_EQ(CMS_digest_verify(data.get(), nullptr, out.get(), 0), 0);
  EXPECT_EQ(last_reason(), CMS_R_TYPE_NOT_DIGESTED_DATA);
}

TEST_F(CmsFrontEnd, CompressionIsRefused) {
  ERR_clear_error();
  EXPECT_EQ(CMS_compress(mem_of(content).get(), NID_zlib_compression, 0), nullptr);
  EXPECT_EQ(last_reason(), CMS_R_UNSUPPORTED_COMPRESSION_ALGORITHM);
  cms_ptr data(CMS_data_create(mem_of(content).get(), 0));
  // The message is plain data, yet the reason names compression and not a wrong content type.
  EXPECT_EQ(CMS_uncompress(data.get(), nullptr, nullptr, 0), 0);
  EXPECT_EQ(last_reason(), CMS_R_UNSUPPORTED_COMPRESSION_ALGORITHM);
}

TEST_F(CmsFrontEnd, SmimeAndStreamedOutputReadBack) {
  alice a;
  struct row {
    const char* what;
    unsigned int flags;
    const char* marker;
  };
  const row rows[] = {
      {"opaque", CMS_BINARY, "application/pkcs7-mime; smime-type=signed-data"},
      // Cleartext signing finishes the signature as the content is written,
      // in the canonical text form the reader hands back.
      {"multipart", CMS_DETACHED | CMS_STREAM, "multipart/signed"},
      {"old types", CMS_BINARY | CMS_NOOLDMIMETYPE, "application/x-pkcs7-mime"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    cms_ptr cms(CMS_sign(a.cert.get(), a.key.get(), nullptr, mem_of(content).get(), r.flags));
    ASSERT_NE(cms, nullptr);
    auto mime = new_mem();
    // The content is passed again for the multipart row, where CMS_STREAM left the signature open
    // and the writer must hash it. In the other rows the message is already complete.
    ASSERT_EQ(
        SMIME_write_CMS(mime.get(), cms.get(), mem_of(content).get(), static_cast<int>(r.flags)),
        1);
    const std::string text = text_of(mime.get());
    EXPECT_NE(text.find(r.marker), std::string::npos) << text;
    // The reader sets this for multipart/signed, where the content is a part of its own. Otherwise
    // it stays null, and verification uses the content in the message.
    BIO* detached = nullptr;
    bio_ptr in(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())));
    cms_ptr back(SMIME_read_CMS(in.get(), &detached));
    ASSERT_NE(back, nullptr) << ERR_error_string(ERR_peek_error(), nullptr) << text;
    bio_ptr dcont(detached);
    // Of the row's flags, CMS_BINARY alone is passed on: the multipart row was signed in text form
    // and must be verified that way.
    EXPECT_EQ(CMS_verify(back.get(), nullptr, nullptr, dcont.get(), nullptr,
                         (r.flags & CMS_BINARY) | CMS_NO_SIGNER_CERT_VERIFY),
              1)
        << ERR_error_string(ERR_peek_error(), nullptr);
  }
  // Streamed: the content goes through the chain as the DER is written.
  cms_ptr streamed(CMS_sign(a.cert.get(), a.key.get(), nullptr, nullptr, CMS_BINARY | CMS_STREAM));
  ASSERT_NE(streamed, nullptr);
  auto der = new_mem();
  ASSERT_EQ(
      i2d_CMS_bio_stream(der.get(), streamed.get(), mem_of(content).get(), CMS_STREAM | CMS_BINARY),
      1)
      << ERR_error_string(ERR_peek_error(), nullptr);
  cms_ptr back = decode(text_of(der.get()));
  ASSERT_NE(back, nullptr);
  std::string out;
  EXPECT_EQ(verify(back.get(), nullptr, CMS_BINARY | CMS_NO_SIGNER_CERT_VERIFY, &out), 1);
  EXPECT_EQ(out, content);

  cms_ptr through_bio(
      CMS_sign(a.cert.get(), a.key.get(), nullptr, nullptr, CMS_BINARY | CMS_STREAM));
  auto sink = new_mem();
  BIO* stream = BIO_new_CMS(sink.get(), through_bio.get());
  ASSERT_NE(stream, nullptr);
  BIO_write(stream, content.data(), static_cast<int>(content.size()));
  // The flush ends the message: the signature can be made once the content is complete. Without it
  // the sink would hold unfinished DER.
  ASSERT_EQ(BIO_flush(stream), 1);
  // BIO_new_CMS put its filters in front of sink. They are popped and freed one by one up to sink,
  // which its own pointer frees; BIO_free_all would release sink as well.
  while (stream != sink.get()) {
    BIO* next = BIO_pop(stream);
    BIO_free(stream);
    stream = next;
  }
  back = decode(text_of(sink.get()));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(verify(back.get(), nullptr, CMS_BINARY | CMS_NO_SIGNER_CERT_VERIFY, &out), 1);
  EXPECT_EQ(out, content);

  cms_ptr pem_streamed(
      CMS_sign(a.cert.get(), a.key.get(), nullptr, nullptr, CMS_BINARY | CMS_STREAM));
  auto pem = new_mem();
  ASSERT_EQ(PEM_write_bio_CMS_stream(pem.get(), pem_streamed.get(), mem_of(content).get(),
                                     CMS_STREAM | CMS_BINARY),
            1);
  // Reads from the same memory BIO that the PEM was just written to.
  cms_ptr from_pem(PEM_read_bio_CMS(pem.get(), nullptr, nullptr, nullptr));
  ASSERT_NE(from_pem, nullptr);
  EXPECT_EQ(verify(from_pem.get(), nullptr, CMS_BINARY | CMS_NO_SIGNER_CERT_VERIFY), 1);
}

}  // namespace
