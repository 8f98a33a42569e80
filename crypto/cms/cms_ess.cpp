// Signed receipts (RFC 2634): the receipt request a signer adds, the
// receipt content and msgSigDigest attribute of the answer, and the checks
// of a receipt against the message that asked for it.
#include <memory>

#include "crypto/asn1/item.h"
#include "crypto/cms/cms_env_local.h"
#include "crypto/err/err_raise.h"
#include "tolvane/crypto.h"
#include "tolvane/rand.h"

namespace {

constexpr const char source_path[] = "crypto/cms/cms_ess";

void raise(int func, int reason) { err_raise(ERR_LIB_CMS, func, reason, source_path); }

// Size in bytes of the random content identifier that CMS_ReceiptRequest_create0 makes when the
// caller supplies none.
constexpr int default_identifier_length = 32;
// Start position for the attribute look-ups that also demands uniqueness: the result is null
// unless the attribute occurs once and holds exactly one value, so a repeated attribute is handled
// like an absent one.
constexpr int single_value = -3;

struct request_free {
  void operator()(CMS_ReceiptRequest* rr) const { CMS_ReceiptRequest_free(rr); }
};
using request_ptr = std::unique_ptr<CMS_ReceiptRequest, request_free>;

// Releases a decoded receipt through its ASN.1 item, so that each early return in receipt_mismatch
// frees it.
struct receipt_free {
  void operator()(CMS_Receipt* r) const { asn1::release(r, CMS_Receipt_item()); }
};
using receipt_ptr = std::unique_ptr<CMS_Receipt, receipt_free>;

// The digest of the signed attributes as the signature covers them.
bool msg_sig_digest(CMS_SignerInfo* si, unsigned char* dig, unsigned int* diglen) {
  const EVP_MD* md = EVP_get_digestbyobj(si->digestAlgorithm->algorithm);
  // A signer without signed attributes has nothing to digest and fails here, as does an unknown
  // digest algorithm. dig needs room for EVP_MAX_MD_SIZE bytes, since the signer's own algorithm
  // decides the length.
  return md != nullptr && si->signedAttrs != nullptr &&
         ASN1_item_digest(CMS_Attributes_Verify_item(), md, si->signedAttrs, dig, diglen) > 0;
}

const ASN1_OBJECT* signed_content_type(CMS_SignerInfo* si) {
  return static_cast<const ASN1_OBJECT*>(
      CMS_signed_get0_data_by_OBJ(si, OBJ_nid2obj(NID_contentType), single_value, V_ASN1_OBJECT));
}

// The first check a receipt fails, or 0 when it matches the request.
int receipt_mismatch(CMS_ContentInfo* cms, STACK_OF(CMS_SignerInfo) * osis,
                     STACK_OF(CMS_SignerInfo) * sis) {
  // Exactly one signer is required, which is also what makes index 0 valid further down.
  if (sk_CMS_SignerInfo_num(sis) != 1) return CMS_R_NEED_ONE_SIGNER;
  if (OBJ_obj2nid(CMS_get0_eContentType(cms)) != NID_id_smime_ct_receipt)
    return CMS_R_NOT_A_SIGNED_RECEIPT;
  ASN1_OCTET_STRING** pcont = CMS_get0_content(cms);
  if (pcont == nullptr || *pcont == nullptr) return CMS_R_NO_CONTENT;
  receipt_ptr rct(static_cast<CMS_Receipt*>(ASN1_item_unpack(*pcont, CMS_Receipt_item())));
  if (rct == nullptr) return CMS_R_RECEIPT_DECODE_ERROR;
  CMS_SignerInfo* osi = nullptr;
  // The request message may have several signers. The receipt repeats the signature value of the
  // one it answers, so that value selects the signer whose attributes are compared from here on;
  // the first match wins.
  for (int i = 0; osi == nullptr && i < sk_CMS_SignerInfo_num(osis); ++i) {
    CMS_SignerInfo* candidate = sk_CMS_SignerInfo_value(osis, i);
    if (ASN1_STRING_cmp(candidate->signature, rct->originatorSignatureValue) == 0) osi = candidate;
  }
  if (osi == nullptr) return CMS_R_NO_MATCHING_SIGNATURE;
  CMS_SignerInfo* si = sk_CMS_SignerInfo_value(sis, 0);
  // This attribute comes from the receipt's signer, while the digest it must equal is recomputed
  // from the original signer, osi.
  auto* msig = static_cast<ASN1_OCTET_STRING*>(CMS_signed_get0_data_by_OBJ(
      si, OBJ_nid2obj(NID_id_smime_aa_msgSigDigest), single_value, V_ASN1_OCTET_STRING));
  if (msig == nullptr) return CMS_R_NO_MSGSIGDIGEST;
  unsigned char dig[EVP_MAX_MD_SIZE];
  unsigned int diglen = 0;
  if (!msg_sig_digest(osi, dig, &diglen)) return CMS_R_MSGSIGDIGEST_ERROR;
  // Lengths are compared first because the comparison below reads diglen bytes from msig->data.
  // With SHA-256 in the original signer, diglen is 32 and a 20-byte attribute stops here.
  if (diglen != static_cast<unsigned int>(msig->length)) return CMS_R_MSGSIGDIGEST_WRONG_LENGTH;
  if (CRYPTO_memcmp(dig, msig->data, diglen) != 0) return CMS_R_MSGSIGDIGEST_VERIFICATION_FAILURE;
  const ASN1_OBJECT* octype = signed_content_type(osi);
  if (octype == nullptr) return CMS_R_NO_CONTENT_TYPE;
  if (OBJ_cmp(octype, rct->contentType) != 0) return CMS_R_CONTENT_TYPE_MISMATCH;
  CMS_ReceiptRequest* rr_raw = nullptr;
  // Both "absent" (0) and "present but undecodable" (-1) end up as a missing request.
  if (CMS_get1_ReceiptRequest(osi, &rr_raw) <= 0) return CMS_R_NO_RECEIPT_REQUEST;
  request_ptr rr(rr_raw);
  if (ASN1_STRING_cmp(rr->signedContentIdentifier, rct->signedContentIdentifier) != 0)
    return CMS_R_CONTENTIDENTIFIER_MISMATCH;
  return 0;
}

}  // namespace

