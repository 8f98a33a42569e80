// CMS enveloped data: key-transport, KEK, password and key-agreement
// recipients both ways, their versions and refusals, the RFC 3211 key wrap
// and the RFC 4134 and RFC 3394 examples.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "cms_recipients.h"
#include "crypto/asn1/item.h"
#include "support/opener_fixture.h"
#include "support/vector_files.h"
#include "tolvane/rsa.h"

namespace {

using CmsEnveloped = qz_test::OpenerTest;
using namespace cms_test;

// The round-trip tests build an envelope with one recipient, finish it, pass it through DER and
// open the decoded copy, so a field that is set but not encoded shows up as a failure.
// finish_and_reparse does the first half; decrypted opens with a private key, content_after_setup
// with a content key that an earlier call left in the message. Refusal tests clear the error
// queue, make the call, then read the reason, in that order. The RFC 3211 tests work below the
// message, on a cipher context from kek_ctx.
const std::string content = "enveloped for one recipient\n";

// The result is borrowed from the message. The union is read without a look at the content type,
// so cms must hold enveloped data.
CMS_EncryptedContentInfo* content_info_of(CMS_ContentInfo* cms) {
  return cms->d.envelopedData->encryptedContentInfo;
}

CMS_RecipientInfo* recipient(CMS_ContentInfo* cms, int i) {
  return sk_CMS_RecipientInfo_value(CMS_get0_RecipientInfos(cms), i);
}

// Finishes a message made with CMS_PARTIAL and reads it back from DER.
cms_ptr finish_and_reparse(CMS_ContentInfo* cms) {
  auto in = mem_of(content);
  // Detached is switched off so that the ciphertext is stored in the message; the decrypt helpers
  // pass no separate content. CMS_BINARY keeps the bytes as they are, where text mode would turn
  // the final LF into CR LF.
  if (!CMS_set_detached(cms, 0) || !CMS_final(cms, in.get(), nullptr, CMS_BINARY)) return nullptr;
  return decode(encode(cms));
}

// A failure comes back as a marker string that differs from the content, so one EXPECT_EQ covers
// both a refusal and wrong output.
std::string decrypted(CMS_ContentInfo* cms, EVP_PKEY* key, X509* cert, unsigned int flags = 0) {
  auto out = new_mem();
  if (CMS_decrypt(cms, key, cert, nullptr, out.get(), flags | CMS_BINARY) != 1) return "<failed>";
  return text_of(out.get());
}

// Key and certificate are null because CMS_decrypt_set1_key or CMS_decrypt_set1_password must
// already have put the content key into the message.
std::string content_after_setup(CMS_ContentInfo* cms) {
  auto out = new_mem();
  if (CMS_decrypt(cms, nullptr, nullptr, nullptr, out.get(), CMS_BINARY) != 1) return "<failed>";
  return text_of(out.get());
}

// With no flag the recipient is named by issuer and serial number, which gives version 0 for
// recipient and envelope. CMS_USE_KEYID names it by subject key identifier, and both versions
// become 2.
TEST_F(CmsEnveloped, KeyTransportBothIdentifiers) {
  bob b;
  ASSERT_NE(b.cert, nullptr);
  ASSERT_NE(b.key, nullptr);
  struct row {
    unsigned int flags;
    int ktri_version;
    int env_version;
  };
  for (const row& r : {row{0, 0, 0}, row{CMS_USE_KEYID, 2, 2}}) {
    SCOPED_TRACE(r.flags);
    STACK_OF(X509)* certs = sk_X509_new_null();
    // The stack borrows the certificate: the push takes no reference and sk_X509_free releases the
    // stack alone, so b.cert stays the owner.
    sk_X509_push(certs, b.cert.get());
    auto in = mem_of(content);
    cms_ptr cms(CMS_encrypt(certs, in.get(), EVP_aes_128_cbc(), CMS_BINARY | r.flags));
    sk_X509_free(certs);
    ASSERT_NE(cms, nullptr) << ERR_error_string(ERR_peek_error(), nullptr);
    // The content key is gone once every recipient has it.
    EXPECT_EQ(content_info_of(cms.get())->cipher, nullptr);
    EXPECT_EQ(content_info_of(cms.get())->key, nullptr);
    cms_ptr back = decode(encode(cms.get()));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->d.envelopedData->version, r.env_version);
    CMS_RecipientInfo* ri = recipient(back.get(), 0);
    EXPECT_EQ(CMS_RecipientInfo_type(ri), CMS_RECIPINFO_TRANS);
    EXPECT_EQ(ri->d.ktri->version, r.ktri_version);
    EXPECT_EQ(CMS_RecipientInfo_ktri_cert_cmp(ri, b.cert.get()), 0);
    EXPECT_EQ(decrypted(back.get(), b.key.get(), b.cert.get()), content);
    // Without a certificate there is nothing to pick the recipient by, so the key itself has to be
    // tried.
    EXPECT_EQ(decrypted(back.get(), b.key.get(), nullptr), content);
  }
}

