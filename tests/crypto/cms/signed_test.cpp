// CMS signed data: signers with their attributes, identifiers and versions,
// signing and verifying signed attributes and content digests, the
// attribute rules, and the RFC 4134 signed examples verified.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crypto/cms/cms_local.h"
#include "support/opener_fixture.h"
#include "support/vector_files.h"
#include "tolvane/crypto.h"
#include "tolvane/err.h"

namespace {

using CmsSigned = qz_test::OpenerTest;
using qz_test::bytes;

struct cms_free {
  void operator()(CMS_ContentInfo* c) const { CMS_ContentInfo_free(c); }
};
using cms_ptr = std::unique_ptr<CMS_ContentInfo, cms_free>;

std::string vector_file(const char* name) {
  return qz_test::read_file(std::string("pki/rfc/rfc4134/") + name);
}

// d2i_X509 moves p past what it reads, so it works on a separate pointer. The certificate does not
// need der once parsed; the caller frees it, and null means the bytes did not parse.
X509* certificate(const char* name) {
  const std::string der = vector_file(name);
  const auto* p = reinterpret_cast<const unsigned char*>(der.data());
  return d2i_X509(nullptr, &p, static_cast<long>(der.size()));
}

EVP_PKEY* private_key(const char* name) {
  const std::string der = vector_file(name);
  const auto* p = reinterpret_cast<const unsigned char*>(der.data());
  return d2i_AutoPrivateKey(nullptr, &p, static_cast<long>(der.size()));
}

cms_ptr decode(const bytes& der) {
  const unsigned char* p = der.data();
  return cms_ptr(d2i_CMS_ContentInfo(nullptr, &p, static_cast<long>(der.size())));
}

bytes encode(CMS_ContentInfo* cms) {
  unsigned char* out = nullptr;
  const int len = i2d_CMS_ContentInfo(cms, &out);
  if (len <= 0) return {};
  bytes b(out, out + len);
  CRYPTO_free(out, __FILE__, __LINE__);
  return b;
}

// Does for any ASN.1 value what encode does for a message. The item must describe the value's real
// type, since the cast hides a mismatch from the compiler, and it also decides the order in which
// a set is written.
bytes item_der(void* value, const ASN1_ITEM* it) {
  unsigned char* out = nullptr;
  const int len = ASN1_item_i2d(reinterpret_cast<ASN1_VALUE*>(value), &out, it);
  if (len <= 0) return {};
  bytes b(out, out + len);
  CRYPTO_free(out, __FILE__, __LINE__);
  return b;
}

// Signers must be added first, since CMS_dataInit builds the chain from the message's digest
// algorithms. Content written through the chain is hashed and kept in the message, then
// CMS_dataFinal signs. A short write skips that step and the result is false.
bool write_content(CMS_ContentInfo* cms, const std::string& content) {
  if (!CMS_set_detached(cms, 0)) return false;
  BIO* chain = CMS_dataInit(cms, nullptr);
  if (chain == nullptr) return false;
  const bool ok = BIO_write(chain, content.data(), static_cast<int>(content.size())) ==
                      static_cast<int>(content.size()) &&
                  CMS_dataFinal(cms, chain) == 1;
  BIO_free_all(chain);
  return ok;
}

// Verifies every signer: signed attributes, then the content digest,
// reading attached content or the given detached content.
int verify_all(CMS_ContentInfo* cms, const std::string* detached = nullptr) {
  STACK_OF(CMS_SignerInfo)* sinfos = CMS_get0_SignerInfos(cms);
  // No signers gives -1, so a message with nothing to verify cannot pass for a verified one.
  if (sk_CMS_SignerInfo_num(sinfos) <= 0) return -1;
  BIO* in = detached != nullptr
                ? BIO_new_mem_buf(detached->data(), static_cast<int>(detached->size()))
                : nullptr;
  BIO* chain = CMS_dataInit(cms, in);
  if (chain == nullptr) return -1;
  char buf[512];
  // Reading drives the digests in the chain; the bytes themselves are thrown away. Stopping early
  // would leave the digests incomplete for the checks below.
  while (BIO_read(chain, buf, sizeof buf) > 0) {
  }
  int r = 1;
  for (int i = 0; r == 1 && i < sk_CMS_SignerInfo_num(sinfos); ++i) {
    CMS_SignerInfo* si = sk_CMS_SignerInfo_value(sinfos, i);
    // Without signed attributes the signature covers the content directly, and the content step
    // alone checks it. The first result other than 1 ends the loop and is returned.
    if (si->signedAttrs != nullptr) r = CMS_SignerInfo_verify(si);
    if (r == 1) r = CMS_SignerInfo_verify_content(si, chain);
  }
  BIO_free_all(chain);
  return r;
}

// Owns four raw pointers and must not be copied, or they would be freed twice. The tests declare
// it before the message, so it is destroyed after it.
struct signer_keys {
  X509* cert = certificate("AliceRSASignByCarl.cer");
  EVP_PKEY* key = private_key("AlicePrivRSASign.pri");
  X509* other_cert = certificate("DianeRSASignByCarl.cer");
  EVP_PKEY* other_key = private_key("DianePrivRSASignEncrypt.pri");
  ~signer_keys() {
    X509_free(cert);
    EVP_PKEY_free(key);
    X509_free(other_cert);
    EVP_PKEY_free(other_key);
  }
};

std::vector<int> attribute_nids(CMS_SignerInfo* si) {
  std::vector<int> nids;
  for (int i = 0; i < CMS_signed_get_attr_count(si); ++i)
    nids.push_back(OBJ_obj2nid(X509_ATTRIBUTE_get0_object(CMS_signed_get_attr(si, i))));
  return nids;
}

TEST_F(CmsSigned, Rfc4134SignedExamplesVerify) {
  for (const char* name : {"4.2.bin", "4.4.bin", "4.5.bin"}) {
    SCOPED_TRACE(name);
    const std::string der = vector_file(name);
    cms_ptr cms = decode(bytes(der.begin(), der.end()));
    ASSERT_NE(cms, nullptr);
    // Matches the signers with certificates found in the message itself. Verification takes the
    // public keys from there, so this has to come before verify_all.
    EXPECT_GT(CMS_set1_signers_certs(cms.get(), nullptr, 0), 0);
    EXPECT_EQ(verify_all(cms.get()), 1) << ERR_error_string(ERR_peek_error(), nullptr);
    // Received versions are left as they are.
    EXPECT_EQ(cms->d.signedData->version, 1);
  }
}

TEST_F(CmsSigned, DefaultSignerHasFourSortedAttributes) {
  signer_keys k;
  cms_ptr cms(CMS_ContentInfo_new());
  CMS_SignerInfo* si = CMS_add1_signer(cms.get(), k.cert, k.key, EVP_sha256(), 0);
  ASSERT_NE(si, nullptr);
  ASSERT_TRUE(write_content(cms.get(), "signed content"));
  EXPECT_EQ(CMS_SignerInfo_get0_pkey_ctx(si), nullptr);
  std::vector<int> nids = attribute_nids(si);
  // The expected list is in ascending NID order, so sorting makes the comparison independent of
  // the order in the message.
  std::sort(nids.begin(), nids.end());
  EXPECT_EQ(nids, (std::vector<int>{NID_contentType, NID_messageDigest, NID_signingTime,
                                    NID_SMIME_CAPS}));
  // The list is in DER order: encoding it in held order changes nothing.
  const bytes held = item_der(si->signedAttrs, CMS_Attributes_Verify_item());
  EXPECT_EQ(held, item_der(si->signedAttrs, CMS_Attributes_Sign_item()));
  ASSERT_FALSE(held.empty());
  // 0x31 is the tag of a SET. The signature covers the attributes under that tag, not under the
  // context tag they carry inside the message.
  EXPECT_EQ(held[0], 0x31);
  EXPECT_EQ(si->version, 1);
  EXPECT_EQ(cms->d.signedData->version, 1);

  cms_ptr back = decode(encode(cms.get()));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(CMS_set1_signers_certs(back.get(), nullptr, 0), 1);
  EXPECT_EQ(verify_all(back.get()), 1);
  // A changed content byte fails only the content check.
  (*CMS_get0_content(back.get()))->data[0] ^= 1;
  ERR_clear_error();
  // The signed attributes are untouched, so CMS_SignerInfo_verify still gives 1; the content then
  // hashes to something other than the signed messageDigest, and verify_all returns 0.
  EXPECT_EQ(verify_all(back.get()), 0);
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), CMS_R_VERIFICATION_FAILURE);
}

