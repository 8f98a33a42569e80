// Signer infos: what they hold, whom they name, and finding their
// certificates.
#include "crypto/cms/cms_local.h"

// The stack still belongs to cms, so the caller must not free it. A message that is not signed
// data gives null, which the loops over it tolerate because sk_CMS_SignerInfo_num reports -1 for a
// null stack.
extern "C" STACK_OF(CMS_SignerInfo) * CMS_get0_SignerInfos(CMS_ContentInfo* cms) {
  CMS_SignedData* sd = cms_get0_signed(cms);
  return sd != nullptr ? sd->signerInfos : nullptr;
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

// The stack is new and the caller's to free with sk_X509_free, but its certificates are borrowed,
// so sk_X509_pop_free would drop references that were never taken. Null means either that no
// signer has a certificate yet or that building the stack failed.
extern "C" STACK_OF(X509) * CMS_get0_signers(CMS_ContentInfo* cms) {
  STACK_OF(CMS_SignerInfo)* sinfos = CMS_get0_SignerInfos(cms);
  STACK_OF(X509)* signers = nullptr;
  for (int i = 0; i < sk_CMS_SignerInfo_num(sinfos); ++i) {
    CMS_SignerInfo* si = sk_CMS_SignerInfo_value(sinfos, i);
    if (si->signer == nullptr) continue;
    if (signers == nullptr) signers = sk_X509_new_null();
    if (signers == nullptr || !sk_X509_push(signers, si->signer)) {
      sk_X509_free(signers);
      return nullptr;
    }
  }
  return signers;
}

// Taking the new reference before dropping the old one keeps the certificate alive when the same
// one is set again. A null signer clears the certificate but leaves pkey as it was.
extern "C" void CMS_SignerInfo_set1_signer_cert(CMS_SignerInfo* si, X509* signer) {
  if (signer != nullptr) {
    X509_up_ref(signer);
    EVP_PKEY_free(si->pkey);
    si->pkey = X509_get_pubkey(signer);
  }
  X509_free(si->signer);
  si->signer = signer;
}

extern "C" int CMS_SignerInfo_get0_signer_id(CMS_SignerInfo* si, ASN1_OCTET_STRING** keyid,
                                             X509_NAME** issuer, ASN1_INTEGER** sno) {
  return cms_SignerIdentifier_get0_signer_id(si->sid, keyid, issuer, sno);
}

extern "C" int CMS_SignerInfo_cert_cmp(CMS_SignerInfo* si, X509* cert) {
  return cms_SignerIdentifier_cert_cmp(si->sid, cert);
}

namespace {

bool match_signer(CMS_SignerInfo* si, X509* cert) {
  if (CMS_SignerInfo_cert_cmp(si, cert) != 0) return false;
  CMS_SignerInfo_set1_signer_cert(si, cert);
  return true;
}

}  // namespace

// Signers that already have a certificate are skipped and not counted: with three signers, one set
// beforehand and the other two matched here, the result is 2. The caller's certs are tried before
// those in the message.
extern "C" int CMS_set1_signers_certs(CMS_ContentInfo* cms, STACK_OF(X509) * certs,
                                      unsigned int flags) {
  CMS_SignedData* sd = cms_get0_signed(cms);
  if (sd == nullptr) return -1;
  int found = 0;
  for (int i = 0; i < sk_CMS_SignerInfo_num(sd->signerInfos); ++i) {
    CMS_SignerInfo* si = sk_CMS_SignerInfo_value(sd->signerInfos, i);
    if (si->signer != nullptr) continue;
    bool matched = false;
    for (int j = 0; !matched && j < sk_X509_num(certs); ++j)
      matched = match_signer(si, sk_X509_value(certs, j));
    for (int j = 0;
         !matched && !(flags & CMS_NOINTERN) && j < sk_CMS_CertificateChoices_num(sd->certificates);
         ++j) {
      CMS_CertificateChoices* c = sk_CMS_CertificateChoices_value(sd->certificates, j);
      // The union may be read as d.certificate only when the type is 0.
      if (c->type == 0) matched = match_signer(si, c->d.certificate);
    }
    if (matched) ++found;
  }
  return found;
}