// These messages come from the RFC, so they catch a mistake that encryption and decryption share
// and that a round trip would miss.
TEST_F(CmsEnveloped, Rfc4134EnvelopedExamples) {
  bob b;
  for (const char* name : {"5.1.bin", "5.2.bin"}) {
    SCOPED_TRACE(name);
    cms_ptr cms = decode(rfc4134(name));
    ASSERT_NE(cms, nullptr);
    EXPECT_EQ(decrypted(cms.get(), b.key.get(), b.cert.get()), rfc4134("ExContent.bin"))
        << ERR_error_string(ERR_peek_error(), nullptr);
  }
  const std::string mime = rfc4134("5.3.eml");
  bio_ptr in(BIO_new_mem_buf(mime.data(), static_cast<int>(mime.size())));
  cms_ptr smime(SMIME_read_CMS(in.get(), nullptr));
  ASSERT_NE(smime, nullptr);
  EXPECT_EQ(decrypted(smime.get(), b.key.get(), nullptr), rfc4134("ExContent.bin"));
}

// CMS_KEY_PARAM exposes the recipient's key context before the content key is encrypted. The
// padding has to be set between adding the recipient and CMS_final, which finish_and_reparse
// calls.
TEST_F(CmsEnveloped, OaepThroughKeyParameters) {
  bob b;
  cms_ptr cms(CMS_EnvelopedData_create(EVP_aes_256_cbc()));
  CMS_RecipientInfo* ri = CMS_add1_recipient_cert(cms.get(), b.cert.get(), CMS_KEY_PARAM);
  ASSERT_NE(ri, nullptr);
  EVP_PKEY_CTX* pctx = CMS_RecipientInfo_get0_pkey_ctx(ri);
  ASSERT_NE(pctx, nullptr);
  ASSERT_GT(EVP_PKEY_CTX_set_rsa_padding(pctx, RSA_PAD_OAEP), 0);
  ASSERT_GT(EVP_PKEY_CTX_set_rsa_oaep_md(pctx, EVP_sha256()), 0);
  cms_ptr back = finish_and_reparse(cms.get());
  ASSERT_NE(back, nullptr);
  X509_ALGOR* alg = nullptr;
  // Read from the decoded message. The decryption below is told nothing about padding, so mode and
  // digest must have travelled in the recipient's algorithm parameters.
  ASSERT_EQ(CMS_RecipientInfo_ktri_get0_algs(recipient(back.get(), 0), nullptr, nullptr, &alg), 1);
  EXPECT_EQ(OBJ_obj2nid(alg->algorithm), NID_rsaesOaep);
  EXPECT_EQ(decrypted(back.get(), b.key.get(), b.cert.get()), content);
}

// Algorithm 0 asks for a wrap chosen by key length. A 20-byte key fits none of the AES sizes 16,
// 24 and 32; a 24-byte key does not fit the 32 that AES-256 wrap needs; Triple DES wrap is turned
// down although 24 bytes is its key size.
TEST_F(CmsEnveloped, KekKeyChoiceRefusals) {
  cms_ptr cms(CMS_EnvelopedData_create(EVP_aes_128_cbc()));
  struct row {
    int nid;
    size_t keylen;
    int reason;
  };
  for (const row& r :
       {row{0, 20, CMS_R_INVALID_KEY_LENGTH}, row{NID_id_aes256_wrap, 24, CMS_R_INVALID_KEY_LENGTH},
        row{NID_id_smime_alg_CMS3DESwrap, 24, CMS_R_UNSUPPORTED_KEK_ALGORITHM}}) {
    SCOPED_TRACE(r.nid);
    // An array on the stack works here because the calls must fail. On success an add0 function
    // takes ownership of the key, hence owned_copy in the other tests.
    unsigned char key[32] = {};
    ERR_clear_error();
    EXPECT_EQ(CMS_add0_recipient_key(cms.get(), r.nid, key, r.keylen, nullptr, 0, nullptr, nullptr,
                                     nullptr),
              nullptr);
    EXPECT_EQ(last_reason(), r.reason);
  }
  EXPECT_EQ(sk_CMS_RecipientInfo_num(CMS_get0_RecipientInfos(cms.get())), 0);
}