// Shows what the flags change: CMS_NOATTR drops the attribute list, CMS_NOSMIMECAP takes four
// attributes to three, CMS_NOCERTS leaves the certificate out, and CMS_USE_KEYID raises the
// versions to 3. Whatever the flags, the decoded message has to verify.
TEST_F(CmsSigned, SignerFlags) {
  struct flag_case {
    unsigned int flags;
    int attributes;  // -1: no signed attribute list
    int signer_version;
    int certificates;
  };
  const flag_case cases[] = {
      {0, 4, 1, 1},
      {CMS_NOATTR, -1, 1, 1},
      {CMS_NOSMIMECAP, 3, 1, 1},
      {CMS_NOCERTS, 4, 1, 0},
      {CMS_USE_KEYID, 4, 3, 1},
      {CMS_KEY_PARAM, 4, 1, 1},
      {CMS_KEY_PARAM | CMS_NOATTR, -1, 1, 1},
  };
  signer_keys k;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags);
    cms_ptr cms(CMS_ContentInfo_new());
    CMS_SignerInfo* si = CMS_add1_signer(cms.get(), k.cert, k.key, EVP_sha256(), c.flags);
    ASSERT_NE(si, nullptr) << ERR_error_string(ERR_peek_error(), nullptr);
    // With CMS_KEY_PARAM the key context stays open between adding the signer and signing, so that
    // a caller can set parameters on it. Signing in write_content uses it up, hence the null
    // expected afterwards.
    EXPECT_EQ(CMS_SignerInfo_get0_pkey_ctx(si) != nullptr, (c.flags & CMS_KEY_PARAM) != 0);
    ASSERT_TRUE(write_content(cms.get(), "content"));
    EXPECT_EQ(CMS_SignerInfo_get0_pkey_ctx(si), nullptr);
    EXPECT_EQ(CMS_signed_get_attr_count(si), c.attributes);
    EXPECT_EQ(si->version, c.signer_version);
    EXPECT_EQ(cms->d.signedData->version, c.signer_version == 3 ? 3 : 1);
    EXPECT_EQ(si->sid->type, (c.flags & CMS_USE_KEYID) ? CMS_SIGNERINFO_KEYIDENTIFIER
                                                       : CMS_SIGNERINFO_ISSUER_SERIAL);
    STACK_OF(X509)* certs = CMS_get1_certs(cms.get());
    // A message with no certificates yields a null stack, whose count is -1 rather than 0, so the
    // table's 0 is mapped.
    EXPECT_EQ(sk_X509_num(certs), c.certificates == 0 ? -1 : c.certificates);
    sk_X509_pop_free(certs, X509_free);

    cms_ptr back = decode(encode(cms.get()));
    ASSERT_NE(back, nullptr);
    STACK_OF(X509)* given = sk_X509_new_null();
    // sk_X509_push takes no reference, so freeing just the stack below leaves k.cert alone.
    // Passing the certificate in serves the CMS_NOCERTS row, where the message has none to match.
    sk_X509_push(given, k.cert);
    EXPECT_EQ(CMS_set1_signers_certs(back.get(), given, 0), 1);
    sk_X509_free(given);
    EXPECT_EQ(verify_all(back.get()), 1) << ERR_error_string(ERR_peek_error(), nullptr);
  }
}

