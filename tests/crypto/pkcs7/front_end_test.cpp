// PKCS#7 signing, verification, encryption and decryption through the
// one-call operations, with the flags that steer them and the failures
// they report.
#include <gtest/gtest.h>

#include <string>

#include "pkcs7_bio.h"
#include "pkcs7_support.h"
#include "support/made_up_key.h"
#include "support/opener_fixture.h"
#include "tolvane/err.h"
#include "tolvane/pem.h"

namespace {

using Pkcs7FrontEnd = qz_test::OpenerTest;
using pkcs7_test::bio_ptr;
using pkcs7_test::mem_of;
using pkcs7_test::new_mem;
using pkcs7_test::pkcs7_ptr;
using pkcs7_test::text_of;

// Both lines end in a bare LF, so the text form and the binary form of a signature cover different
// bytes: 18 bytes as written here, 20 once each LF has become CRLF.
const std::string content = "Line one\nLine two\n";

// Drops one reference on each certificate and then frees the stack, so whatever is pushed into an
// x509_list has to bring a reference of its own.
struct x509_list_free {
  void operator()(STACK_OF(X509)* sk) const { sk_X509_pop_free(sk, X509_free); }
};
using x509_list = std::unique_ptr<STACK_OF(X509), x509_list_free>;

// Returns a stack holding just x. The extra reference is what the list's deleter gives back;
// without it the certificate would be freed twice, once by the list and once by the caller's own
// pointer.
x509_list list_of(X509* x) {
  x509_list sk(sk_X509_new_null());
  X509_up_ref(x);
  sk_X509_push(sk.get(), x);
  return sk;
}

// Empties the error queue and returns the reason of its newest entry. ERR_get_error hands out the
// oldest entry first, so the last non-zero code is the outermost failure. An empty queue gives
// reason 0. Tests call ERR_clear_error before the operation so that an entry from an earlier step
// cannot be taken for its result.
unsigned long last_reason() {
  unsigned long e = 0, code;
  while ((code = ERR_get_error()) != 0) e = code;
  return ERR_GET_REASON(e);
}

// Encodes the message and parses it again, so that a test works on what a receiver would hold and
// not on the structure signing left in memory. The result is a separate object; p7 stays with its
// owner.
pkcs7_ptr reencoded(PKCS7* p7) { return pkcs7_ptr(pkcs7_test::decode(pkcs7_test::encode(p7))); }

TEST_F(Pkcs7FrontEnd, SignAndVerifyByKindAndFlags) {
  PKCS7_REQUIRE_FIXTURES();
  struct sign_case {
    const char* kind;
    int flags;
  };
  const sign_case cases[] = {
      {"rsa", 0},
      {"rsa", PKCS7_DETACHED},
      {"rsa", PKCS7_NOATTR},
      {"rsa", PKCS7_NOSMIMECAP | PKCS7_BINARY},
      {"ecdsa", 0},
      {"ecdsa", PKCS7_DETACHED | PKCS7_NOATTR},
      {"dsa", 0},
      {"rsa-pss", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " flags " + std::to_string(c.flags));
    auto cert = pkcs7_test::certificate(c.kind, "leaf");
    auto key = pkcs7_test::private_key(c.kind, "leaf");
    ASSERT_TRUE(cert && key);
    auto in = mem_of(content);
    pkcs7_ptr signed_msg(PKCS7_sign(cert.get(), key.get(), nullptr, in.get(), c.flags));
    ASSERT_NE(signed_msg, nullptr) << ERR_error_string(ERR_peek_error(), nullptr);
    pkcs7_ptr p7 = reencoded(signed_msg.get());
    ASSERT_NE(p7, nullptr);
    PKCS7_SIGNER_INFO* si = sk_PKCS7_SIGNER_INFO_value(PKCS7_get_signer_info(p7.get()), 0);
    // Both sides are booleans: attributes must be missing exactly when PKCS7_NOATTR was asked for.
    // With flags 0 the comparison is false == false, with PKCS7_NOATTR it is true == true.
    EXPECT_EQ(si->auth_attr == nullptr || sk_X509_ATTRIBUTE_num(si->auth_attr) == 0,
              (c.flags & PKCS7_NOATTR) != 0);
    const bool detached = (c.flags & PKCS7_DETACHED) != 0;
    EXPECT_EQ(PKCS7_get_detached(p7.get()), detached ? 1 : 0);
    // Signing copies text with CRLF line ends unless the content is binary.
    const bool binary = (c.flags & PKCS7_BINARY) != 0;
    const std::string signed_form = binary ? content : "Line one\r\nLine two\r\n";
    // A null BIO makes the verifier read the content inside the message. A detached message has
    // none, so the bytes are supplied here, and in the signed form: the digest was taken after the
    // line ends were converted, and verification does not convert them again.
    auto indata = detached ? mem_of(signed_form) : bio_ptr();
    auto out = new_mem();
    // PKCS7_NOVERIFY leaves out the certificate path, which is why a null store will do; digest
    // and signature are still checked. With no certificate list given, the signer's certificate
    // comes from the message.
    EXPECT_EQ(PKCS7_verify(p7.get(), nullptr, nullptr, indata.get(), out.get(), PKCS7_NOVERIFY), 1)
        << ERR_error_string(ERR_peek_error(), nullptr);
    if (!detached) EXPECT_EQ(text_of(out.get()), signed_form);
    // The caller's content BIO is still the caller's, unread.
    if (detached) EXPECT_EQ(text_of(indata.get()), signed_form);
  }
}

TEST_F(Pkcs7FrontEnd, SignerAnnouncesKnownCapabilitiesInOrder) {
  PKCS7_REQUIRE_FIXTURES();
  auto cert = pkcs7_test::certificate("rsa", "leaf");
  auto key = pkcs7_test::private_key("rsa", "leaf");
  auto in = mem_of(content);
  pkcs7_ptr p7(PKCS7_sign(cert.get(), key.get(), nullptr, in.get(), 0));
  ASSERT_NE(p7, nullptr);
  PKCS7_SIGNER_INFO* si = sk_PKCS7_SIGNER_INFO_value(PKCS7_get_signer_info(p7.get()), 0);
  STACK_OF(X509_ALGOR)* caps = PKCS7_get_smimecap(si);
  ASSERT_NE(caps, nullptr);
  // The announced ciphers in the expected order. RC2 occurs three times with the same NID, so the
  // entries can be told apart only by their key length; bits is 0 where no parameter is expected.
  const struct {
    int nid;
    long bits;
  } expected[] = {{NID_aes_256_cbc, 0},  {NID_aes_192_cbc, 0}, {NID_aes_128_cbc, 0},
                  {NID_des_ede3_cbc, 0}, {NID_rc2_cbc, 128},   {NID_rc2_cbc, 64},
                  {NID_des_cbc, 0},      {NID_rc2_cbc, 40}};
  // This has to stop the test on a mismatch, since the loop below indexes both the stack and the
  // eight expected entries up to 7.
  ASSERT_EQ(sk_X509_ALGOR_num(caps), 8);
  for (int i = 0; i < 8; ++i) {
    const X509_ALGOR* a = sk_X509_ALGOR_value(caps, i);
    EXPECT_EQ(OBJ_obj2nid(a->algorithm), expected[i].nid) << i;
    // An absent parameter counts as 0. For AES-256 that gives 0 == 0, for the first RC2 entry the
    // INTEGER 128 is compared with 128.
    EXPECT_EQ(a->parameter != nullptr ? ASN1_INTEGER_get(a->parameter->value.integer) : 0,
              expected[i].bits)
        << i;
  }
  // The capability stack is decoded from the attribute for this caller, so the elements and the
  // stack are freed here. The attributes looked up below still belong to the message and are not
  // freed.
  sk_X509_ALGOR_pop_free(caps, X509_ALGOR_free);
  EXPECT_NE(PKCS7_get_signed_attribute(si, NID_signingTime), nullptr);
  EXPECT_NE(PKCS7_get_signed_attribute(si, NID_contentType), nullptr);
}

// A second signer through PARTIAL and REUSE_DIGEST takes the first
// signer's message digest; both verify.
TEST_F(Pkcs7FrontEnd, SecondSignerReusesTheDigest) {
  PKCS7_REQUIRE_FIXTURES();
  auto rsa = pkcs7_test::certificate("rsa", "leaf");
  auto rsa_key = pkcs7_test::private_key("rsa", "leaf");
  // The leaves of every kind share issuer and serial: the second signer is
  // a CA.
  auto ec = pkcs7_test::certificate("ecdsa", "ca");
  auto ec_key = pkcs7_test::private_key("ecdsa", "ca");
  auto in = mem_of(content);
  pkcs7_ptr first(PKCS7_sign(rsa.get(), rsa_key.get(), nullptr, in.get(), PKCS7_BINARY));
  ASSERT_NE(first, nullptr);
  // Working on the decoded copy means the digest to be reused has to come from the messageDigest
  // attribute that was encoded, with no hashing state left over from the first signing.
  pkcs7_ptr p7 = reencoded(first.get());
  // SHA-256 is named because reuse looks for an earlier signer with the same digest algorithm. No
  // content is fed in and no finishing call follows: the second signature is made within this call
  // from the copied digest, so p7 can be encoded straight afterwards.
  ASSERT_NE(
      PKCS7_sign_add_signer(p7.get(), ec.get(), ec_key.get(), EVP_sha256(), PKCS7_REUSE_DIGEST),
      nullptr)
      << ERR_error_string(ERR_peek_error(), nullptr);
  STACK_OF(PKCS7_SIGNER_INFO)* sis = PKCS7_get_signer_info(p7.get());
  ASSERT_EQ(sk_PKCS7_SIGNER_INFO_num(sis), 2);
  const ASN1_OCTET_STRING* d0 =
      PKCS7_digest_from_attributes(sk_PKCS7_SIGNER_INFO_value(sis, 0)->auth_attr);
  const ASN1_OCTET_STRING* d1 =
      PKCS7_digest_from_attributes(sk_PKCS7_SIGNER_INFO_value(sis, 1)->auth_attr);
  // Both pointers lead into p7's attributes and are not freed. They are checked before the
  // comparison because a signer without a messageDigest attribute would give null.
  ASSERT_TRUE(d0 && d1);
  EXPECT_EQ(ASN1_OCTET_STRING_cmp(d0, d1), 0);
  pkcs7_ptr both = reencoded(p7.get());
  auto out = new_mem();
  // One result covers both signers: verification succeeds only if the signature of each of them
  // holds.
  EXPECT_EQ(PKCS7_verify(both.get(), nullptr, nullptr, nullptr, out.get(), PKCS7_NOVERIFY), 1)
      << ERR_error_string(ERR_peek_error(), nullptr);
  EXPECT_EQ(text_of(out.get()), content);

  // Without an earlier signer of that digest there is nothing to reuse.
  ERR_clear_error();
  // The signers present used SHA-256, so asking for SHA-384 finds no digest to copy. The null
  // result together with the reason code shows that the call does not fall back to hashing the
  // content.
  EXPECT_EQ(
      PKCS7_sign_add_signer(p7.get(), ec.get(), ec_key.get(), EVP_sha384(), PKCS7_REUSE_DIGEST),
      nullptr);
  EXPECT_EQ(last_reason(), static_cast<unsigned long>(PKCS7_R_NO_MATCHING_DIGEST_TYPE_FOUND));
}

// A received message signed once more through the writing chain: the
// chain reads the content string's own bytes, which must stay intact.
TEST_F(Pkcs7FrontEnd, ReceivedMessageGetsAnotherSigner) {
  PKCS7_REQUIRE_FIXTURES();
  auto rsa = pkcs7_test::certificate("rsa", "leaf");
  auto rsa_key = pkcs7_test::private_key("rsa", "leaf");
  // The leaves of every kind share issuer and serial: the second signer is
  // a CA.
  auto ec = pkcs7_test::certificate("ecdsa", "ca");
  auto ec_key = pkcs7_test::private_key("ecdsa", "ca");
  auto in = mem_of(content);
  pkcs7_ptr first(PKCS7_sign(rsa.get(), rsa_key.get(), nullptr, in.get(), PKCS7_BINARY));
  ASSERT_NE(first, nullptr);
  pkcs7_ptr p7 = reencoded(first.get());
  // A null digest selects the default of the key. Without PKCS7_REUSE_DIGEST this call only enters
  // the signer; its signature is made later, in PKCS7_dataFinal, once the content has passed
  // through the chain.
  ASSERT_NE(PKCS7_sign_add_signer(p7.get(), ec.get(), ec_key.get(), nullptr, PKCS7_BINARY),
            nullptr);
  BIO* chain = PKCS7_dataInit(p7.get(), nullptr);
  ASSERT_NE(chain, nullptr);
  char buf[64];
  // The bytes read are thrown away on purpose: reading is what drives the digest filters. If the
  // loop stopped early, PKCS7_dataFinal would sign the digest of a part of the content.
  while (BIO_read(chain, buf, sizeof buf) > 0) {
  }
  EXPECT_EQ(PKCS7_dataFinal(p7.get(), chain), 1);
  BIO_free_all(chain);
  // This looks at the embedded string after PKCS7_dataFinal has run, when a write through the
  // shared bytes would show. The length is passed explicitly because an OCTET STRING need not end
  // in a zero byte.
  const ASN1_OCTET_STRING* os = p7->d.sign->contents->d.data;
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(os->data), static_cast<size_t>(os->length)),
            content);
  pkcs7_ptr both = reencoded(p7.get());
  ASSERT_NE(both, nullptr);
  EXPECT_EQ(PKCS7_verify(both.get(), nullptr, nullptr, nullptr, nullptr, PKCS7_NOVERIFY), 1)
      << ERR_error_string(ERR_peek_error(), nullptr);
}

