// Signed receipts: requests, a receipt made for a requesting signer and
// checked against the message, and one altered fixture for every check.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "cms_recipients.h"
#include "crypto/asn1/item.h"
#include "support/opener_fixture.h"
#include "tolvane/x509_vfy.h"

namespace {

using CmsReceipt = qz_test::OpenerTest;
using namespace cms_test;

const std::string content = "please confirm receipt\n";

struct signer {
  x509_ptr cert;
  pkey_ptr key;
};

signer alice() {
  return {certificate(rfc4134("AliceRSASignByCarl.cer")),
          private_key(rfc4134("AlicePrivRSASign.pri"))};
}

signer diane() {
  return {certificate(rfc4134("DianeRSASignByCarl.cer")),
          private_key(rfc4134("DianePrivRSASignEncrypt.pri"))};
}

// Builds from the inside out: one mail address in one GENERAL_NAME, that in one GENERAL_NAMES,
// that in a list of one. Each step hands its object to the next container, so the caller holds
// just the outer list, and CMS_ReceiptRequest_create0 takes that over in turn.
STACK_OF(GENERAL_NAMES) * receipts_to(const char* mail) {
  ASN1_IA5STRING* text = ASN1_IA5STRING_new();
  ASN1_STRING_set(text, mail, -1);
  GENERAL_NAME* name = GENERAL_NAME_new();
  GENERAL_NAME_set0_value(name, GEN_EMAIL, text);
  GENERAL_NAMES* names = GENERAL_NAMES_new();
  sk_GENERAL_NAME_push(names, name);
  STACK_OF(GENERAL_NAMES)* list = sk_GENERAL_NAMES_new_null();
  sk_GENERAL_NAMES_push(list, names);
  return list;
}

// The result still belongs to cms and must not be freed or used after it.
CMS_SignerInfo* signer_info(CMS_ContentInfo* cms, int i) {
  return sk_CMS_SignerInfo_value(CMS_get0_SignerInfos(cms), i);
}

// A message whose signers each ask for a receipt, as received.
cms_ptr requesting_message(const std::vector<const signer*>& signers) {
  // No signer is given here. CMS_PARTIAL keeps the message open, because the receipt request is a
  // signed attribute and has to be in place before CMS_final signs.
  cms_ptr cms(CMS_sign(nullptr, nullptr, nullptr, nullptr, CMS_PARTIAL | CMS_BINARY));
  for (const signer* s : signers) {
    CMS_SignerInfo* si =
        CMS_add1_signer(cms.get(), s->cert.get(), s->key.get(), nullptr, CMS_PARTIAL);
    CMS_ReceiptRequest* rr =
        CMS_ReceiptRequest_create0(nullptr, 0, 0, nullptr, receipts_to("alice@example.com"));
    EXPECT_EQ(CMS_add1_ReceiptRequest(si, rr), 1);
    CMS_ReceiptRequest_free(rr);
  }
  CMS_set_detached(cms.get(), 0);
  if (!CMS_final(cms.get(), mem_of(content).get(), nullptr, CMS_BINARY)) return nullptr;
  // The DER round trip yields what a recipient would parse, without the signers' keys or other
  // signing state.
  return decode(encode(cms.get()));
}

X509_STORE* carl_store() {
  X509_STORE* store = X509_STORE_new();
  x509_ptr carl = certificate(rfc4134("CarlRSASelf.cer"));
  X509_STORE_add_cert(store, carl.get());
  return store;
}

TEST_F(CmsReceipt, Requests) {
  CMS_ReceiptRequest* a = CMS_ReceiptRequest_create0(nullptr, 0, 1, nullptr, nullptr);
  CMS_ReceiptRequest* b = CMS_ReceiptRequest_create0(nullptr, 0, 1, nullptr, nullptr);
  ASN1_STRING* ida = nullptr;
  ASN1_STRING* idb = nullptr;
  // Start values that the expected results rule out: -2 is neither 1 nor -1, and the non-null list
  // pointer shows that null was really written.
  int all_or_first = -2;
  STACK_OF(GENERAL_NAMES)* list = reinterpret_cast<STACK_OF(GENERAL_NAMES)*>(1);
  CMS_ReceiptRequest_get0_values(a, &ida, &all_or_first, &list, nullptr);
  CMS_ReceiptRequest_get0_values(b, &idb, nullptr, nullptr, nullptr);
  // With a null identifier the library makes a random one of 32 bytes, so two requests made alike
  // still differ.
  EXPECT_EQ(ASN1_STRING_length(ida), 32);
  EXPECT_NE(ASN1_STRING_cmp(ida, idb), 0);
  EXPECT_EQ(all_or_first, 1);
  EXPECT_EQ(list, nullptr);
  CMS_ReceiptRequest_free(a);
  CMS_ReceiptRequest_free(b);

  CMS_ReceiptRequest* listed = CMS_ReceiptRequest_create0(
      nullptr, 0, 0, receipts_to("bob@example.com"), receipts_to("alice@example.com"));
  CMS_ReceiptRequest_get0_values(listed, nullptr, &all_or_first, &list, nullptr);
  // A receipt list takes the place of the all-or-first choice: the 0 passed in is not reported, -1
  // is, and list then points into the request.
  EXPECT_EQ(all_or_first, -1);
  EXPECT_EQ(sk_GENERAL_NAMES_num(list), 1);

  // Read back: once is a request, twice is none, undecodable bytes -1.
  signer s = alice();
  cms_ptr cms(CMS_sign(nullptr, nullptr, nullptr, nullptr, CMS_PARTIAL));
  CMS_SignerInfo* si = CMS_add1_signer(cms.get(), s.cert.get(), s.key.get(), nullptr, CMS_PARTIAL);
  EXPECT_EQ(CMS_get1_ReceiptRequest(si, nullptr), 0);
  ASSERT_EQ(CMS_add1_ReceiptRequest(si, listed), 1);
  CMS_ReceiptRequest* got = nullptr;
  EXPECT_EQ(CMS_get1_ReceiptRequest(si, &got), 1);
  ASSERT_NE(got, nullptr);
  CMS_ReceiptRequest_get0_values(got, nullptr, &all_or_first, nullptr, nullptr);
  EXPECT_EQ(all_or_first, -1);
  CMS_ReceiptRequest_free(got);
  ASSERT_EQ(CMS_add1_ReceiptRequest(si, listed), 1);
  EXPECT_EQ(CMS_get1_ReceiptRequest(si, nullptr), 0);
  CMS_ReceiptRequest_free(listed);

  // The certificate is already in the message from the first signer, and adding it again would be
  // refused, hence CMS_NOCERTS. A second signer is needed because the first already carries
  // request attributes.
  CMS_SignerInfo* other =
      CMS_add1_signer(cms.get(), s.cert.get(), s.key.get(), EVP_sha1(), CMS_PARTIAL | CMS_NOCERTS);
  ASSERT_NE(other, nullptr);
  const unsigned char not_a_request[] = {0x30, 0x03, 0x02, 0x01, 0x01};
  // Stored with the type a genuine request has, so the lookup finds the attribute and the failure
  // comes from decoding its contents: -1, not the 0 of a missing request.
  ASSERT_EQ(CMS_signed_add1_attr_by_NID(other, NID_id_smime_aa_receiptRequest, V_ASN1_SEQUENCE,
                                        not_a_request, sizeof not_a_request),
            1);
  EXPECT_EQ(CMS_get1_ReceiptRequest(other, nullptr), -1);
}

// Both signers of one message ask for a receipt, so verification has to pick the right one by the
// signature the receipt quotes. Each receipt goes through DER before it is checked.
TEST_F(CmsReceipt, SignedAndVerifiedForEitherSigner) {
  signer a = alice();
  signer d = diane();
  cms_ptr message = requesting_message({&a, &d});
  ASSERT_NE(message, nullptr);
  X509_STORE* store = carl_store();
  for (int i : {0, 1}) {
    SCOPED_TRACE(i);
    // Index 0 is answered by Diane and index 1 by Alice, so both keys sign a receipt. The test
    // does not rely on which requester sits at which index.
    const signer& answering = i == 0 ? d : a;
    cms_ptr receipt(CMS_sign_receipt(signer_info(message.get(), i), answering.cert.get(),
                                     answering.key.get(), nullptr, 0));
    ASSERT_NE(receipt, nullptr) << ERR_error_string(ERR_peek_error(), nullptr);
    EXPECT_EQ(OBJ_obj2nid(CMS_get0_eContentType(receipt.get())), NID_id_smime_ct_receipt);
    cms_ptr received = decode(encode(receipt.get()));
    ASSERT_NE(received, nullptr);
    EXPECT_EQ(CMS_verify_receipt(received.get(), message.get(), nullptr, store, 0), 1)
        << ERR_error_string(ERR_peek_error(), nullptr);
  }
  X509_STORE_free(store);
  ERR_clear_error();
  EXPECT_EQ(CMS_sign_receipt(signer_info(message.get(), 0), nullptr, d.key.get(), nullptr, 0),
            nullptr);
  EXPECT_EQ(last_reason(), CMS_R_NO_KEY_OR_CERT);
}

// Replaces the receipt content after changing the decoded receipt.
void rewrite_receipt(CMS_ContentInfo* rcms, const std::function<void(CMS_Receipt*)>& change) {
  // pos is the address of the content slot inside rcms, so storing the new string there replaces
  // the content in place. The receipt's signature is not renewed; the rows using this expect
  // cms_Receipt_verify to report the changed field.
  ASN1_OCTET_STRING** pos = CMS_get0_content(rcms);
  auto* rct = static_cast<CMS_Receipt*>(ASN1_item_unpack(*pos, CMS_Receipt_item()));
  change(rct);
  ASN1_OCTET_STRING* packed = ASN1_item_pack(rct, CMS_Receipt_item(), nullptr);
  asn1::release(rct, CMS_Receipt_item());
  ASN1_OCTET_STRING_free(*pos);
  *pos = packed;
}

// Deleting an attribute detaches it and passes ownership back, so it is freed here. The -1 starts
// the search at the first attribute, and one match is removed.
void delete_signed(CMS_SignerInfo* si, int nid) {
  X509_ATTRIBUTE_free(CMS_signed_delete_attr(si, CMS_signed_get_attr_by_NID(si, nid, -1)));
}

// After the requesting signer's attributes changed: a receipt digest that
// matches them again, so that the later checks are reached.
void refresh_digest(CMS_SignerInfo* rsi, CMS_SignerInfo* osi) {
  // The old digest has to go first, or the signer would hold two msgSigDigest attributes.
  delete_signed(rsi, NID_id_smime_aa_msgSigDigest);
  cms_msgSigDigest_add1(rsi, osi);
}

// The rows rely on the order of the checks: a change to the message that would trip the digest
// check too early is followed by refresh_digest. Each row gets fresh copies decoded from the same
// DER, so no change reaches the next row.
TEST_F(CmsReceipt, EveryCheckHasItsReason) {
  signer a = alice();
  signer d = diane();
  cms_ptr message = requesting_message({&a});
  ASSERT_NE(message, nullptr);
  cms_ptr receipt(
      CMS_sign_receipt(signer_info(message.get(), 0), d.cert.get(), d.key.get(), nullptr, 0));
  ASSERT_NE(receipt, nullptr);
  const bytes message_der = encode(message.get());
  const bytes receipt_der = encode(receipt.get());
  using change = std::function<void(CMS_ContentInfo*, CMS_ContentInfo*)>;
  struct row {
    const char* what;
    change apply;
    int reason;
  };
  const row rows[] = {
      {"two receipt signers",
       [](CMS_ContentInfo* r, CMS_ContentInfo*) {
         // A duplicate is pushed rather than the same pointer, since the stack owns its entries
         // and would otherwise free one signer twice.
         auto* dup =
             static_cast<CMS_SignerInfo*>(ASN1_item_dup(CMS_SignerInfo_item(), signer_info(r, 0)));
         sk_CMS_SignerInfo_push(CMS_get0_SignerInfos(r), dup);
       },
       CMS_R_NEED_ONE_SIGNER},
      {"not a receipt",
       [](CMS_ContentInfo* r, CMS_ContentInfo*) {
         CMS_set1_eContentType(r, OBJ_nid2obj(NID_pkcs7_data));
       },
       CMS_R_NOT_A_SIGNED_RECEIPT},
      {"no content", [](CMS_ContentInfo* r, CMS_ContentInfo*) { CMS_set_detached(r, 1); },
       CMS_R_NO_CONTENT},
      {"content not a receipt",
       [](CMS_ContentInfo* r, CMS_ContentInfo*) {
         // The length is given because the string holds a zero byte: strlen would find 1, not 2.
         ASN1_OCTET_STRING_set(*CMS_get0_content(r), reinterpret_cast<const unsigned char*>("\5\0"),
                               2);
       },
       CMS_R_RECEIPT_DECODE_ERROR},
      {"other signature",
       [](CMS_ContentInfo*, CMS_ContentInfo* o) { signer_info(o, 0)->signature->data[5] ^= 1; },
       CMS_R_NO_MATCHING_SIGNATURE},
      {"no msgSigDigest",
       [](CMS_ContentInfo* r, CMS_ContentInfo*) {
         delete_signed(signer_info(r, 0), NID_id_smime_aa_msgSigDigest);
       },
       CMS_R_NO_MSGSIGDIGEST},
      {"requesting digest unknown",
       [](CMS_ContentInfo*, CMS_ContentInfo* o) {
         // With an algorithm that is no digest, the digest over the message's signed attributes
         // cannot be recomputed.
         X509_ALGOR* alg = signer_info(o, 0)->digestAlgorithm;
         ASN1_OBJECT_free(alg->algorithm);
         alg->algorithm = OBJ_nid2obj(NID_rsaEncryption);
       },
       CMS_R_MSGSIGDIGEST_ERROR},
      {"msgSigDigest short",
       [](CMS_ContentInfo* r, CMS_ContentInfo*) {
         CMS_SignerInfo* rsi = signer_info(r, 0);
         delete_signed(rsi, NID_id_smime_aa_msgSigDigest);
         CMS_signed_add1_attr_by_NID(rsi, NID_id_smime_aa_msgSigDigest, V_ASN1_OCTET_STRING,
                                     "short", 5);
       },
       CMS_R_MSGSIGDIGEST_WRONG_LENGTH},
      {"requesting attribute changed",
       [](CMS_ContentInfo*, CMS_ContentInfo* o) {
         CMS_SignerInfo* osi = signer_info(o, 0);
         delete_signed(osi, NID_signingTime);
         // 86400 seconds is one day after the epoch, 2 January 1970, so the new signing time
         // differs from the real one. The digest is not refreshed here, because the mismatch is
         // what the row is after.
         ASN1_TIME* t = ASN1_TIME_set(nullptr, 86400);
         CMS_signed_add1_attr_by_NID(osi, NID_signingTime, t->type, t, -1);
         ASN1_TIME_free(t);
       },
       CMS_R_MSGSIGDIGEST_VERIFICATION_FAILURE},
      {"no content type",
       [](CMS_ContentInfo* r, CMS_ContentInfo* o) {
         // Without the refresh this would stop at the digest comparison, as in the row that
         // changes the signing time.
         delete_signed(signer_info(o, 0), NID_contentType);
         refresh_digest(signer_info(r, 0), signer_info(o, 0));
       },
       CMS_R_NO_CONTENT_TYPE},
      {"content type differs",
       [](CMS_ContentInfo* r, CMS_ContentInfo*) {
         // The receipt changes and the message does not, so msgSigDigest still matches and needs
         // no refresh.
         rewrite_receipt(
             r, [](CMS_Receipt* rct) { rct->contentType = OBJ_nid2obj(NID_id_smime_ct_receipt); });
       },
       CMS_R_CONTENT_TYPE_MISMATCH},
      {"no request",
       [](CMS_ContentInfo* r, CMS_ContentInfo* o) {
         delete_signed(signer_info(o, 0), NID_id_smime_aa_receiptRequest);
         refresh_digest(signer_info(r, 0), signer_info(o, 0));
       },
       CMS_R_NO_RECEIPT_REQUEST},
      {"identifier differs",
       [](CMS_ContentInfo* r, CMS_ContentInfo*) {
         // Flipping the lowest bit of the first byte, say 0x41 to 0x40, keeps the length, so the
         // comparison has to notice the bytes.
         rewrite_receipt(r, [](CMS_Receipt* rct) { rct->signedContentIdentifier->data[0] ^= 1; });
       },
       CMS_R_CONTENTIDENTIFIER_MISMATCH},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    cms_ptr rcms = decode(receipt_der);
    cms_ptr ocms = decode(message_der);
    // The unaltered pair must pass, which ties the failure below to the row's change alone.
    ASSERT_EQ(cms_Receipt_verify(rcms.get(), ocms.get()), 1);
    r.apply(rcms.get(), ocms.get());
    ERR_clear_error();
    EXPECT_EQ(cms_Receipt_verify(rcms.get(), ocms.get()), 0);
    EXPECT_EQ(last_reason(), r.reason);
  }
}

}  // namespace