// The first signer has to be finished before the second is added: its message digest is what
// CMS_REUSE_DIGEST copies, so the second can sign at once without the content being written again.
// The signature length above 0 shows that it did.
TEST_F(CmsSigned, SecondSignerReusesTheDigest) {
  signer_keys k;
  cms_ptr cms(CMS_ContentInfo_new());
  ASSERT_NE(CMS_add1_signer(cms.get(), k.cert, k.key, EVP_sha256(), 0), nullptr);
  ASSERT_TRUE(write_content(cms.get(), "content"));
  CMS_SignerInfo* second =
      CMS_add1_signer(cms.get(), k.other_cert, k.other_key, EVP_sha256(), CMS_REUSE_DIGEST);
  ASSERT_NE(second, nullptr) << ERR_error_string(ERR_peek_error(), nullptr);
  EXPECT_GT(second->signature->length, 0);
  // Both signers use SHA-256, so the algorithm is listed once.
  EXPECT_EQ(sk_X509_ALGOR_num(cms->d.signedData->digestAlgorithms), 1);
  cms_ptr back = decode(encode(cms.get()));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(CMS_set1_signers_certs(back.get(), nullptr, 0), 2);
  EXPECT_EQ(verify_all(back.get()), 1);

  // Without a signer of the same digest there is nothing to copy.
  cms_ptr lone(CMS_ContentInfo_new());
  ASSERT_NE(CMS_add1_signer(lone.get(), k.cert, k.key, EVP_sha256(), 0), nullptr);
  ERR_clear_error();
  // The one signer here uses SHA-256, so a request for SHA-1 finds no digest.
  EXPECT_EQ(CMS_add1_signer(lone.get(), k.other_cert, k.other_key, EVP_sha1(), CMS_REUSE_DIGEST),
            nullptr);
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), CMS_R_NO_MATCHING_DIGEST);
}