// The message later frees this memory with the library's allocator, so it has to come from
// CRYPTO_malloc. After the add0 call the caller must not free it.
unsigned char* owned_copy(const unsigned char* p, size_t n) {
  auto* copy = static_cast<unsigned char*>(CRYPTO_malloc(n, __FILE__, __LINE__));
  memcpy(copy, p, n);
  return copy;
}

TEST_F(CmsEnveloped, KekRecipientBothWays) {
  const unsigned char kek[24] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12,
                                 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24};
  const unsigned char id[] = {'k', 'e', 'k', '1'};
  cms_ptr cms(CMS_EnvelopedData_create(EVP_aes_128_cbc()));
  CMS_RecipientInfo* ri =
      CMS_add0_recipient_key(cms.get(), 0, owned_copy(kek, sizeof kek), sizeof kek,
                             owned_copy(id, sizeof id), sizeof id, nullptr, nullptr, nullptr);
  ASSERT_NE(ri, nullptr);
  X509_ALGOR* alg = nullptr;
  ASSERT_EQ(CMS_RecipientInfo_kekri_get0_id(ri, &alg, nullptr, nullptr, nullptr, nullptr), 1);
  // Algorithm 0 was passed, so 24 bytes of key give AES-192 wrap.
  EXPECT_EQ(OBJ_obj2nid(alg->algorithm), NID_id_aes192_wrap);
  EXPECT_EQ(CMS_RecipientInfo_ktri_cert_cmp(ri, nullptr), -2);
  cms_ptr back = finish_and_reparse(cms.get());
  ASSERT_NE(back, nullptr);
  // RFC 5652 gives a KEK recipient version 4, and a recipient version other than 0 raises the
  // envelope to 2.
  EXPECT_EQ(back->d.envelopedData->version, 2);
  EXPECT_EQ(recipient(back.get(), 0)->d.kekri->version, 4);

  unsigned char key[sizeof kek];
  memcpy(key, kek, sizeof kek);
  // This call gets no key and no output and just sets up decryption. The KEK then yields the
  // content key for content_after_setup.
  ASSERT_EQ(CMS_decrypt(back.get(), nullptr, nullptr, nullptr, nullptr, 0), 1);
  ASSERT_EQ(CMS_decrypt_set1_key(back.get(), key, sizeof key, id, sizeof id), 1);
  EXPECT_EQ(content_after_setup(back.get()), content);

  const unsigned char other_id[] = {'k', 'e', 'k', '2'};
  ERR_clear_error();
  EXPECT_EQ(CMS_decrypt_set1_key(back.get(), key, sizeof key, other_id, sizeof other_id), 0);
  EXPECT_EQ(last_reason(), CMS_R_NO_MATCHING_RECIPIENT);
  key[0] ^= 1;
  ERR_clear_error();
  // With the wrong identifier above, no recipient was found to try the key on. Here the identifier
  // matches and the key is one bit off, so the integrity check of the key wrap fails and the
  // reason is a decryption error.
  EXPECT_EQ(CMS_decrypt_set1_key(back.get(), key, sizeof key, id, sizeof id), 0);
  EXPECT_EQ(last_reason(), CMS_R_DECRYPT_ERROR);
}

// A KEK recipient holding a given wrapped key, decrypted on its own.
struct kek_fixture {
  cms_ptr cms{CMS_EnvelopedData_create(EVP_aes_128_cbc())};
  CMS_RecipientInfo* ri = nullptr;
  // The KEK length must suit AES, since algorithm 0 picks the wrap by it and ri is used at once.
  // The octet string copies wrapped, so a temporary will do.
  kek_fixture(const bytes& kek, const bytes& wrapped) {
    ri = CMS_add0_recipient_key(cms.get(), 0, owned_copy(kek.data(), kek.size()), kek.size(),
                                nullptr, 0, nullptr, nullptr, nullptr);
    ASN1_OCTET_STRING_set(ri->d.kekri->encryptedKey, wrapped.data(),
                          static_cast<int>(wrapped.size()));
  }
};

