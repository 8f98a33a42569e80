// RSASSA-PSS signature algorithms of certificates, requests and CRLs: the
// item signer's and verifier's slots and the signature information.
#include "crypto/rsa/rsa_ameth.h"
#include "crypto/rsa/rsa_params.h"
#include "tolvane/objects.h"

namespace {

constexpr const char* source_path = "crypto/rsa/rsa_sigalg";

bool is_pss(const X509_ALGOR* alg) { return OBJ_obj2nid(alg->algorithm) == rsa_nid::rsassa_pss; }

}  // namespace

// 2 tells the item verifier that the digest context is set up.
int rsa_item_verify(EVP_MD_CTX* ctx, const ASN1_ITEM*, void*, X509_ALGOR* sigalg, ASN1_BIT_STRING*,
                    EVP_PKEY* pkey) {
  if (is_pss(sigalg)) return rsa_pss_to_ctx(ctx, nullptr, sigalg, pkey) > 0 ? 2 : -1;
  rsa_raise(RSA_F_RSA_ITEM_VERIFY, RSA_R_UNSUPPORTED_SIGNATURE_TYPE, source_path);
  return -1;
}

// 2 leaves the identifiers to the item signer; 3 says they are set.
int rsa_item_sign(EVP_MD_CTX* ctx, const ASN1_ITEM*, void*, X509_ALGOR* alg1, X509_ALGOR* alg2,
                  ASN1_BIT_STRING*) {
  EVP_PKEY_CTX* pkctx = EVP_MD_CTX_pkey_ctx(ctx);
  int pad_mode = 0;
  if (EVP_PKEY_CTX_get_rsa_padding(pkctx, &pad_mode) <= 0) return 0;
  if (pad_mode != RSA_PAD_PSS) return 2;
  ASN1_STRING* os1 = rsa_ctx_to_pss_string(pkctx);
  if (os1 == nullptr) return 0;
  if (alg2 != nullptr) {
    ASN1_STRING* os2 = ASN1_STRING_dup(os1);
    if (os2 == nullptr) {
      ASN1_STRING_free(os1);
      return 0;
    }
    X509_ALGOR_set0(alg2, OBJ_nid2obj(rsa_nid::rsassa_pss), V_ASN1_SEQUENCE, os2);
  }
  X509_ALGOR_set0(alg1, OBJ_nid2obj(rsa_nid::rsassa_pss), V_ASN1_SEQUENCE, os1);
  return 3;
}

int rsa_sig_info_set(X509_SIG_INFO* siginf, const X509_ALGOR* sigalg, const ASN1_STRING*) {
  if (!is_pss(sigalg)) return 0;
  RSA_PSS_PARAMS* pss = rsa_pss_decode(sigalg);
  const EVP_MD* md = nullptr;
  const EVP_MD* mgf1md = nullptr;
  int saltlen = 0;
  if (!rsa_pss_get_param(pss, &md, &mgf1md, &saltlen)) {
    RSA_PSS_PARAMS_free(pss);
    return 0;
  }
  RSA_PSS_PARAMS_free(pss);
  const int mdnid = EVP_MD_type(md);
  // TLS allows PSS only with SHA-2, MGF1 over the same digest and a salt
  // as long as the digest.
  const bool tls = (mdnid == rsa_nid::sha256 || mdnid == rsa_nid::sha384 || mdnid == rsa_nid::sha512) &&
                   EVP_MD_type(mgf1md) == mdnid && saltlen == EVP_MD_size(md);
  X509_SIG_INFO_set(siginf, mdnid, EVP_PKEY_RSA_PSS, EVP_MD_size(md) * 4, tls ? X509_SIG_INFO_TLS : 0);
  return 1;
}