// One signer checked against a reading chain: a digest-algorithm field
// holding the signature algorithm's OID still finds its filter, and a
// messageDigest that is not the content's gives -1.
TEST_F(Pkcs7FrontEnd, SignerAgainstTheReadingChain) {
  PKCS7_REQUIRE_FIXTURES();
  auto cert = pkcs7_test::certificate("rsa", "leaf");
  auto key = pkcs7_test::private_key("rsa", "leaf");
  auto in = mem_of(content);
  pkcs7_ptr p7(PKCS7_sign(cert.get(), key.get(), nullptr, in.get(), PKCS7_BINARY | PKCS7_NOATTR));
  ASSERT_NE(p7, nullptr);
  // Runs one message through a fresh reading chain and returns PKCS7_signatureVerify's own result,
  // or 0 if no chain could be built. The chain must be read to its end first, because the digest
  // is taken from the filter's state. The certificate is handed over directly, so no path is
  // checked.
  auto check = [&](PKCS7* msg) {
    BIO* chain = PKCS7_dataDecode(msg, nullptr, nullptr, nullptr);
    if (chain == nullptr) return 0;
    char buf[64];
    while (BIO_read(chain, buf, sizeof buf) > 0) {
    }
    PKCS7_SIGNER_INFO* si = sk_PKCS7_SIGNER_INFO_value(PKCS7_get_signer_info(msg), 0);
    const int r = PKCS7_signatureVerify(chain, msg, si, cert.get());
    BIO_free_all(chain);
    return r;
  };
  PKCS7_SIGNER_INFO* si = sk_PKCS7_SIGNER_INFO_value(PKCS7_get_signer_info(p7.get()), 0);
  // The field owns its object, so the old one is freed before it is replaced. OBJ_nid2obj returns
  // an entry of the built-in table, which ASN1_OBJECT_free leaves alone when the message is
  // released later.
  ASN1_OBJECT_free(si->digest_alg->algorithm);
  si->digest_alg->algorithm = OBJ_nid2obj(NID_sha256WithRSAEncryption);
  EXPECT_EQ(check(p7.get()), 1);

  auto in2 = mem_of(content);
  pkcs7_ptr with_attrs(PKCS7_sign(cert.get(), key.get(), nullptr, in2.get(), PKCS7_BINARY));
  ASSERT_NE(with_attrs, nullptr);
  // The untouched message passes first, so the failure below can be put down to the changed digest
  // alone.
  EXPECT_EQ(check(with_attrs.get()), 1);
  PKCS7_SIGNER_INFO* signed_si = sk_PKCS7_SIGNER_INFO_value(PKCS7_get_signer_info(with_attrs.get()), 0);
  ASN1_OCTET_STRING* md = PKCS7_digest_from_attributes(signed_si->auth_attr);
  ASSERT_NE(md, nullptr);
  // Flips the lowest bit of the first digest byte inside the message itself, as md points into its
  // attributes. The attributes are also covered by the signature, so the reason code is what shows
  // that the digest comparison stopped the check.
  md->data[0] ^= 1;
  ERR_clear_error();
  EXPECT_EQ(check(with_attrs.get()), -1);
  EXPECT_EQ(last_reason(), static_cast<unsigned long>(PKCS7_R_DIGEST_FAILURE));
}

