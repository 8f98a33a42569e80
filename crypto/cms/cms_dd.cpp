// Digested data: the content's digest, stored when building and compared
// when checking.
#include "crypto/asn1/item.h"
#include "crypto/cms/cms_local.h"
#include "crypto/err/err_raise.h"
#include "tolvane/crypto.h"

namespace {

// Builds digested-data structures and finishes their digest. The create function records the
// algorithm, the init function makes a digest BIO from it, and after the content has passed
// through the chain the final function finds that BIO by the same algorithm. The result is then
// stored or compared, depending on verify.
constexpr const char source_path[] = "crypto/cms/cms_dd";

void raise(int func, int reason) { err_raise(ERR_LIB_CMS, func, reason, source_path); }

}  // namespace

CMS_ContentInfo* cms_DigestedData_create(const EVP_MD* md) {
  CMS_ContentInfo* cms = CMS_ContentInfo_new();
  if (cms == nullptr) return nullptr;
  auto* dd = asn1::make<CMS_DigestedData>(CMS_DigestedData_item());
  if (dd == nullptr) {
    CMS_ContentInfo_free(cms);
    return nullptr;
  }
  cms->contentType = OBJ_nid2obj(NID_pkcs7_digestData);
  cms->d.digestedData = dd;
  dd->version = 0;
  dd->encapContentInfo->eContentType = OBJ_nid2obj(NID_pkcs7_data);
  X509_ALGOR_set_md(dd->digestAlgorithm, md);
  return cms;
}

BIO* cms_DigestedData_init_bio(CMS_ContentInfo* cms) {
  return cms_DigestAlgorithm_init_bio(cms->d.digestedData->digestAlgorithm);
}

// Works on a copy of the chain's digest state. Returns 1 on success and 0 on any failure,
// including a mismatch.
int cms_DigestedData_do_final(CMS_ContentInfo* cms, BIO* chain, int verify) {
  EVP_MD_CTX* mctx = EVP_MD_CTX_new();
  if (mctx == nullptr) {
    raise(CMS_F_CMS_DIGESTEDDATA_DO_FINAL, ERR_R_MALLOC_FAILURE);
    return 0;
  }
  CMS_DigestedData* dd = cms->d.digestedData;
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int mdlen = 0;
  int r = 0;
  if (cms_DigestAlgorithm_find_ctx(mctx, chain, dd->digestAlgorithm) &&
      EVP_DigestFinal_ex(mctx, md, &mdlen) > 0) {
    if (!verify) {
      r = ASN1_STRING_set(dd->digest, md, static_cast<int>(mdlen));
    } else if (mdlen != static_cast<unsigned int>(dd->digest->length)) {
      // The length is checked first because the comparison reads mdlen bytes of the stored digest:
      // 32 computed bytes against 20 stored ones stop here.
      raise(CMS_F_CMS_DIGESTEDDATA_DO_FINAL, CMS_R_MESSAGEDIGEST_WRONG_LENGTH);
    } else if (CRYPTO_memcmp(md, dd->digest->data, mdlen) != 0) {
      raise(CMS_F_CMS_DIGESTEDDATA_DO_FINAL, CMS_R_VERIFICATION_FAILURE);
    } else {
      r = 1;
    }
  }
  EVP_MD_CTX_free(mctx);
  return r;
}