TEST_F(CmsSigned, SignerErrors) {
  signer_keys k;
  cms_ptr cms(CMS_ContentInfo_new());
  ERR_clear_error();
  EXPECT_EQ(CMS_add1_signer(cms.get(), k.cert, k.other_key, EVP_sha256(), 0), nullptr);
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), CMS_R_PRIVATE_KEY_DOES_NOT_MATCH_CERTIFICATE);
  // Succeeds without CMS_NOCERTS, so the refused call above left no certificate behind.
  ASSERT_NE(CMS_add1_signer(cms.get(), k.cert, k.key, EVP_sha256(), 0), nullptr);
  ERR_clear_error();
  EXPECT_EQ(CMS_add1_signer(cms.get(), k.cert, k.key, EVP_sha1(), 0), nullptr);
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), CMS_R_CERTIFICATE_ALREADY_PRESENT);
  EXPECT_NE(CMS_add1_signer(cms.get(), k.cert, k.key, EVP_sha1(), CMS_NOCERTS), nullptr);

  cms_ptr data(cms_Data_create());
  ERR_clear_error();
  EXPECT_EQ(CMS_add1_signer(data.get(), k.cert, k.key, EVP_sha256(), 0), nullptr);
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), CMS_R_CONTENT_TYPE_NOT_SIGNED_DATA);
  EXPECT_EQ(CMS_set1_signers_certs(data.get(), nullptr, 0), -1);

  // Signed data without digest algorithms has no chain.
  cms_ptr empty(CMS_ContentInfo_new());
  ASSERT_EQ(CMS_SignedData_init(empty.get()), 1);
  ASSERT_EQ(CMS_set_detached(empty.get(), 0), 1);
  EXPECT_EQ(CMS_dataInit(empty.get(), nullptr), nullptr);
}