TEST_F(Pkcs7FrontEnd, VerifyRefusals) {
  PKCS7_REQUIRE_FIXTURES();
  auto cert = pkcs7_test::certificate("rsa", "leaf");
  auto key = pkcs7_test::private_key("rsa", "leaf");
  auto other = pkcs7_test::certificate("ecdsa", "ca");
  auto in = mem_of(content);
  pkcs7_ptr attached(PKCS7_sign(cert.get(), key.get(), nullptr, in.get(), PKCS7_BINARY));
  auto in2 = mem_of(content);
  pkcs7_ptr detached(
      PKCS7_sign(cert.get(), key.get(), nullptr, in2.get(), PKCS7_BINARY | PKCS7_DETACHED));
  auto in3 = mem_of(content);
  pkcs7_ptr nocerts(
      PKCS7_sign(cert.get(), key.get(), nullptr, in3.get(), PKCS7_BINARY | PKCS7_NOCERTS));
  ASSERT_TRUE(attached && detached && nocerts);
  // Two different lists: certs holds the real signer for the successful call further down, others
  // holds a certificate that signed none of these messages.
  auto certs = list_of(cert.get());
  auto others = list_of(other.get());
  // One call expected to fail and the reason it must leave. p7 and certs are borrowed from the
  // owners above, which outlive the loop. give_indata tells "no BIO at all" from "a BIO with these
  // bytes"; when it is false, indata is not used.
  struct refusal {
    const char* what;
    PKCS7* p7;
    STACK_OF(X509)* certs;
    std::string indata;
    bool give_indata;
    int flags;
    int reason;
  };
  const refusal cases[] = {
      {"detached without content", detached.get(), nullptr, "", false, PKCS7_NOVERIFY,
       PKCS7_R_NO_CONTENT},
      {"detached, other content", detached.get(), nullptr, "Line one\n", true, PKCS7_NOVERIFY,
       PKCS7_R_SIGNATURE_FAILURE},
      {"dual content refused", attached.get(), nullptr, content, true,
       PKCS7_NOVERIFY | PKCS7_NO_DUAL_CONTENT, PKCS7_R_CONTENT_AND_DATA_PRESENT},
      {"signer only in the message, NOINTERN", attached.get(), others.get(), "", false,
       PKCS7_NOVERIFY | PKCS7_NOINTERN, PKCS7_R_SIGNER_CERTIFICATE_NOT_FOUND},
      {"no certificates anywhere", nocerts.get(), nullptr, "", false, PKCS7_NOVERIFY,
       PKCS7_R_SIGNER_CERTIFICATE_NOT_FOUND},
      {"certificate not trusted", attached.get(), nullptr, "", false, 0,
       PKCS7_R_CERTIFICATE_VERIFY_ERROR},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ERR_clear_error();
    auto indata = c.give_indata ? mem_of(c.indata) : bio_ptr();
    // The store stays empty. The cases with PKCS7_NOVERIFY do not depend on it; the last case,
    // with flags 0, fails because nothing in it is trusted.
    X509_STORE* store = X509_STORE_new();
    EXPECT_EQ(PKCS7_verify(c.p7, c.certs, store, indata.get(), nullptr, c.flags), 0);
    // The newest entry is compared, since a lower layer may have queued its own error before
    // PKCS7_verify added the one expected here.
    EXPECT_EQ(last_reason(), static_cast<unsigned long>(c.reason));
    X509_STORE_free(store);
  }
  // Separate content beside embedded content is what gets digested.
  auto wrong = mem_of("other\n");
  // Without PKCS7_NO_DUAL_CONTENT the supplied BIO takes the place of the embedded content. The
  // message itself is intact, yet "other\n" is what gets hashed, so the result is 0.
  EXPECT_EQ(PKCS7_verify(attached.get(), nullptr, nullptr, wrong.get(), nullptr, PKCS7_NOVERIFY),
            0);
  auto same = mem_of(content);
  EXPECT_EQ(PKCS7_verify(attached.get(), certs.get(), nullptr, same.get(), nullptr, PKCS7_NOVERIFY),
            1);
  // Content reaches out before the signatures are checked: a failed
  // verification leaves it there for the caller to discard.
  auto tampered = mem_of("Line one\n");
  auto early = new_mem();
  EXPECT_EQ(
      PKCS7_verify(detached.get(), nullptr, nullptr, tampered.get(), early.get(), PKCS7_NOVERIFY),
      0);
  EXPECT_EQ(text_of(early.get()), "Line one\n");
  // NOSIGS skips the signature check of the wrong content.
  auto wrong2 = mem_of("other\n");
  // With both the path and the signatures left out, a result of 1 says nothing about whether this
  // content was signed.
  EXPECT_EQ(PKCS7_verify(detached.get(), nullptr, nullptr, wrong2.get(), nullptr,
                         PKCS7_NOVERIFY | PKCS7_NOSIGS),
            1);
}

