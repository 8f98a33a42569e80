// Certificate ids: built from an issuer's name and key, compared and read.
#include "crypto/ocsp/ocsp_local.h"

namespace {

// Builds a certificate id from hashes of the issuer's name and key plus a serial number, and
// compares ids field by field. OCSP_cert_to_id only picks the inputs and leaves the work to
// OCSP_cert_id_new, which frees the half-built id when a step fails and returns null. Comparison
// gives 0 for equal ids and otherwise the first difference, so ids made with different digests do
// not match even for the same certificate.
constexpr const char source_path[] = "crypto/ocsp/ocsp_lib";

}  // namespace

extern "C" OCSP_CERTID* OCSP_cert_id_new(const EVP_MD* dgst, const X509_NAME* issuerName,
                                         const ASN1_BIT_STRING* issuerKey,
                                         const ASN1_INTEGER* serialNumber) {
  OCSP_CERTID* cid = OCSP_CERTID_new();
  if (cid == nullptr) return nullptr;
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  const int nid = EVP_MD_type(dgst);
  if (nid == NID_undef) {
    err_raise(ERR_LIB_OCSP, OCSP_F_OCSP_CERT_ID_NEW, OCSP_R_UNKNOWN_NID, source_path);
    OCSP_CERTID_free(cid);
    return nullptr;
  }
  if (!X509_ALGOR_set0(&cid->hashAlgorithm, OBJ_nid2obj(nid), V_ASN1_NULL, nullptr)) {
    OCSP_CERTID_free(cid);
    return nullptr;
  }
  if (!X509_NAME_digest(issuerName, dgst, md, &len)) {
    err_raise(ERR_LIB_OCSP, OCSP_F_OCSP_CERT_ID_NEW, OCSP_R_DIGEST_ERR, source_path);
    OCSP_CERTID_free(cid);
    return nullptr;
  }
  // md serves both hashes, so the name hash has to be stored before the key hash overwrites it,
  // and the order of the terms ensures that. The key hash covers the contents of the bit string,
  // not its tag or length.
  bool ok = ASN1_OCTET_STRING_set(&cid->issuerNameHash, md, static_cast<int>(len)) &&
            EVP_Digest(issuerKey->data, static_cast<size_t>(issuerKey->length), md, &len, dgst,
                       nullptr) &&
            ASN1_OCTET_STRING_set(&cid->issuerKeyHash, md, static_cast<int>(len));
  // Without a serial the id identifies an issuer only, which is enough for OCSP_id_issuer_cmp.
  if (ok && serialNumber != nullptr) ok = ASN1_STRING_copy(&cid->serialNumber, serialNumber);
  if (!ok) {
    OCSP_CERTID_free(cid);
    return nullptr;
  }
  return cid;
}

extern "C" OCSP_CERTID* OCSP_cert_to_id(const EVP_MD* dgst, const X509* subject,
                                        const X509* issuer) {
  if (dgst == nullptr) dgst = EVP_sha1();
  // The name comes from the subject's issuer field when there is a subject, otherwise from the
  // issuer's own subject field; the key is taken from the issuer in both cases.
  const X509_NAME* name =
      subject != nullptr ? X509_get_issuer_name(subject) : X509_get_subject_name(issuer);
  const ASN1_INTEGER* serial = subject != nullptr ? X509_get0_serialNumber(subject) : nullptr;
  return OCSP_cert_id_new(dgst, name, X509_get0_pubkey_bitstr(issuer), serial);
}

extern "C" int OCSP_id_issuer_cmp(const OCSP_CERTID* a, const OCSP_CERTID* b) {
  // Only the algorithm's object is compared; its parameter plays no part.
  int ret = OBJ_cmp(a->hashAlgorithm.algorithm, b->hashAlgorithm.algorithm);
  if (ret != 0) return ret;
  ret = ASN1_OCTET_STRING_cmp(&a->issuerNameHash, &b->issuerNameHash);
  if (ret != 0) return ret;
  return ASN1_OCTET_STRING_cmp(&a->issuerKeyHash, &b->issuerKeyHash);
}

extern "C" int OCSP_id_cmp(const OCSP_CERTID* a, const OCSP_CERTID* b) {
  const int ret = OCSP_id_issuer_cmp(a, b);
  if (ret != 0) return ret;
  return ASN1_INTEGER_cmp(&a->serialNumber, &b->serialNumber);
}

extern "C" int OCSP_id_get0_info(ASN1_OCTET_STRING** piNameHash, ASN1_OBJECT** pmd,
                                 ASN1_OCTET_STRING** pikeyHash, ASN1_INTEGER** pserial,
                                 OCSP_CERTID* cid) {
  if (cid == nullptr) return 0;
  // The pointers handed out lead into cid, so they must not be freed and are valid only as long as
  // it is.
  if (pmd != nullptr) *pmd = cid->hashAlgorithm.algorithm;
  if (piNameHash != nullptr) *piNameHash = &cid->issuerNameHash;
  if (pikeyHash != nullptr) *pikeyHash = &cid->issuerKeyHash;
  if (pserial != nullptr) *pserial = &cid->serialNumber;
  return 1;
}
