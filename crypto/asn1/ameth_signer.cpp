// Signer set-up of the DSA and EC key-encoding records for PKCS#7 and CMS
// signed data: the signature algorithm identifier names the key's type
// with the signer's digest.
#include "crypto/asn1/ameth_signer.h"

#include "tolvane/cms.h"
#include "tolvane/objects.h"
#include "tolvane/pkcs7.h"
#include "tolvane/x509.h"

namespace {

// Fills in a signer's signature algorithm by combining its digest with the key's type. The PKCS#7
// and CMS entry points differ only in how they fetch the two identifiers from the signer; both
// then pass them here and return 1 on success or -1 on failure.
int set_signature_algorithm(const EVP_PKEY* pkey, const X509_ALGOR* digest_alg, X509_ALGOR* signature_alg) {
  if (digest_alg == nullptr || digest_alg->algorithm == nullptr || signature_alg == nullptr) return -1;
  const int digest_nid = OBJ_obj2nid(digest_alg->algorithm);
  int sig_nid = NID_undef;
  // SHA-256 with an EC key, for instance, yields the identifier for ECDSA with SHA-256; a pair
  // with no registered identifier fails.
  if (digest_nid == NID_undef || !OBJ_find_sigid_by_algs(&sig_nid, digest_nid, EVP_PKEY_id(pkey))) return -1;
  // V_ASN1_UNDEF leaves the parameters field out of the identifier instead of encoding a NULL.
  X509_ALGOR_set0(signature_alg, OBJ_nid2obj(sig_nid), V_ASN1_UNDEF, nullptr);
  return 1;
}

}  // namespace

int ameth_pkcs7_signer_setup(const EVP_PKEY* pkey, void* signer_info) {
  if (signer_info == nullptr) return -1;
  X509_ALGOR* digest_alg = nullptr;
  X509_ALGOR* signature_alg = nullptr;
  // The get0 call lends pointers into the signer, so writing through signature_alg changes the
  // signer itself and nothing is freed here.
  PKCS7_SIGNER_INFO_get0_algs(static_cast<PKCS7_SIGNER_INFO*>(signer_info), nullptr, &digest_alg, &signature_alg);
  return set_signature_algorithm(pkey, digest_alg, signature_alg);
}

int ameth_cms_signer_setup(const EVP_PKEY* pkey, void* signer_info) {
  // signer_info arrives untyped, so the caller must pass a CMS signer here and a PKCS#7 one to the
  // function above.
  if (signer_info == nullptr) return -1;
  X509_ALGOR* digest_alg = nullptr;
  X509_ALGOR* signature_alg = nullptr;
  CMS_SignerInfo_get0_algs(static_cast<CMS_SignerInfo*>(signer_info), nullptr, nullptr, &digest_alg,
                           &signature_alg);
  return set_signature_algorithm(pkey, digest_alg, signature_alg);
}