TEST_F(Pkcs7FrontEnd, FailedCertificateCheckNamesTheReason) {
  PKCS7_REQUIRE_FIXTURES();
  auto cert = pkcs7_test::certificate("rsa", "leaf");
  auto key = pkcs7_test::private_key("rsa", "leaf");
  auto in = mem_of(content);
  pkcs7_ptr p7(PKCS7_sign(cert.get(), key.get(), nullptr, in.get(), 0));
  ASSERT_NE(p7, nullptr);
  X509_STORE* store = X509_STORE_new();
  ERR_clear_error();
  // Flags 0 asks for the path check, and the empty store offers no issuer for the leaf.
  EXPECT_EQ(PKCS7_verify(p7.get(), nullptr, store, nullptr, nullptr, 0), 0);
  const char* data = nullptr;
  int flags = 0;
  // This takes the oldest entry, not the newest, so the certificate error has to be the first
  // thing queued. The text belongs to the error queue, so it is copied into a string below before
  // another error can reuse its slot.
  const unsigned long e = ERR_get_error_line_data(nullptr, nullptr, &data, &flags);
  EXPECT_EQ(ERR_GET_REASON(e), PKCS7_R_CERTIFICATE_VERIFY_ERROR);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(std::string(data), "Verify error:unable to get local issuer certificate");
  X509_STORE_free(store);
}

