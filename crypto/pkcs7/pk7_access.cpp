// Accessors of the records; all of them lend.
#include "tolvane/pkcs7.h"

// Reads signer, recipient, algorithm and certificate data out of a PKCS7, checking its type first
// where the content is reached, because the type decides which member of d is valid. The pointers
// handed out still belong to the message or record, so they last only as long as it does and must
// not be freed by the caller. The one setter stores the caller's pointer itself as the content.
extern "C" STACK_OF(PKCS7_SIGNER_INFO)* PKCS7_get_signer_info(PKCS7* p7) {
  if (p7 == nullptr || p7->d.ptr == nullptr) return nullptr;
  switch (OBJ_obj2nid(p7->type)) {
    case NID_pkcs7_signedData:
      return p7->d.sign->signer_info;
    case NID_pkcs7_signedAndEnvelopedData:
      return p7->d.signed_and_enveloped->signer_info;
    default:
      return nullptr;
  }
}

extern "C" void PKCS7_SIGNER_INFO_get0_algs(PKCS7_SIGNER_INFO* si, EVP_PKEY** pk, X509_ALGOR** pdig,
                                            X509_ALGOR** psig) {
  if (pk != nullptr) *pk = si->pkey;
  if (pdig != nullptr) *pdig = si->digest_alg;
  if (psig != nullptr) *psig = si->digest_enc_alg;
}

extern "C" void PKCS7_RECIP_INFO_get0_alg(PKCS7_RECIP_INFO* ri, X509_ALGOR** penc) {
  if (penc != nullptr) *penc = ri->key_enc_algor;
}

extern "C" PKCS7_ISSUER_AND_SERIAL* PKCS7_get_issuer_and_serial(PKCS7* p7, int idx) {
  if (OBJ_obj2nid(p7->type) != NID_pkcs7_signedAndEnvelopedData || p7->d.signed_and_enveloped == nullptr) {
    return nullptr;
  }
  STACK_OF(PKCS7_RECIP_INFO)* rsk = p7->d.signed_and_enveloped->recipientinfo;
  // Valid indexes run from 0 to the count less one: with two recipients, 0 and 1 pass while 2
  // gives null.
  if (rsk == nullptr || idx < 0 || idx >= sk_PKCS7_RECIP_INFO_num(rsk)) return nullptr;
  return sk_PKCS7_RECIP_INFO_value(rsk, idx)->issuer_and_serial;
}

extern "C" X509* PKCS7_cert_from_signer_info(PKCS7* p7, PKCS7_SIGNER_INFO* si) {
  if (OBJ_obj2nid(p7->type) != NID_pkcs7_signedData || p7->d.sign == nullptr) return nullptr;
  return X509_find_by_issuer_and_serial(p7->d.sign->cert, si->issuer_and_serial->issuer,
                                        si->issuer_and_serial->serial);
}

extern "C" int PKCS7_set0_type_other(PKCS7* p7, int type, ASN1_TYPE* other) {
  p7->type = OBJ_nid2obj(type);
  p7->d.other = other;
  return 1;
}