// Takes over id, receiptList and receiptsTo only on success. Each failing return comes before any
// of them is stored, so after a null result the caller still owns them.
extern "C" CMS_ReceiptRequest* CMS_ReceiptRequest_create0(unsigned char* id, int idlen,
                                                          int allorfirst,
                                                          STACK_OF(GENERAL_NAMES) * receiptList,
                                                          STACK_OF(GENERAL_NAMES) * receiptsTo) {
  request_ptr rr(CMS_ReceiptRequest_new());
  if (rr == nullptr) {
    raise(CMS_F_CMS_RECEIPTREQUEST_CREATE0, ERR_R_MALLOC_FAILURE);
    return nullptr;
  }
  if (id != nullptr) {
    ASN1_STRING_set0(rr->signedContentIdentifier, id, idlen);
  } else {
    // Null data with a length only allocates the buffer; the random bytes are written straight
    // into it afterwards.
    if (!ASN1_STRING_set(rr->signedContentIdentifier, nullptr, default_identifier_length)) {
      raise(CMS_F_CMS_RECEIPTREQUEST_CREATE0, ERR_R_MALLOC_FAILURE);
      return nullptr;
    }
    if (RAND_bytes(rr->signedContentIdentifier->data, default_identifier_length) <= 0)
      return nullptr;
  }
  // Whatever list the new request already holds is freed before its pointer is replaced, otherwise
  // it would leak.
  sk_GENERAL_NAMES_pop_free(rr->receiptsTo, GENERAL_NAMES_free);
  rr->receiptsTo = receiptsTo;
  // receiptsFrom is a choice: type 1 carries an explicit list, type 0 a number. When a list is
  // given it wins and allorfirst is ignored.
  if (receiptList != nullptr) {
    rr->receiptsFrom->type = 1;
    rr->receiptsFrom->d.receiptList = receiptList;
  } else {
    rr->receiptsFrom->type = 0;
    rr->receiptsFrom->d.allOrFirstTier = allorfirst;
  }
  // Ownership passes to the caller, who frees the request with CMS_ReceiptRequest_free.
  return rr.release();
}

// Stores the request as an encoded SEQUENCE among the signed attributes of si. The attribute gets
// its own copy of the encoding, so der is freed on success and failure alike, and rr stays with
// the caller.
extern "C" int CMS_add1_ReceiptRequest(CMS_SignerInfo* si, CMS_ReceiptRequest* rr) {
  unsigned char* der = nullptr;
  const int len = i2d_CMS_ReceiptRequest(rr, &der);
  const int r = len > 0 && CMS_signed_add1_attr_by_NID(si, NID_id_smime_aa_receiptRequest,
                                                       V_ASN1_SEQUENCE, der, len);
  CRYPTO_free(der, source_path, __LINE__);
  if (!r) raise(CMS_F_CMS_ADD1_RECEIPTREQUEST, ERR_R_MALLOC_FAILURE);
  return r ? 1 : 0;
}