TEST_F(Pkcs7FrontEnd, TextFlagStripsTheHeader) {
  PKCS7_REQUIRE_FIXTURES();
  auto cert = pkcs7_test::certificate("rsa", "leaf");
  auto key = pkcs7_test::private_key("rsa", "leaf");
  auto in = mem_of(content);
  pkcs7_ptr p7(PKCS7_sign(cert.get(), key.get(), nullptr, in.get(), PKCS7_TEXT));
  ASSERT_NE(p7, nullptr);
  auto raw = new_mem();
  // Without PKCS7_TEXT the verifier returns the signed bytes as they are. The header was put in
  // front before signing, so it is part of them.
  ASSERT_EQ(PKCS7_verify(p7.get(), nullptr, nullptr, nullptr, raw.get(), PKCS7_NOVERIFY), 1);
  EXPECT_EQ(text_of(raw.get()), "Content-Type: text/plain\r\n\r\nLine one\r\nLine two\r\n");
  auto text = new_mem();
  // The same message again; this time the header is parsed and removed after verification, and
  // only the body reaches the BIO.
  ASSERT_EQ(
      PKCS7_verify(p7.get(), nullptr, nullptr, nullptr, text.get(), PKCS7_NOVERIFY | PKCS7_TEXT),
      1);
  EXPECT_EQ(text_of(text.get()), "Line one\r\nLine two\r\n");
  // Content that is not text/plain fails under the text flag.
  auto bin_in = mem_of(content);
  pkcs7_ptr binary(PKCS7_sign(cert.get(), key.get(), nullptr, bin_in.get(), PKCS7_BINARY));
  auto out = new_mem();
  ERR_clear_error();
  // The binary message carries no MIME header at all, so it is the header parsing that fails, as
  // the reason code shows.
  EXPECT_EQ(
      PKCS7_verify(binary.get(), nullptr, nullptr, nullptr, out.get(), PKCS7_NOVERIFY | PKCS7_TEXT),
      0);
  EXPECT_EQ(last_reason(), static_cast<unsigned long>(PKCS7_R_SMIME_TEXT_ERROR));
}