// The message does carry its certificate, but CMS_NOINTERN rules out looking there and no others
// are given, so 0 signers match. A later call without the flag can still fill them in.
TEST_F(CmsSigned, InternalCertificatesIgnoredWithNoIntern) {
  signer_keys k;
  cms_ptr cms(CMS_ContentInfo_new());
  ASSERT_NE(CMS_add1_signer(cms.get(), k.cert, k.key, EVP_sha256(), 0), nullptr);
  ASSERT_TRUE(write_content(cms.get(), "content"));
  cms_ptr back = decode(encode(cms.get()));
  EXPECT_EQ(CMS_set1_signers_certs(back.get(), nullptr, CMS_NOINTERN), 0);
  EXPECT_EQ(CMS_get0_signers(back.get()), nullptr);
  EXPECT_EQ(CMS_set1_signers_certs(back.get(), nullptr, 0), 1);
  STACK_OF(X509)* signers = CMS_get0_signers(back.get());
  ASSERT_EQ(sk_X509_num(signers), 1);
  EXPECT_EQ(X509_cmp(sk_X509_value(signers, 0), k.cert), 0);
  sk_X509_free(signers);
}

// Fills a bare signer info and calls the attribute check directly, so no signing is involved. By
// the rows, a content type among the signed attributes needs a message digest beside it, signing
// time may not occur twice, a countersignature belongs among the unsigned attributes and a content
// type among the signed ones. Two empty lists pass.
TEST_F(CmsSigned, AttributeRules) {
  const unsigned char digest[32] = {};
  ASN1_OBJECT* data = OBJ_nid2obj(NID_pkcs7_data);
  struct rule_case {
    const char* what;
    std::vector<int> signed_nids;
    std::vector<int> unsigned_nids;
    bool ok;
  };
  const rule_case cases[] = {
      {"empty lists", {}, {}, true},
      {"content type and digest", {NID_contentType, NID_messageDigest}, {}, true},
      {"content type alone", {NID_contentType}, {}, false},
      {"two signing times",
       {NID_contentType, NID_messageDigest, NID_signingTime, NID_signingTime},
       {},
       false},
      {"signed countersignature",
       {NID_contentType, NID_messageDigest, NID_countersignature},
       {},
       false},
      {"unsigned countersignature", {}, {NID_countersignature}, true},
      {"unsigned content type", {}, {NID_contentType}, false},
  };
  // Takes the address of the list because the first addition creates it; a row with no NIDs leaves
  // it null.
  auto add = [&](STACK_OF(X509_ATTRIBUTE) * *list, int nid) {
    switch (nid) {
      case NID_contentType:
        // The length -1 says that the pointer is an ASN.1 object to copy, not raw bytes.
        X509at_add1_attr_by_NID(list, nid, V_ASN1_OBJECT, reinterpret_cast<unsigned char*>(data),
                                -1);
        break;
      case NID_signingTime: {
        ASN1_TIME* t = X509_gmtime_adj(nullptr, 0);
        X509at_add1_attr_by_NID(list, nid, t->type, reinterpret_cast<unsigned char*>(t), -1);
        ASN1_TIME_free(t);
        break;
      }
      default:
        X509at_add1_attr_by_NID(list, nid, V_ASN1_OCTET_STRING, digest, sizeof digest);
        break;
    }
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto* si = reinterpret_cast<CMS_SignerInfo*>(ASN1_item_new(CMS_SignerInfo_item()));
    for (int nid : c.signed_nids) add(&si->signedAttrs, nid);
    for (int nid : c.unsigned_nids) add(&si->unsignedAttrs, nid);
    ERR_clear_error();
    EXPECT_EQ(CMS_si_check_attributes(si), c.ok ? 1 : 0);
    if (!c.ok) EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), CMS_R_ATTRIBUTE_ERROR);
    ASN1_item_free(reinterpret_cast<ASN1_VALUE*>(si), CMS_SignerInfo_item());
  }
}

}  // namespace