// Returns 1 when a request is found, 0 when there is none and -1 when it does not decode, so
// callers must test for <= 0 and not for zero. A null prr only asks whether a valid request
// exists; otherwise the caller owns the result.
extern "C" int CMS_get1_ReceiptRequest(CMS_SignerInfo* si, CMS_ReceiptRequest** prr) {
  if (prr != nullptr) *prr = nullptr;
  auto* str = static_cast<ASN1_STRING*>(CMS_signed_get0_data_by_OBJ(
      si, OBJ_nid2obj(NID_id_smime_aa_receiptRequest), single_value, V_ASN1_SEQUENCE));
  if (str == nullptr) return 0;
  auto* rr = static_cast<CMS_ReceiptRequest*>(ASN1_item_unpack(str, CMS_ReceiptRequest_item()));
  if (rr == nullptr) return -1;
  if (prr != nullptr)
    *prr = rr;
  else
    CMS_ReceiptRequest_free(rr);
  return 1;
}

// Hands out pointers into rr, which must outlive them. The two forms of receiptsFrom exclude each
// other: the number form gives a null list, the list form gives -1 as the number.
extern "C" void CMS_ReceiptRequest_get0_values(CMS_ReceiptRequest* rr, ASN1_STRING** pcid,
                                               int* pallorfirst, STACK_OF(GENERAL_NAMES) * *plist,
                                               STACK_OF(GENERAL_NAMES) * *prto) {
  if (pcid != nullptr) *pcid = rr->signedContentIdentifier;
  if (rr->receiptsFrom->type == 0) {
    if (pallorfirst != nullptr) *pallorfirst = rr->receiptsFrom->d.allOrFirstTier;
    if (plist != nullptr) *plist = nullptr;
  } else {
    if (pallorfirst != nullptr) *pallorfirst = -1;
    if (plist != nullptr) *plist = rr->receiptsFrom->d.receiptList;
  }
  if (prto != nullptr) *prto = rr->receiptsTo;
}

// Digests the signed attributes of src, the signer being answered, and adds the result to dest,
// the signer of the receipt. receipt_mismatch later recomputes the same digest from the original
// message.
int cms_msgSigDigest_add1(CMS_SignerInfo* dest, CMS_SignerInfo* src) {
  unsigned char dig[EVP_MAX_MD_SIZE];
  unsigned int diglen = 0;
  if (!msg_sig_digest(src, dig, &diglen)) {
    raise(CMS_F_CMS_MSGSIGDIGEST_ADD1, CMS_R_MSGSIGDIGEST_ERROR);
    return 0;
  }
  if (!CMS_signed_add1_attr_by_NID(dest, NID_id_smime_aa_msgSigDigest, V_ASN1_OCTET_STRING, dig,
                                   static_cast<int>(diglen))) {
    raise(CMS_F_CMS_MSGSIGDIGEST_ADD1, ERR_R_MALLOC_FAILURE);
    return 0;
  }
  return 1;
}

ASN1_OCTET_STRING* cms_encode_Receipt(CMS_SignerInfo* si) {
  CMS_ReceiptRequest* rr_raw = nullptr;
  if (CMS_get1_ReceiptRequest(si, &rr_raw) <= 0) {
    raise(CMS_F_CMS_ENCODE_RECEIPT, CMS_R_NO_RECEIPT_REQUEST);
    return nullptr;
  }
  request_ptr rr(rr_raw);
  const ASN1_OBJECT* ctype = signed_content_type(si);
  if (ctype == nullptr) {
    raise(CMS_F_CMS_ENCODE_RECEIPT, CMS_R_NO_CONTENT_TYPE);
    return nullptr;
  }
  // A shallow receipt on the stack: its fields borrow from si and rr. It must not go through a
  // receipt release, which would free strings that belong to them, and rr has to live until the
  // packing is done.
  CMS_Receipt rct{};
  rct.version = 1;
  rct.contentType = const_cast<ASN1_OBJECT*>(ctype);
  rct.signedContentIdentifier = rr->signedContentIdentifier;
  rct.originatorSignatureValue = si->signature;
  return ASN1_item_pack(&rct, CMS_Receipt_item(), nullptr);
}

// Compares the receipt with the request only; the signature on the receipt itself is not checked
// here. When either message has no signer list the result is 0 without an error raised at this
// point.
int cms_Receipt_verify(CMS_ContentInfo* cms, CMS_ContentInfo* req_cms) {
  STACK_OF(CMS_SignerInfo)* osis = CMS_get0_SignerInfos(req_cms);
  STACK_OF(CMS_SignerInfo)* sis = CMS_get0_SignerInfos(cms);
  if (osis == nullptr || sis == nullptr) return 0;
  const int reason = receipt_mismatch(cms, osis, sis);
  if (reason == 0) return 1;
  raise(CMS_F_CMS_RECEIPT_VERIFY, reason);
  return 0;
}