TEST_F(Pkcs7FrontEnd, EncryptAndDecrypt) {
  PKCS7_REQUIRE_FIXTURES();
  auto cert = pkcs7_test::certificate("rsa", "leaf");
  auto key = pkcs7_test::private_key("rsa", "leaf");
  auto certs = list_of(cert.get());
  // A multiple of the AES block size: 10000 bytes are 625 blocks, so the padding adds a whole
  // further block. The 18-byte content instead pads to 32 bytes under AES and to 24 under triple
  // DES.
  const std::string big(10000, 'x');
  const struct {
    const EVP_CIPHER* cipher;
    const std::string* text;
  } cases[] = {
      {EVP_aes_128_cbc(), &content}, {EVP_des_ede3_cbc(), &content}, {EVP_aes_256_cbc(), &big}};
  for (const auto& c : cases) {
    SCOPED_TRACE(OBJ_nid2sn(EVP_CIPHER_nid(c.cipher)));
    auto in = mem_of(*c.text);
    pkcs7_ptr made(PKCS7_encrypt(certs.get(), in.get(), c.cipher, PKCS7_BINARY));
    ASSERT_NE(made, nullptr) << ERR_error_string(ERR_peek_error(), nullptr);
    pkcs7_ptr p7 = reencoded(made.get());
    // The cipher is read from the decoded message, which shows that the chosen algorithm was
    // really written into it.
    EXPECT_EQ(OBJ_obj2nid(p7->d.enveloped->enc_data->algorithm->algorithm),
              EVP_CIPHER_nid(c.cipher));
    // With a certificate the recipient entry is found by issuer and serial. With null the key is
    // tried on the recipients without such a match; there is one recipient here, so both ways
    // reach the same content key.
    for (X509* with_cert : {cert.get(), static_cast<X509*>(nullptr)}) {
      auto out = new_mem();
      EXPECT_EQ(PKCS7_decrypt(p7.get(), key.get(), with_cert, out.get(), PKCS7_BINARY), 1);
      EXPECT_EQ(text_of(out.get()), *c.text);
    }
  }
}