// The envelope is set to AES-128 while the RFC's examples also wrap 192 and 256-bit keys, so the
// result is compared at the length the unwrap reports.
TEST_F(CmsEnveloped, Rfc3394UnwrapsToTheContentKey) {
  const qz_test::json cases =
      qz_test::json_parser(qz_test::read_file("pki/rfc/rfc3394/section4.json")).parse();
  ASSERT_EQ(cases.items.size(), 6u);
  for (const qz_test::json& c : cases.items) {
    SCOPED_TRACE(c["section"].str);
    kek_fixture f(c["kek"].hex_bytes(), c["ciphertext"].hex_bytes());
    ASSERT_EQ(CMS_RecipientInfo_decrypt(f.cms.get(), f.ri), 1);
    CMS_EncryptedContentInfo* ec = content_info_of(f.cms.get());
    EXPECT_EQ(qz_test::hex(ec->key, ec->keylen), qz_test::hex(c["key_data"].hex_bytes()));
  }
  const bytes kek = qz_test::unhex("000102030405060708090A0B0C0D0E0F");
  bytes wrapped = qz_test::unhex("1FA68B0A8112B447AEF34BD8FB5A7B829D3E862371D2CFE5");
  wrapped[3] ^= 0x40;
  struct row {
    bytes wrapped;
    int reason;
  };
  // Fifteen bytes cannot be a wrapped key, which consists of whole 8-byte blocks, so the length is
  // refused. The second row keeps its 24 bytes and fails the integrity check.
  for (const row& r : {row{bytes(15, 0xA6), CMS_R_INVALID_ENCRYPTED_KEY_LENGTH},
                       row{wrapped, CMS_R_UNWRAP_ERROR}}) {
    kek_fixture f(kek, r.wrapped);
    ERR_clear_error();
    EXPECT_EQ(CMS_RecipientInfo_decrypt(f.cms.get(), f.ri), 0);
    EXPECT_EQ(last_reason(), r.reason);
    EXPECT_EQ(content_info_of(f.cms.get())->key, nullptr);
  }
}

// The terminating zero is copied too, because callers pass -1 and let the library measure the
// string. For sesame, 7 bytes are copied and the measured length is 6.
unsigned char* owned_text(const char* s) {
  return owned_copy(reinterpret_cast<const unsigned char*>(s), strlen(s) + 1);
}

// Zeros for iteration count, wrap and derivation algorithm and a null cipher ask for the defaults,
// which the test reads back from the decoded message.
TEST_F(CmsEnveloped, PasswordRecipientDefaultsAndBothWays) {
  cms_ptr cms(CMS_EnvelopedData_create(EVP_aes_128_cbc()));
  CMS_RecipientInfo* ri =
      CMS_add0_recipient_password(cms.get(), 0, 0, 0, owned_text("sesame"), -1, nullptr);
  ASSERT_NE(ri, nullptr);
  EXPECT_EQ(ri->d.pwri->passlen, 6u);
  cms_ptr back = finish_and_reparse(cms.get());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->d.envelopedData->version, 3);
  CMS_PasswordRecipientInfo* pwri = recipient(back.get(), 0)->d.pwri;
  EXPECT_EQ(pwri->version, 0);
  EXPECT_EQ(OBJ_obj2nid(pwri->keyDerivationAlgorithm->algorithm), NID_PBKDF2);
  auto* kdf = static_cast<PBKDF2PARAM*>(
      ASN1_TYPE_unpack_sequence(PBKDF2PARAM_item(), pwri->keyDerivationAlgorithm->parameter));
  ASSERT_NE(kdf, nullptr);
  EXPECT_EQ(kdf->salt->value.octet_string->length, 8);
  EXPECT_EQ(ASN1_INTEGER_get(kdf->iter), 2048);
  EXPECT_EQ(kdf->keylength, nullptr);
  EXPECT_EQ(kdf->prf, nullptr);
  PBKDF2PARAM_free(kdf);
  EXPECT_EQ(OBJ_obj2nid(pwri->keyEncryptionAlgorithm->algorithm), NID_id_alg_PWRI_KEK);
  // The parameter of PWRI-KEK is itself an algorithm identifier: it names the cipher that wraps
  // the key and carries its IV, 16 bytes for AES. Unpacking makes a new structure that the test
  // must free.
  auto* kek_alg = static_cast<X509_ALGOR*>(
      ASN1_TYPE_unpack_sequence(X509_ALGOR_item(), pwri->keyEncryptionAlgorithm->parameter));
  ASSERT_NE(kek_alg, nullptr);
  EXPECT_EQ(OBJ_obj2nid(kek_alg->algorithm), NID_aes_128_cbc);
  ASSERT_NE(kek_alg->parameter, nullptr);
  EXPECT_EQ(kek_alg->parameter->value.octet_string->length, 16);
  X509_ALGOR_free(kek_alg);

  unsigned char pass[] = "sesame";
  ASSERT_EQ(CMS_decrypt(back.get(), nullptr, nullptr, nullptr, nullptr, 0), 1);
  ASSERT_EQ(CMS_decrypt_set1_password(back.get(), pass, -1), 1);
  EXPECT_EQ(content_after_setup(back.get()), content);
  EXPECT_EQ(pwri->pass, nullptr);
  unsigned char wrong[] = "sesamE";
  ERR_clear_error();
  EXPECT_EQ(CMS_decrypt_set1_password(back.get(), wrong, -1), 0);
  // Two reasons are queued, one from the failed unwrap and one because no recipient fitted, so the
  // whole queue is read and not just the last entry.
  const std::vector<int> reasons = drain_cms_reasons();
  EXPECT_TRUE(has(reasons, CMS_R_UNWRAP_FAILURE));
  EXPECT_TRUE(has(reasons, CMS_R_NO_MATCHING_RECIPIENT));
}

