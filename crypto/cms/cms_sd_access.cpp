// Read access to signed data's signer infos, for the key-encoding methods
// that complete or check a signer info's algorithms.
#include "crypto/cms/cms_local.h"
#include "crypto/err/err_raise.h"

namespace {

constexpr const char source_path[] = "crypto/cms/cms_sd_access";

}  // namespace

extern "C" STACK_OF(CMS_SignerInfo) * CMS_get0_SignerInfos(CMS_ContentInfo* cms) {
  if (OBJ_obj2nid(cms->contentType) != NID_pkcs7_signedData) {
    err_raise(ERR_LIB_CMS, CMS_F_CMS_GET0_SIGNED, CMS_R_CONTENT_TYPE_NOT_SIGNED_DATA, source_path);
    return nullptr;
  }
  return cms->d.signedData->signerInfos;
}

extern "C" void CMS_SignerInfo_get0_algs(CMS_SignerInfo* si, EVP_PKEY** pk, X509** signer,
                                         X509_ALGOR** pdig, X509_ALGOR** psig) {
  if (pk != nullptr) *pk = si->pkey;
  if (signer != nullptr) *signer = si->signer;
  if (pdig != nullptr) *pdig = si->digestAlgorithm;
  if (psig != nullptr) *psig = si->signatureAlgorithm;
}

extern "C" EVP_PKEY_CTX* CMS_SignerInfo_get0_pkey_ctx(CMS_SignerInfo* si) { return si->pkey_ctx; }

extern "C" EVP_MD_CTX* CMS_SignerInfo_get0_md_ctx(CMS_SignerInfo* si) { return si->md_ctx; }

extern "C" ASN1_OCTET_STRING* CMS_SignerInfo_get0_signature(CMS_SignerInfo* si) {
  return si->signature;
}