// A wrong key without a certificate is not told apart from a damaged
// message: the failure shows only at the content, with no unwrap error.
TEST_F(Pkcs7FrontEnd, WrongKeyFailsOnlyAtTheContent) {
  PKCS7_REQUIRE_FIXTURES();
  auto cert = pkcs7_test::certificate("rsa", "leaf");
  auto wrong_key = pkcs7_test::private_key("rsa", "ca");
  auto wrong_cert = pkcs7_test::certificate("rsa", "ca");
  auto certs = list_of(cert.get());
  const std::string long_text(4000, 'y');
  auto in = mem_of(long_text);
  pkcs7_ptr p7(PKCS7_encrypt(certs.get(), in.get(), EVP_aes_128_cbc(), PKCS7_BINARY));
  ASSERT_NE(p7, nullptr);
  // The lambda returns true once the message is refused. More than one try is allowed because a
  // wrong content key yields random-looking padding, and roughly one time in 256 the last byte is
  // 01, which counts as valid. In that case the plaintext must at least differ from the real one.
  EXPECT_TRUE(qz_test::refused_within_tries([&] {
    ERR_clear_error();
    BIO* chain = PKCS7_dataDecode(p7.get(), wrong_key.get(), nullptr, nullptr);
    EXPECT_NE(chain, nullptr);
    if (chain == nullptr) return true;
    // The queue must be empty although the key could not have unwrapped anything, or the caller
    // could tell a bad unwrap from damaged content.
    EXPECT_EQ(ERR_peek_error(), 0u);
    std::string plain;
    char buf[512];
    for (int n; (n = BIO_read(chain, buf, sizeof buf)) > 0;) plain.append(buf, n);
    // The cipher status is meaningful only after the chain has been read to its end, because the
    // padding is checked with the final block; 0 means that check failed.
    const bool refused = BIO_get_cipher_status(chain) == 0;
    BIO_free_all(chain);
    if (!refused) EXPECT_NE(plain, long_text);
    return refused;
  }));
  EXPECT_TRUE(qz_test::refused_within_tries([&] {
    ERR_clear_error();
    auto out = new_mem();
    if (PKCS7_decrypt(p7.get(), wrong_key.get(), nullptr, out.get(), PKCS7_BINARY) == 0)
      return true;
    EXPECT_NE(text_of(out.get()), long_text);
    return false;
  }));
  // Every try begins by clearing the queue, so these are the errors of the last one. None of them
  // may say that a recipient did not match or that the key unwrap failed.
  for (unsigned long e; (e = ERR_get_error()) != 0;) {
    EXPECT_NE(ERR_GET_REASON(e), PKCS7_R_NO_RECIPIENT_MATCHES_CERTIFICATE);
    EXPECT_NE(ERR_GET_FUNC(e), PKCS7_F_PKCS7_DECRYPT_RINFO);
  }
  // A certificate that names no recipient is refused by name.
  ERR_clear_error();
  auto out2 = new_mem();
  // Key and certificate belong together here, but the message was encrypted to the leaf, so no
  // recipient entry matches the certificate's issuer and serial.
  EXPECT_EQ(PKCS7_decrypt(p7.get(), wrong_key.get(), wrong_cert.get(), out2.get(), 0), 0);
  EXPECT_EQ(last_reason(), static_cast<unsigned long>(PKCS7_R_DECRYPT_ERROR));
}