// The derivation algorithm is an optional field, so a message without it still decodes. The
// failure has to come later, when the password cannot be turned into a key.
TEST_F(CmsEnveloped, PasswordRecipientWithoutDerivationAlgorithmFails) {
  cms_ptr cms(CMS_EnvelopedData_create(EVP_aes_128_cbc()));
  ASSERT_NE(CMS_add0_recipient_password(cms.get(), 1, 0, 0, owned_text("pw"), -1, nullptr),
            nullptr);
  cms_ptr back = finish_and_reparse(cms.get());
  ASSERT_NE(back, nullptr);
  CMS_PasswordRecipientInfo* pwri = recipient(back.get(), 0)->d.pwri;
  X509_ALGOR_free(pwri->keyDerivationAlgorithm);
  pwri->keyDerivationAlgorithm = nullptr;
  // The assignment releases the old message, so pwri must not be used from here on.
  back = decode(encode(back.get()));
  ASSERT_NE(back, nullptr);
  unsigned char pass[] = "pw";
  ERR_clear_error();
  EXPECT_EQ(CMS_decrypt_set1_password(back.get(), pass, -1), 0);
  EXPECT_TRUE(has(drain_cms_reasons(), CMS_R_NO_KEY));
}

struct cipher_ctx_free {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using cipher_ctx_ptr = std::unique_ptr<EVP_CIPHER_CTX, cipher_ctx_free>;

// The fixed key and IV let one context undo what another did; a cipher takes as many of the key
// bytes as it needs. A used context has moved its chaining value on from the IV, so the tests take
// a new one per wrap or unwrap.
cipher_ctx_ptr kek_ctx(const EVP_CIPHER* cipher, int enc) {
  static const unsigned char key[32] = {7};
  static const unsigned char iv[16] = {9};
  cipher_ctx_ptr ctx(EVP_CIPHER_CTX_new());
  EVP_CipherInit_ex(ctx.get(), cipher, nullptr, key, iv, enc);
  // RFC 3211 does its own padding on whole blocks. Standard padding would hold back the last block
  // when decrypting.
  EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
  return ctx;
}

// The wrapped size is the key plus 4 bytes, for the length and three check bytes, rounded up to
// whole blocks. With AES 16 + 4 = 20 gives 32 and 32 + 4 = 36 gives 48; with the 8-byte blocks of
// Triple DES 24 + 4 = 28 gives 32. A length of 256 does not fit in the one length byte.
TEST_F(CmsEnveloped, Rfc3211WrapLengths) {
  struct row {
    const EVP_CIPHER* cipher;
    size_t keylen;
    int ok;
    size_t wrapped;
  };
  const unsigned char key[256] = {1, 2, 3};
  for (const row& r : {row{EVP_aes_128_cbc(), 16, 1, 32}, row{EVP_aes_128_cbc(), 32, 1, 48},
                       row{EVP_des_ede3_cbc(), 24, 1, 32}, row{EVP_aes_128_cbc(), 256, 0, 0}}) {
    SCOPED_TRACE(r.keylen);
    auto ctx = kek_ctx(r.cipher, 1);
    size_t len = 0;
    EXPECT_EQ(kek_wrap_key(nullptr, &len, key, r.keylen, ctx.get()), r.ok);
    if (r.ok) EXPECT_EQ(len, r.wrapped);
  }
}

// The RFC 3211 block encrypted twice under the test context, with a
// chosen length byte.
bytes wrapped_block(unsigned char length_byte, size_t blocks) {
  // Byte 0 is the length, bytes 1 to 3 are the complement of the first three key bytes, and the
  // key starts at byte 4. The check bytes hold whatever length byte is chosen, so the length check
  // is tested by itself.
  bytes block(16 * blocks, 0x5A);
  block[0] = length_byte;
  block[1] = static_cast<unsigned char>(~block[4]);
  block[2] = static_cast<unsigned char>(~block[5]);
  block[3] = static_cast<unsigned char>(~block[6]);
  auto ctx = kek_ctx(EVP_aes_128_cbc(), 1);
  int outl = 0;
  EVP_CipherUpdate(ctx.get(), block.data(), &outl, block.data(), static_cast<int>(block.size()));
  // The second pass stays on the same context, so its IV is the last ciphertext block of the
  // first. A fresh context would give a block that does not unwrap.
  EVP_CipherUpdate(ctx.get(), block.data(), &outl, block.data(), static_cast<int>(block.size()));
  return block;
}

TEST_F(CmsEnveloped, Rfc3211UnwrapChecks) {
  unsigned char key[16];
  for (unsigned char i = 0; i < 16; ++i) key[i] = i;
  auto enc = kek_ctx(EVP_aes_128_cbc(), 1);
  size_t len = 0;
  unsigned char wrapped[48];
  ASSERT_EQ(kek_wrap_key(wrapped, &len, key, sizeof key, enc.get()), 1);
  unsigned char out[48];
  size_t outlen = 0;
  auto dec = kek_ctx(EVP_aes_128_cbc(), 0);
  ASSERT_EQ(kek_unwrap_key(out, &outlen, wrapped, len, dec.get()), 1);
  EXPECT_EQ(qz_test::hex(out, outlen), qz_test::hex(key, sizeof key));

  struct row {
    const char* what;
    bytes in;
    const EVP_CIPHER* cipher;
    int ok;
  };
  const bytes good(wrapped, wrapped + len);
  bytes flipped = good;
  flipped[0] ^= 1;
  // Two blocks hold 32 bytes, and 4 of them go to length and check bytes, so a length byte of 28
  // just fits and 29 does not. The flipped bit lies in the first ciphertext block and upsets the
  // check bytes. 31 bytes are not whole blocks, and one block is too little for an unwrap that
  // starts from the last two.
  const row rows[] = {
      {"length byte within the block", wrapped_block(28, 2), EVP_aes_128_cbc(), 1},
      {"length byte beyond the block", wrapped_block(29, 2), EVP_aes_128_cbc(), 0},
      {"check bytes broken", flipped, EVP_aes_128_cbc(), 0},
      {"not a multiple of the block", bytes(good.begin(), good.end() - 1), EVP_aes_128_cbc(), 0},
      {"one block only", bytes(good.begin(), good.begin() + 16), EVP_aes_128_cbc(), 0},
      // A cipher of block size 1 meets 2b with a few bytes only: shorter
      // than the check bytes, refused before they are read.
      {"too short for the check bytes", bytes(6, 0x11), EVP_aes_128_cfb(), 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    auto ctx = kek_ctx(r.cipher, 0);
    bytes buf(r.in.size() + 1);
    EXPECT_EQ(kek_unwrap_key(buf.data(), &outlen, r.in.data(), r.in.size(), ctx.get()), r.ok);
  }
}

struct agreement_case {
  const char* name;
  pkey_ptr (*make)();
};

pkey_ptr p256() { return ec_key(NID_prime256v1); }
pkey_ptr p384() { return ec_key(NID_secp384r1); }

TEST_F(CmsEnveloped, KeyAgreementBothWays) {
  for (const agreement_case& c : {agreement_case{"P-256", p256}, agreement_case{"P-384", p384},
                                  agreement_case{"X9.42 DH", dhx_key}}) {
    SCOPED_TRACE(c.name);
    pkey_ptr key = c.make();
    ASSERT_NE(key, nullptr);
    x509_ptr cert = issue_certificate(key.get(), 7);
    for (unsigned int flags : {0u, static_cast<unsigned int>(CMS_USE_KEYID)}) {
      cms_ptr cms(CMS_EnvelopedData_create(EVP_aes_128_cbc()));
      CMS_RecipientInfo* ri = CMS_add1_recipient_cert(cms.get(), cert.get(), flags);
      ASSERT_NE(ri, nullptr) << ERR_error_string(ERR_peek_error(), nullptr);
      ASSERT_EQ(CMS_RecipientInfo_type(ri), CMS_RECIPINFO_AGREE);
      EXPECT_EQ(ri->d.kari->version, 3);
      // No originator before encryption.
      X509_ALGOR* pubalg = reinterpret_cast<X509_ALGOR*>(1);
      // Both pointers start with a bogus value, so the null checks prove that the getter cleared
      // them although it returned 0.
      ASN1_BIT_STRING* pub = reinterpret_cast<ASN1_BIT_STRING*>(1);
      EXPECT_EQ(CMS_RecipientInfo_kari_get0_orig_id(ri, &pubalg, &pub, nullptr, nullptr, nullptr),
                0);
      EXPECT_EQ(pubalg, nullptr);
      EXPECT_EQ(pub, nullptr);
      CMS_RecipientEncryptedKey* rek =
          sk_CMS_RecipientEncryptedKey_value(CMS_RecipientInfo_kari_get0_reks(ri), 0);
      EXPECT_EQ(rek->rid->type, flags ? CMS_REK_KEYIDENTIFIER : CMS_REK_ISSUER_SERIAL);
      EXPECT_EQ(CMS_RecipientEncryptedKey_cert_cmp(rek, cert.get()), 0);
      cms_ptr back = finish_and_reparse(cms.get());
      ASSERT_NE(back, nullptr) << ERR_error_string(ERR_peek_error(), nullptr);
      EXPECT_EQ(back->d.envelopedData->version, 2);
      EXPECT_EQ(decrypted(back.get(), key.get(), cert.get()), content)
          << ERR_error_string(ERR_peek_error(), nullptr);
      EXPECT_EQ(decrypted(back.get(), key.get(), nullptr), content);
      ERR_clear_error();
      EXPECT_EQ(CMS_RecipientInfo_decrypt(back.get(), recipient(back.get(), 0)), 0);
      EXPECT_EQ(last_reason(), CMS_R_UNSUPPORTED_RECIPIENTINFO_TYPE);
    }
  }
}

// The wrap matches the content cipher: an AES size gets the wrap of the same size, and Triple DES
// gets its own.
TEST_F(CmsEnveloped, KeyAgreementWrapCipherFollowsTheContentCipher) {
  pkey_ptr key = p256();
  x509_ptr cert = issue_certificate(key.get(), 8);
  struct row {
    const EVP_CIPHER* content;
    int wrap;
  };
  for (const row& r :
       {row{EVP_aes_128_cbc(), NID_id_aes128_wrap}, row{EVP_aes_192_cbc(), NID_id_aes192_wrap},
        row{EVP_aes_256_cbc(), NID_id_aes256_wrap},
        row{EVP_des_ede3_cbc(), NID_id_smime_alg_CMS3DESwrap}}) {
    SCOPED_TRACE(r.wrap);
    STACK_OF(X509)* certs = sk_X509_new_null();
    sk_X509_push(certs, cert.get());
    auto in = mem_of(content);
    cms_ptr cms(CMS_encrypt(certs, in.get(), r.content, CMS_BINARY));
    sk_X509_free(certs);
    ASSERT_NE(cms, nullptr);
    X509_ALGOR* kea = nullptr;
    ASSERT_EQ(CMS_RecipientInfo_kari_get0_alg(recipient(cms.get(), 0), &kea, nullptr), 1);
    // The key agreement algorithm carries the wrap algorithm as its parameter, so it has to be
    // unpacked and the copy freed.
    auto* wrap =
        static_cast<X509_ALGOR*>(ASN1_TYPE_unpack_sequence(X509_ALGOR_item(), kea->parameter));
    ASSERT_NE(wrap, nullptr);
    EXPECT_EQ(OBJ_obj2nid(wrap->algorithm), r.wrap);
    X509_ALGOR_free(wrap);
    EXPECT_EQ(decrypted(cms.get(), key.get(), cert.get()), content);
  }
}

// Recipient kinds share a union, so an accessor that skipped the check would touch another kind's
// fields. A key transport recipient is put through the calls for the other kinds.
TEST_F(CmsEnveloped, RecipientKindsAreChecked) {
  bob b;
  cms_ptr cms(CMS_EnvelopedData_create(EVP_aes_128_cbc()));
  CMS_RecipientInfo* ktri = CMS_add1_recipient_cert(cms.get(), b.cert.get(), 0);
  ASSERT_NE(ktri, nullptr);
  EVP_PKEY* before = ktri->d.ktri->pkey;
  // Setting a derivation key on another kind must not write the union.
  ERR_clear_error();
  EXPECT_EQ(CMS_RecipientInfo_kari_set0_pkey(ktri, b.key.get()), 0);
  EXPECT_EQ(last_reason(), CMS_R_NOT_KEY_AGREEMENT);
  EXPECT_EQ(ktri->d.ktri->pkey, before);
  EXPECT_EQ(CMS_RecipientInfo_kari_get0_ctx(ktri), nullptr);
  EXPECT_EQ(CMS_RecipientInfo_kari_get0_reks(ktri), nullptr);
  EXPECT_EQ(CMS_RecipientInfo_kari_orig_id_cmp(ktri, b.cert.get()), -2);
  EXPECT_EQ(CMS_RecipientInfo_kekri_id_cmp(ktri, nullptr, 0), -2);
  EXPECT_EQ(CMS_RecipientInfo_set0_password(ktri, nullptr, 0), 0);
  EXPECT_EQ(last_reason(), CMS_R_NOT_PWRI);

  // RFC 9216's X25519 and X448 encryption certificates take no recipient.
  for (const char* name :
       {"pki/rfc/rfc9216/7.3-carlos.encrypt.crt.pem", "pki/rfc/rfc9216/8.3-dana.encrypt.crt.pem"}) {
    SCOPED_TRACE(name);
    auto pem = mem_of(qz_test::read_file(name));
    x509_ptr cert(PEM_read_bio_X509(pem.get(), nullptr, nullptr, nullptr));
    ASSERT_NE(cert, nullptr);
    ERR_clear_error();
    EXPECT_EQ(CMS_add1_recipient_cert(cms.get(), cert.get(), 0), nullptr);
    EXPECT_TRUE(has(drain_cms_reasons(), CMS_R_NOT_SUPPORTED_FOR_THIS_KEY_TYPE));
  }
  EXPECT_EQ(sk_CMS_RecipientInfo_num(CMS_get0_RecipientInfos(cms.get())), 1);

  cms_ptr data(CMS_data_create(mem_of("x").get(), CMS_BINARY));
  ERR_clear_error();
  EXPECT_EQ(CMS_add1_recipient_cert(data.get(), b.cert.get(), 0), nullptr);
  EXPECT_EQ(last_reason(), CMS_R_CONTENT_TYPE_NOT_ENVELOPED_DATA);
}

// Under RFC 5652 an originator certificate of the kind "other" raises the envelope to version 4.
// The version is worked out when the message is finished, so the fields are set before CMS_final.
TEST_F(CmsEnveloped, OriginatorInfoWithAnOtherCertificateMakesVersion4) {
  bob b;
  cms_ptr cms(CMS_EnvelopedData_create(EVP_aes_128_cbc()));
  ASSERT_NE(CMS_add1_recipient_cert(cms.get(), b.cert.get(), 0), nullptr);
  CMS_EnvelopedData* env = cms->d.envelopedData;
  env->originatorInfo = asn1::make<CMS_OriginatorInfo>(CMS_OriginatorInfo_item());
  auto* choice = asn1::make<CMS_CertificateChoices>(CMS_CertificateChoices_item());
  // Alternative 4 is the "other" kind. Its value stays unset, and the version is read from the
  // message in memory without encoding it.
  choice->type = 4;
  env->originatorInfo->certificates = sk_CMS_CertificateChoices_new_null();
  sk_CMS_CertificateChoices_push(env->originatorInfo->certificates, choice);
  ASSERT_EQ(CMS_final(cms.get(), mem_of(content).get(), nullptr, CMS_BINARY), 1);
  EXPECT_EQ(env->version, 4);
}

// A 16-byte content key is encrypted to the recipient, then the message is relabelled as AES-192,
// which needs 24. The key decrypts, and its length is what must be refused.
TEST_F(CmsEnveloped, KeyTransportOfTheWrongLengthInNoCertificateMode) {
  bob b;
  STACK_OF(X509)* certs = sk_X509_new_null();
  sk_X509_push(certs, b.cert.get());
  cms_ptr cms(CMS_encrypt(certs, mem_of(content).get(), EVP_aes_128_cbc(), CMS_BINARY));
  sk_X509_free(certs);
  ASSERT_NE(cms, nullptr);
  CMS_EncryptedContentInfo* ec = content_info_of(cms.get());
  ASN1_OBJECT_free(ec->contentEncryptionAlgorithm->algorithm);
  ec->contentEncryptionAlgorithm->algorithm = OBJ_nid2obj(NID_aes_192_cbc);
  // CMS_decrypt makes these settings when it gets no certificate and no CMS_DEBUG_DECRYPT.
  // CMS_RecipientInfo_decrypt is called directly here, so the test makes them.
  ec->no_cert = 1;
  ec->debug = 0;
  CMS_RecipientInfo* ri = recipient(cms.get(), 0);
  // set0 takes over a reference. Without the extra one, the message and b.key would both release
  // the same one.
  EVP_PKEY_up_ref(b.key.get());
  CMS_RecipientInfo_set0_pkey(ri, b.key.get());
  ERR_clear_error();
  EXPECT_EQ(CMS_RecipientInfo_decrypt(cms.get(), ri), 0);
  EXPECT_EQ(last_reason(), CMS_R_CMS_LIB);
  EXPECT_EQ(ec->key, nullptr);
}

}  // namespace
