// The PKCS#7 and CMS steps of the RSA key-encoding control: the signature
// and key-transport algorithms of signer and recipient infos, with the
// PSS and OAEP parameters moved between them and the public-key contexts.
#include "crypto/rsa/rsa_ameth.h"
#include "crypto/rsa/rsa_params.h"
#include "tolvane/cms.h"
#include "tolvane/err.h"
#include "tolvane/objects.h"
#include "tolvane/pkcs7.h"

namespace {

// Translates between the padding settings of a public-key context and the algorithm identifiers
// stored in PKCS#7 and CMS messages. The signing and encrypting functions read the context and
// write an identifier; the verifying and decrypting ones read the identifier and, for PSS and
// OAEP, set up the context from it. PKCS#7 infos get plain rsaEncryption, while CMS infos may
// carry PSS or OAEP parameters as a packed sequence. Much of the care goes into ownership:
// parameter strings pass to the identifier, and a decoded label passes to the context.
constexpr const char* source_path = "crypto/rsa/rsa_cms";

void set_rsa_encryption(X509_ALGOR* alg) {
  X509_ALGOR_set0(alg, OBJ_nid2obj(rsa_nid::rsa_encryption), V_ASN1_NULL, nullptr);
}

// The padding of an info's context; PKCS#1 v1.5 without one.
bool padding_of(EVP_PKEY_CTX* pkctx, int* pad_mode) {
  *pad_mode = RSA_PAD_PKCS1;
  // Without a context the default set above stands, so callers that see another mode know that
  // pkctx is not null.
  return pkctx == nullptr || EVP_PKEY_CTX_get_rsa_padding(pkctx, pad_mode) > 0;
}

// OAEP parameters of an encryption context, every default left out.
RSA_OAEP_PARAMS* oaep_params_of(EVP_PKEY_CTX* pkctx) {
  const EVP_MD* md = nullptr;
  const EVP_MD* mgf1md = nullptr;
  unsigned char* label = nullptr;
  if (EVP_PKEY_CTX_get_rsa_oaep_md(pkctx, &md) <= 0 || EVP_PKEY_CTX_get_rsa_mgf1_md(pkctx, &mgf1md) <= 0)
    return nullptr;
  // The length is the return value and the label stays the context's property, so it is copied
  // below and not freed.
  const int labellen = EVP_PKEY_CTX_get0_rsa_oaep_label(pkctx, &label);
  if (labellen < 0) return nullptr;
  RSA_OAEP_PARAMS* oaep = RSA_OAEP_PARAMS_new();
  if (oaep == nullptr) return nullptr;
  bool ok = rsa_md_to_algor(&oaep->hashFunc, md) && rsa_md_to_mgf1(&oaep->maskGenFunc, mgf1md);
  // An empty label is the default and leaves pSourceFunc out of the encoding.
  if (ok && labellen > 0) {
    ASN1_OCTET_STRING* los = ASN1_OCTET_STRING_new();
    oaep->pSourceFunc = X509_ALGOR_new();
    // pSourceFunc already hangs on oaep and is released with it, but los belongs to nobody until
    // X509_ALGOR_set0 takes it; hence the separate free on failure.
    ok = los != nullptr && oaep->pSourceFunc != nullptr && ASN1_OCTET_STRING_set(los, label, labellen);
    if (ok)
      X509_ALGOR_set0(oaep->pSourceFunc, OBJ_nid2obj(rsa_nid::pspecified), V_ASN1_OCTET_STRING, los);
    else
      ASN1_OCTET_STRING_free(los);
  }
  if (!ok) {
    RSA_OAEP_PARAMS_free(oaep);
    return nullptr;
  }
  return oaep;
}

// The OAEP settings of a key-transport identifier, label handed out.
struct oaep_settings {
  const EVP_MD* md;
  const EVP_MD* mgf1md;
  unsigned char* label;
  int labellen;
};

// Returns 1 with out filled, or -1. On success the caller owns out->label, which may be null with
// length 0.
int read_oaep(const X509_ALGOR* alg, oaep_settings* out) {
  auto* oaep = static_cast<RSA_OAEP_PARAMS*>(ASN1_TYPE_unpack_sequence(RSA_OAEP_PARAMS_item(), alg->parameter));
  if (oaep == nullptr) {
    rsa_raise(RSA_F_RSA_CMS_DECRYPT, RSA_R_INVALID_OAEP_PARAMETERS, source_path);
    return -1;
  }
  int ret = -1;
  if (oaep->maskGenFunc != nullptr) {
    // The hash of MGF1 is itself an algorithm identifier, packed inside the parameter of the mask
    // function, so it takes a second decoding.
    if (OBJ_obj2nid(oaep->maskGenFunc->algorithm) == rsa_nid::mgf1)
      oaep->maskHash = static_cast<X509_ALGOR*>(
          ASN1_TYPE_unpack_sequence(X509_ALGOR_item(), oaep->maskGenFunc->parameter));
    // Reached when a mask function is named but is not MGF1 or its parameter does not decode. An
    // absent mask function skips this and leaves maskHash as decoded.
    if (oaep->maskHash == nullptr) {
      rsa_raise(RSA_F_RSA_CMS_DECRYPT, RSA_R_INVALID_OAEP_PARAMETERS, source_path);
      RSA_OAEP_PARAMS_free(oaep);
      return -1;
    }
  }
  out->mgf1md = rsa_algor_to_md(oaep->maskHash);
  // Looking up md only after mgf1md succeeded lets the single null test below cover both digests.
  out->md = out->mgf1md != nullptr ? rsa_algor_to_md(oaep->hashFunc) : nullptr;
  out->label = nullptr;
  out->labellen = 0;
  if (out->md == nullptr) {
    ret = -1;
  } else if (oaep->pSourceFunc == nullptr) {
    // No label source means the empty label, already set above.
    ret = 1;
  } else if (OBJ_obj2nid(oaep->pSourceFunc->algorithm) != rsa_nid::pspecified) {
    rsa_raise(RSA_F_RSA_CMS_DECRYPT, RSA_R_UNSUPPORTED_LABEL_SOURCE, source_path);
  } else if (oaep->pSourceFunc->parameter == nullptr ||
             oaep->pSourceFunc->parameter->type != V_ASN1_OCTET_STRING) {
    rsa_raise(RSA_F_RSA_CMS_DECRYPT, RSA_R_INVALID_LABEL, source_path);
  } else {
    ASN1_OCTET_STRING* los = oaep->pSourceFunc->parameter->value.octet_string;
    out->label = los->data;
    out->labellen = los->length;
    // Detaching the bytes keeps RSA_OAEP_PARAMS_free from releasing the label that was just handed
    // out.
    los->data = nullptr;
    los->length = 0;
    ret = 1;
  }
  RSA_OAEP_PARAMS_free(oaep);
  return ret;
}

}  // namespace