TEST_F(Pkcs7FrontEnd, StreamedOutputVerifiesLikeThePlainForm) {
  PKCS7_REQUIRE_FIXTURES();
  auto cert = pkcs7_test::certificate("ecdsa", "leaf");
  auto key = pkcs7_test::private_key("ecdsa", "leaf");
  enum class writer { der, pem, ndef_bio };
  for (writer w : {writer::der, writer::pem, writer::ndef_bio}) {
    SCOPED_TRACE(static_cast<int>(w));
    // No content is given: with PKCS7_STREAM this only prepares the message, and digest and
    // signature are worked out while a writer passes the content through. Each writer therefore
    // gets a message of its own.
    pkcs7_ptr p7(PKCS7_sign(cert.get(), key.get(), nullptr, nullptr, PKCS7_STREAM | PKCS7_BINARY));
    ASSERT_NE(p7, nullptr);
    auto in = mem_of(content);
    auto out = new_mem();
    if (w == writer::der) {
      ASSERT_EQ(i2d_PKCS7_bio_stream(out.get(), p7.get(), in.get(), PKCS7_STREAM | PKCS7_BINARY),
                1);
    } else if (w == writer::pem) {
      ASSERT_EQ(
          PEM_write_bio_PKCS7_stream(out.get(), p7.get(), in.get(), PKCS7_STREAM | PKCS7_BINARY),
          1);
    } else {
      // Returns a chain of filters that ends in out. Content written to it is hashed and encoded
      // on the way.
      BIO* sink = BIO_new_PKCS7(out.get(), p7.get());
      ASSERT_NE(sink, nullptr);
      ASSERT_EQ(BIO_write(sink, content.data(), static_cast<int>(content.size())),
                static_cast<int>(content.size()));
      // The flush ends the content and writes what follows it, the signature included; without it
      // the output would stop in the middle of the structure.
      ASSERT_EQ(BIO_flush(sink), 1);
      // Free the filters in front of out; out stays ours.
      while (sink != out.get()) {
        BIO* next = BIO_pop(sink);
        BIO_free(sink);
        sink = next;
      }
    }
    const std::string written = text_of(out.get());
    PKCS7* read = nullptr;
    if (w == writer::pem) {
      auto pem_in = mem_of(written);
      read = PEM_read_bio_PKCS7(pem_in.get(), nullptr, nullptr, nullptr);
    } else {
      // Indefinite lengths: the outer SEQUENCE starts 30 80.
      ASSERT_GE(written.size(), 2u);
      // The second byte is the length octet: 00 to 7F would be a short length and 81 upwards a
      // long one, while 80 marks a length left open until an end marker.
      EXPECT_EQ(static_cast<unsigned char>(written[1]), 0x80);
      read = pkcs7_test::decode(pkcs7_test::bytes(written.begin(), written.end()));
      // dumpasn1 reads the indefinite lengths through to the end.
      const std::string path = x509_test::fixture_dir() + "p7-streamed.der";
      x509_test::write_text(path, written);
      // The pipeline's status is grep's, so the check passes only if dumpasn1 printed its summary
      // line with no warnings and no errors.
      EXPECT_TRUE(
          x509_test::run_quiet("dumpasn1 -z " + path + " 2>&1 | grep -q '^0 warnings, 0 errors'"));
    }
    pkcs7_ptr back(read);
    ASSERT_NE(back, nullptr);
    auto verified = new_mem();
    // Streaming still embeds the content, so no separate BIO is needed to verify.
    EXPECT_EQ(PKCS7_verify(back.get(), nullptr, nullptr, nullptr, verified.get(), PKCS7_NOVERIFY),
              1)
        << ERR_error_string(ERR_peek_error(), nullptr);
    EXPECT_EQ(text_of(verified.get()), content);
  }
}

TEST_F(Pkcs7FrontEnd, SmimeTypesAndRoundTrip) {
  PKCS7_REQUIRE_FIXTURES();
  auto cert = pkcs7_test::certificate("rsa", "leaf");
  auto key = pkcs7_test::private_key("rsa", "leaf");
  const struct {
    int flags;
    const char* type;
  } cases[] = {
      {0, "Content-Type: application/x-pkcs7-mime; smime-type=signed-data; name=\"smime.p7m\""},
      {PKCS7_NOOLDMIMETYPE,
       "Content-Type: application/pkcs7-mime; smime-type=signed-data; name=\"smime.p7m\""},
      {PKCS7_DETACHED, "protocol=\"application/x-pkcs7-signature\"; micalg=\"sha-256\""},
      {PKCS7_DETACHED | PKCS7_NOOLDMIMETYPE,
       "protocol=\"application/pkcs7-signature\"; micalg=\"sha-256\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags);
    auto in = mem_of(content);
    pkcs7_ptr p7(PKCS7_sign(cert.get(), key.get(), nullptr, in.get(), c.flags));
    ASSERT_NE(p7, nullptr);
    // A second BIO, because signing has already read the first to its end. The detached forms take
    // the text part from it.
    auto data = mem_of(content);
    auto out = new_mem();
    ASSERT_EQ(SMIME_write_PKCS7(out.get(), p7.get(), data.get(), c.flags), 1);
    const std::string mime = text_of(out.get());
    EXPECT_NE(mime.find(c.type), std::string::npos) << mime;
    auto mime_in = mem_of(mime);
    BIO* bcont = nullptr;
    // bcont is set only for a multipart message, where it holds the signed part; otherwise it
    // stays null and the content is inside the message.
    pkcs7_ptr back(SMIME_read_PKCS7(mime_in.get(), &bcont));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(bcont != nullptr, (c.flags & PKCS7_DETACHED) != 0);
    // For the detached cases this also shows that the text part was written with the line ends
    // that were signed, since any difference would change the digest.
    EXPECT_EQ(PKCS7_verify(back.get(), nullptr, nullptr, bcont, nullptr, PKCS7_NOVERIFY), 1)
        << ERR_error_string(ERR_peek_error(), nullptr);
    // The content BIO belongs to the caller. For an opaque message this is BIO_free on null, which
    // does nothing.
    BIO_free(bcont);
  }
}

}  // namespace