int rsa_pkcs7_sign(void* si) {
  X509_ALGOR* alg = nullptr;
  PKCS7_SIGNER_INFO_get0_algs(static_cast<PKCS7_SIGNER_INFO*>(si), nullptr, nullptr, &alg);
  // No context is consulted here: the identifier is rsaEncryption whatever the key's settings, and
  // a missing one still counts as success.
  if (alg != nullptr) set_rsa_encryption(alg);
  return 1;
}

int rsa_pkcs7_encrypt(void* ri) {
  X509_ALGOR* alg = nullptr;
  PKCS7_RECIP_INFO_get0_alg(static_cast<PKCS7_RECIP_INFO*>(ri), &alg);
  if (alg != nullptr) set_rsa_encryption(alg);
  return 1;
}

int rsa_cms_sign(void* info) {
  auto* si = static_cast<CMS_SignerInfo*>(info);
  EVP_PKEY_CTX* pkctx = CMS_SignerInfo_get0_pkey_ctx(si);
  int pad_mode;
  if (!padding_of(pkctx, &pad_mode)) return 0;
  X509_ALGOR* alg = nullptr;
  CMS_SignerInfo_get0_algs(si, nullptr, nullptr, nullptr, &alg);
  if (pad_mode == RSA_PAD_PKCS1) {
    set_rsa_encryption(alg);
    return 1;
  }
  // Only PSS is left as a signature padding that has an identifier here.
  if (pad_mode != RSA_PAD_PSS) return 0;
  ASN1_STRING* os = rsa_ctx_to_pss_string(pkctx);
  if (os == nullptr) return 0;
  // The identifier takes ownership of os, so nothing is freed after this.
  X509_ALGOR_set0(alg, OBJ_nid2obj(rsa_nid::rsassa_pss), V_ASN1_SEQUENCE, os);
  return 1;
}

int rsa_cms_verify(void* info) {
  auto* si = static_cast<CMS_SignerInfo*>(info);
  EVP_PKEY_CTX* pkctx = CMS_SignerInfo_get0_pkey_ctx(si);
  X509_ALGOR* alg = nullptr;
  CMS_SignerInfo_get0_algs(si, nullptr, nullptr, nullptr, &alg);
  const int nid = OBJ_obj2nid(alg->algorithm);
  // The PSS parameters of the message configure the context, and the outcome of that is the
  // result.
  if (nid == rsa_nid::rsassa_pss) return rsa_pss_to_ctx(nullptr, pkctx, alg, nullptr);
  // An RSA-PSS key signs with PSS only.
  if (pkctx != nullptr && pkctx->pmeth->pkey_id == EVP_PKEY_RSA_PSS) {
    rsa_raise(RSA_F_RSA_CMS_VERIFY, RSA_R_ILLEGAL_OR_UNSUPPORTED_PADDING_MODE, source_path);
    return 0;
  }
  if (nid == rsa_nid::rsa_encryption) return 1;
  int pknid = 0;
  // Some signers name a combined algorithm, such as sha256WithRSAEncryption, instead of the bare
  // key type; its public-key half must be RSA.
  return OBJ_find_sigid_algs(nid, nullptr, &pknid) && pknid == rsa_nid::rsa_encryption ? 1 : 0;
}

int rsa_cms_encrypt(void* info) {
  auto* ri = static_cast<CMS_RecipientInfo*>(info);
  X509_ALGOR* alg = nullptr;
  if (CMS_RecipientInfo_ktri_get0_algs(ri, nullptr, nullptr, &alg) <= 0) return 0;
  EVP_PKEY_CTX* pkctx = CMS_RecipientInfo_get0_pkey_ctx(ri);
  int pad_mode;
  if (!padding_of(pkctx, &pad_mode)) return 0;
  if (pad_mode == RSA_PAD_PKCS1) {
    set_rsa_encryption(alg);
    return 1;
  }
  if (pad_mode != RSA_PAD_OAEP) return 0;
  RSA_OAEP_PARAMS* oaep = oaep_params_of(pkctx);
  if (oaep == nullptr) return 0;
  ASN1_STRING* os = ASN1_item_pack(oaep, RSA_OAEP_PARAMS_item(), nullptr);
  // The packed string holds its own encoding, so the structure can go before the result is tested.
  RSA_OAEP_PARAMS_free(oaep);
  if (os == nullptr) return 0;
  X509_ALGOR_set0(alg, OBJ_nid2obj(rsa_nid::rsaes_oaep), V_ASN1_SEQUENCE, os);
  return 1;
}

int rsa_cms_decrypt(void* info) {
  auto* ri = static_cast<CMS_RecipientInfo*>(info);
  EVP_PKEY_CTX* pkctx = CMS_RecipientInfo_get0_pkey_ctx(ri);
  if (pkctx == nullptr) return 0;
  X509_ALGOR* alg = nullptr;
  if (CMS_RecipientInfo_ktri_get0_algs(ri, nullptr, nullptr, &alg) <= 0) return -1;
  const int nid = OBJ_obj2nid(alg->algorithm);
  // PKCS#1 v1.5 needs no parameters, and the context is left as it is.
  if (nid == rsa_nid::rsa_encryption) return 1;
  if (nid != rsa_nid::rsaes_oaep) {
    rsa_raise(RSA_F_RSA_CMS_DECRYPT, RSA_R_UNSUPPORTED_ENCRYPTION_TYPE, source_path);
    return -1;
  }
  oaep_settings s{};
  // On failure s.label is still null, so there is nothing to release.
  if (read_oaep(alg, &s) <= 0) return -1;
  // The label comes last because a successful set0 call gives it to the context. If one of the
  // four calls fails, it is still owned here and is freed below; setting it earlier would make
  // that a double free.
  if (EVP_PKEY_CTX_set_rsa_padding(pkctx, RSA_PAD_OAEP) <= 0 || EVP_PKEY_CTX_set_rsa_oaep_md(pkctx, s.md) <= 0 ||
      EVP_PKEY_CTX_set_rsa_mgf1_md(pkctx, s.mgf1md) <= 0 ||
      EVP_PKEY_CTX_set0_rsa_oaep_label(pkctx, s.label, s.labellen) <= 0) {
    CRYPTO_free(s.label, source_path, __LINE__);
    return -1;
  }
  return 1;
}
