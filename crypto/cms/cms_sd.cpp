// Signed data: making a content info signed data, adding signers with their
// identifiers, digests, capabilities and attributes, the attribute rules,
// signing and verifying signer infos, the versions and the digest chain.
#include <cstring>

#include "crypto/asn1/item.h"
#include "crypto/cms/cms_local.h"
#include "crypto/err/err_raise.h"
#include "crypto/evp/pkey_local.h"
#include "frame/callback.h"
#include "tolvane/crypto.h"
#include "tolvane/x509v3.h"

namespace {

// Builds, signs and verifies signed data. CMS_add1_signer turns an empty content info into signed
// data, fills a signer info and lists its digest; cms_SignedData_init_bio builds the digest chain
// from that list, and once the content has passed through, cms_SignedData_final signs for the
// signers. With signed attributes the content digest becomes an attribute and CMS_SignerInfo_sign
// signs the attributes; without them the digest is signed directly. Verification splits likewise:
// CMS_SignerInfo_verify checks the signature over the attributes and CMS_SignerInfo_verify_content
// the content digest, so a signer with attributes needs both.
constexpr const char source_path[] = "crypto/cms/cms_sd";

void raise(int func, int reason) { err_raise(ERR_LIB_CMS, func, reason, source_path); }

// The numbers reach the key method as its long argument, so they are a contract with the pkey_ctrl
// implementations.
enum sd_command { setting_up_signing = 0, setting_up_verification = 1 };

// Lets the key's encoding method write or check the signature algorithm.
int cms_sd_asn1_ctrl(CMS_SignerInfo* si, int cmd) {
  EVP_PKEY* pkey = si->pkey;
  // A key type without a control has nothing to adjust, which counts as success.
  if (pkey->ameth == nullptr || pkey->ameth->pkey_ctrl == nullptr) return 1;
  const int r = frame::invoke_callback(pkey->ameth->pkey_ctrl, pkey, ASN1_PKEY_CTRL_CMS_SIGN,
                                       static_cast<long>(cmd), static_cast<void*>(si));
  // By the control convention -2 means the command is unknown, which gets its own error; other
  // results of 0 or below are failures.
  if (r == -2) {
    raise(CMS_F_CMS_SD_ASN1_CTRL, CMS_R_NOT_SUPPORTED_FOR_THIS_KEY_TYPE);
    return 0;
  }
  if (r <= 0) {
    raise(CMS_F_CMS_SD_ASN1_CTRL, CMS_R_CTRL_FAILURE);
    return 0;
  }
  return 1;
}

// CMS_SignerInfo_sign calls this twice: with stage 0 before the attributes are encoded and with
// stage 1 after the signature is made. A key method can thus act on si at both points.
int sign_ctrl(EVP_PKEY_CTX* pctx, int stage, CMS_SignerInfo* si) {
  return EVP_PKEY_CTX_ctrl(pctx, -1, EVP_PKEY_OP_SIGN, EVP_PKEY_CTRL_CMS_SIGN, stage, si);
}

int set_signature_md(EVP_PKEY_CTX* pctx, const EVP_MD* md) {
  return EVP_PKEY_CTX_ctrl(pctx, -1, EVP_PKEY_OP_TYPE_SIG, EVP_PKEY_CTRL_MD, 0,
                           const_cast<EVP_MD*>(md));
}

// Null when the library does not know the signer's digest, so callers have to test the result.
const EVP_MD* signer_digest(const CMS_SignerInfo* si) {
  return EVP_get_digestbyobj(si->digestAlgorithm->algorithm);
}

// The single-valued messageDigest attribute, or null.
ASN1_OCTET_STRING* message_digest(CMS_SignerInfo* si) {
  // Position -3 demands exactly one such attribute holding exactly one value. Repeated attributes
  // or values yield null instead of an arbitrary pick.
  return static_cast<ASN1_OCTET_STRING*>(
      CMS_signed_get0_data_by_OBJ(si, OBJ_nid2obj(NID_messageDigest), -3, V_ASN1_OCTET_STRING));
}

// Only ever raises, so the order of the checks in set_versions does not matter and a higher
// version already stored survives.
void raise_version(int32_t& version, int32_t at_least) {
  if (version < at_least) version = at_least;
}

// Starting from version 1, plain data with one issuer-and-serial signer stays at 1. A signer named
// by key identifier gives 3 for both the signer info and the signed data, and a certificate choice
// of type 4 gives 5 for the signed data.
void set_versions(CMS_SignedData* sd) {
  for (int i = 0; i < sk_CMS_CertificateChoices_num(sd->certificates); ++i) {
    switch (sk_CMS_CertificateChoices_value(sd->certificates, i)->type) {
      case 4:
        raise_version(sd->version, 5);
        break;
      case 3:
        raise_version(sd->version, 4);
        break;
      case 2:
        raise_version(sd->version, 3);
        break;
      default:
        break;
    }
  }
  for (int i = 0; i < sk_CMS_RevocationInfoChoice_num(sd->crls); ++i) {
    if (sk_CMS_RevocationInfoChoice_value(sd->crls, i)->type == 1) raise_version(sd->version, 5);
  }
  if (OBJ_obj2nid(sd->encapContentInfo->eContentType) != NID_pkcs7_data)
    raise_version(sd->version, 3);
  for (int i = 0; i < sk_CMS_SignerInfo_num(sd->signerInfos); ++i) {
    CMS_SignerInfo* si = sk_CMS_SignerInfo_value(sd->signerInfos, i);
    if (si->sid->type == CMS_SIGNERINFO_KEYIDENTIFIER) {
      raise_version(si->version, 3);
      raise_version(sd->version, 3);
    } else {
      raise_version(si->version, 1);
    }
  }
  raise_version(sd->version, 1);
}

CMS_SignedData* signed_data_init(CMS_ContentInfo* cms) {
  // The union members share their storage, so a non-null d.other means content is already there.
  // cms_get0_signed then accepts it only if it is signed data, which makes a repeated call
  // harmless.
  if (cms->d.other != nullptr) return cms_get0_signed(cms);
  auto* sd = asn1::make<CMS_SignedData>(CMS_SignedData_item());
  if (sd == nullptr) {
    raise(CMS_F_CMS_SIGNED_DATA_INIT, ERR_R_MALLOC_FAILURE);
    return nullptr;
  }
  sd->version = 1;
  sd->encapContentInfo->eContentType = OBJ_nid2obj(NID_pkcs7_data);
  sd->encapContentInfo->partial = 1;
  // Type and member are switched together, and only once sd exists, so a failed allocation leaves
  // cms unchanged.
  ASN1_OBJECT_free(cms->contentType);
  cms->contentType = OBJ_nid2obj(NID_pkcs7_signedData);
  cms->d.signedData = sd;
  return sd;
}

// The count of a null list is -1, so a list not yet created simply reports no match.
bool has_digest_algorithm(CMS_SignedData* sd, int nid) {
  for (int i = 0; i < sk_X509_ALGOR_num(sd->digestAlgorithms); ++i) {
    if (OBJ_obj2nid(sk_X509_ALGOR_value(sd->digestAlgorithms, i)->algorithm) == nid) return true;
  }
  return false;
}

// Copies messageDigest from the first other signer with the same digest.
bool copy_message_digest(CMS_ContentInfo* cms, CMS_SignerInfo* si) {
  STACK_OF(CMS_SignerInfo)* sinfos = CMS_get0_SignerInfos(cms);
  for (int i = 0; i < sk_CMS_SignerInfo_num(sinfos); ++i) {
    CMS_SignerInfo* other = sk_CMS_SignerInfo_value(sinfos, i);
    if (other == si || other->signedAttrs == nullptr ||
        OBJ_cmp(si->digestAlgorithm->algorithm, other->digestAlgorithm->algorithm) != 0)
      continue;
    ASN1_OCTET_STRING* md = message_digest(other);
    // The first matching signer decides: if its digest cannot be read the copy fails, and later
    // signers are not tried.
    if (md == nullptr) {
      raise(CMS_F_CMS_COPY_MESSAGEDIGEST, CMS_R_ERROR_READING_MESSAGEDIGEST_ATTRIBUTE);
      return false;
    }
    return CMS_signed_add1_attr_by_NID(si, NID_messageDigest, V_ASN1_OCTET_STRING, md->data,
                                       md->length) != 0;
  }
  raise(CMS_F_CMS_COPY_MESSAGEDIGEST, CMS_R_NO_MATCHING_DIGEST);
  return false;
}

// The rule table requires contentType and messageDigest as soon as there is a signed attribute, so
// this goes with each place that adds the digest.
bool add_content_type(CMS_ContentInfo* cms, CMS_SignerInfo* si) {
  const ASN1_OBJECT* type = CMS_get0_eContentType(cms);
  return CMS_signed_add1_attr_by_NID(si, NID_contentType, V_ASN1_OBJECT, type, -1) != 0;
}

bool add_capabilities(CMS_SignerInfo* si) {
  STACK_OF(X509_ALGOR)* caps = nullptr;
  const bool ok = CMS_add_standard_smimecap(&caps) && CMS_add_smimecap(si, caps);
  // The list stays owned here even after CMS_add_smimecap succeeds, so it is freed on both
  // outcomes.
  sk_X509_ALGOR_pop_free(caps, X509_ALGOR_free);
  if (!ok) raise(CMS_F_CMS_ADD1_SIGNER, ERR_R_MALLOC_FAILURE);
  return ok;
}

// Sets up the key context for a caller who sets key parameters.
bool set_up_key_param(CMS_SignerInfo* si, const EVP_MD* md, unsigned int flags) {
  // Without attributes the signer signs a finished digest, which takes a bare key context that si
  // must free itself. With attributes the context comes from the digest-sign setup below and
  // belongs to md_ctx.
  if (flags & CMS_NOATTR) {
    si->pkey_ctx = EVP_PKEY_CTX_new(si->pkey, nullptr);
    if (si->pkey_ctx == nullptr) return false;
    if (EVP_PKEY_sign_init(si->pkey_ctx) <= 0 || set_signature_md(si->pkey_ctx, md) <= 0) {
      EVP_PKEY_CTX_free(si->pkey_ctx);
      si->pkey_ctx = nullptr;
      return false;
    }
    return true;
  }
  return EVP_DigestSignInit(si->md_ctx, &si->pkey_ctx, md, nullptr, si->pkey) > 0;
}

// The remaining steps of adding a signer; false leaves the signer info for
// the caller to free.
bool fill_signer(CMS_ContentInfo* cms, CMS_SignedData* sd, CMS_SignerInfo* si, const EVP_MD* md,
                 unsigned int flags) {
  const int type =
      (flags & CMS_USE_KEYID) ? CMS_SIGNERINFO_KEYIDENTIFIER : CMS_SIGNERINFO_ISSUER_SERIAL;
  si->version = type == CMS_SIGNERINFO_KEYIDENTIFIER ? 3 : 1;
  if (type == CMS_SIGNERINFO_KEYIDENTIFIER) raise_version(sd->version, 3);
  if (!cms_set1_SignerIdentifier(si->sid, si->signer, type)) return false;
  // With no digest named, the key suggests one; if it suggests none that the library can find,
  // adding the signer fails.
  if (md == nullptr) {
    int nid = NID_undef;
    if (EVP_PKEY_get_default_digest_nid(si->pkey, &nid) <= 0) return false;
    md = EVP_get_digestbynid(nid);
    if (md == nullptr) {
      raise(CMS_F_CMS_ADD1_SIGNER, CMS_R_NO_DEFAULT_DIGEST);
      return false;
    }
  }
  X509_ALGOR_set_md(si->digestAlgorithm, md);
  // Two signers with the same digest share one entry, and so one digest BIO in the chain.
  if (!has_digest_algorithm(sd, EVP_MD_type(md))) {
    X509_ALGOR* alg = X509_ALGOR_new();
    if (alg == nullptr) {
      raise(CMS_F_CMS_ADD1_SIGNER, ERR_R_MALLOC_FAILURE);
      return false;
    }
    X509_ALGOR_set_md(alg, md);
    if (sd->digestAlgorithms == nullptr) sd->digestAlgorithms = sk_X509_ALGOR_new_null();
    // alg belongs to the list only after a successful push, so until then it is freed here.
    if (sd->digestAlgorithms == nullptr || !sk_X509_ALGOR_push(sd->digestAlgorithms, alg)) {
      X509_ALGOR_free(alg);
      raise(CMS_F_CMS_ADD1_SIGNER, ERR_R_MALLOC_FAILURE);
      return false;
    }
  }
  // With CMS_KEY_PARAM the caller has yet to set parameters on pkey_ctx, so writing the signature
  // algorithm waits for content_sign.
  if (!(flags & CMS_KEY_PARAM) && !cms_sd_asn1_ctrl(si, setting_up_signing)) return false;
  if (!(flags & CMS_NOATTR)) {
    // Even an empty stack matters: content_sign and the verifying code take a non-null signedAttrs
    // as the sign that the signature goes through attributes.
    if (si->signedAttrs == nullptr) si->signedAttrs = sk_X509_ATTRIBUTE_new_null();
    if (si->signedAttrs == nullptr) {
      raise(CMS_F_CMS_ADD1_SIGNER, ERR_R_MALLOC_FAILURE);
      return false;
    }
    if (!(flags & CMS_NOSMIMECAP) && !add_capabilities(si)) return false;
    if (flags & CMS_REUSE_DIGEST) {
      if (!copy_message_digest(cms, si) || !add_content_type(cms, si)) return false;
      // A reused digest leaves no content to wait for, so the signer can sign at once, unless the
      // caller still means to add attributes (CMS_PARTIAL) or set key parameters.
      if (!(flags & (CMS_PARTIAL | CMS_KEY_PARAM)) && !CMS_SignerInfo_sign(si)) return false;
    }
  }
  if (!(flags & CMS_NOCERTS) && !CMS_add1_cert(cms, si->signer)) return false;
  if ((flags & CMS_KEY_PARAM) && !set_up_key_param(si, md, flags)) return false;
  if (sd->signerInfos == nullptr) sd->signerInfos = sk_CMS_SignerInfo_new_null();
  // Pushing last means that a failure above leaves si with the caller alone, and that
  // copy_message_digest saw only the signers added earlier.
  if (sd->signerInfos == nullptr || !sk_CMS_SignerInfo_push(sd->signerInfos, si)) {
    raise(CMS_F_CMS_ADD1_SIGNER, ERR_R_MALLOC_FAILURE);
    return false;
  }
  return true;
}

// Signs the content digest of one signer, through its signed attributes
// when it has them.
int content_sign(CMS_ContentInfo* cms, CMS_SignerInfo* si, BIO* chain) {
  EVP_MD_CTX* mctx = EVP_MD_CTX_new();
  if (mctx == nullptr) {
    raise(CMS_F_CMS_SIGNERINFO_CONTENT_SIGN, ERR_R_MALLOC_FAILURE);
    return 0;
  }
  int r = 0;
  unsigned char* sig = nullptr;
  if (si->pkey == nullptr) {
    raise(CMS_F_CMS_SIGNERINFO_CONTENT_SIGN, CMS_R_NO_PRIVATE_KEY);
  } else if (cms_DigestAlgorithm_find_ctx(mctx, chain, si->digestAlgorithm) &&
             (si->pkey_ctx == nullptr || cms_sd_asn1_ctrl(si, setting_up_signing))) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int mdlen = 0;
    // Order matters here: messageDigest and contentType have to be in the list before
    // CMS_SignerInfo_sign checks the rules and signs the encoded list.
    if (si->signedAttrs != nullptr) {
      r = EVP_DigestFinal_ex(mctx, md, &mdlen) > 0 &&
          CMS_signed_add1_attr_by_NID(si, NID_messageDigest, V_ASN1_OCTET_STRING, md,
                                      static_cast<int>(mdlen)) &&
          add_content_type(cms, si) && CMS_SignerInfo_sign(si);
    } else {
      // The key size is an upper bound for the signature; the actual length comes back in siglen.
      const int max = EVP_PKEY_size(si->pkey);
      sig = static_cast<unsigned char*>(
          CRYPTO_malloc(static_cast<size_t>(max > 0 ? max : 1), source_path, __LINE__));
      if (sig == nullptr) {
        raise(CMS_F_CMS_SIGNERINFO_CONTENT_SIGN, ERR_R_MALLOC_FAILURE);
      } else if (si->pkey_ctx != nullptr) {
        // Goes in as the capacity of sig and comes back as the number of bytes written.
        size_t siglen = static_cast<size_t>(max);
        if (EVP_DigestFinal_ex(mctx, md, &mdlen) > 0 &&
            EVP_PKEY_sign(si->pkey_ctx, sig, &siglen, md, mdlen) > 0) {
          ASN1_STRING_set0(si->signature, sig, static_cast<int>(siglen));
          // The signature string owns the buffer now, and nulling sig turns the shared free at the
          // end into a no-op.
          sig = nullptr;
          r = 1;
        }
        // With no signed attributes this context was created on its own and not by md_ctx, so it
        // is freed here after its single use, whether or not signing worked.
        EVP_PKEY_CTX_free(si->pkey_ctx);
        si->pkey_ctx = nullptr;
      } else {
        unsigned int siglen = 0;
        // EVP_SignFinal finishes the digest itself, so unlike the branch above there is no
        // separate final step.
        if (EVP_SignFinal(mctx, sig, &siglen, si->pkey) > 0) {
          ASN1_STRING_set0(si->signature, sig, static_cast<int>(siglen));
          sig = nullptr;
          r = 1;
        } else {
          raise(CMS_F_CMS_SIGNERINFO_CONTENT_SIGN, CMS_R_SIGNFINAL_ERROR);
        }
      }
    }
  }
  CRYPTO_free(sig, source_path, __LINE__);
  EVP_MD_CTX_free(mctx);
  return r;
}

// The encoder allocates the buffer because der starts out null, and the caller releases it with
// CRYPTO_free. An empty or failed encoding gives null, which the callers treat as failure.
unsigned char* encode_attributes(CMS_SignerInfo* si, const ASN1_ITEM* it, int* len) {
  unsigned char* der = nullptr;
  *len = ASN1_item_i2d(reinterpret_cast<ASN1_VALUE*>(si->signedAttrs), &der, it);
  return *len > 0 ? der : nullptr;
}

// Rows of the attribute rules: where an attribute may stand, and how often.
constexpr int may_be_signed = 0x01;
constexpr int may_be_unsigned = 0x02;
// Applies only to a list that has entries and in which the attribute may stand.
constexpr int required_when_any = 0x10;
constexpr int only_once = 0x20;
constexpr int one_value = 0x40;

struct attribute_rule {
  int nid;
  int flags;
};
// 0x71 is 0x01 + 0x10 + 0x20 + 0x40: signed only, required when there are signed attributes, once,
// with one value. 0x61 is the same without the requirement, and 0x02 is unsigned only with no
// limit on repeats. Attributes that have no row are not checked.
constexpr attribute_rule attribute_rules[] = {
    {NID_contentType, 0x71},
    {NID_messageDigest, 0x71},
    {NID_signingTime, 0x61},
    {NID_countersignature, 0x02},
    {NID_id_smime_aa_signingCertificate, 0x61},
    {NID_id_smime_aa_signingCertificateV2, 0x61},
    {NID_id_smime_aa_receiptRequest, 0x61},
};

bool list_follows_rule(const STACK_OF(X509_ATTRIBUTE) * attrs, const attribute_rule& rule, int kind,
                       bool has_any) {
  const int i = X509at_get_attr_by_NID(attrs, rule.nid, -1);
  // Absence is a fault only for a required attribute of this kind of list. A non-empty unsigned
  // list without contentType passes, since 0x71 & 0x02 is 0, but a non-empty signed list without
  // it fails.
  if (i < 0) return !(has_any && (rule.flags & required_when_any) && (rule.flags & kind));
  if (!(rule.flags & kind)) return false;
  // Searching on from i finds a second occurrence, if there is one.
  if ((rule.flags & only_once) && X509at_get_attr_by_NID(attrs, rule.nid, i) >= 0) return false;
  const int values = X509_ATTRIBUTE_count(X509at_get_attr(attrs, i));
  if ((rule.flags & one_value) && values != 1) return false;
  // An attribute with an empty value set is refused even where its rule sets no limit on values.
  return values >= 1;
}

}  // namespace

CMS_SignedData* cms_get0_signed(CMS_ContentInfo* cms) {
  if (OBJ_obj2nid(cms->contentType) != NID_pkcs7_signedData) {
    raise(CMS_F_CMS_GET0_SIGNED, CMS_R_CONTENT_TYPE_NOT_SIGNED_DATA);
    return nullptr;
  }
  return cms->d.signedData;
}

// Succeeds without change on existing signed data, and fails when content of another type is
// already present.
extern "C" int CMS_SignedData_init(CMS_ContentInfo* cms) {
  return signed_data_init(cms) != nullptr ? 1 : 0;
}

int cms_set1_SignerIdentifier(CMS_SignerIdentifier* sid, X509* cert, int type) {
  switch (type) {
    case CMS_SIGNERINFO_ISSUER_SERIAL:
      if (!cms_set1_ias(&sid->d.issuerAndSerialNumber, cert)) return 0;
      break;
    case CMS_SIGNERINFO_KEYIDENTIFIER:
      if (!cms_set1_keyid(&sid->d.subjectKeyIdentifier, cert)) return 0;
      break;
    default:
      raise(CMS_F_CMS_SET1_SIGNERIDENTIFIER, CMS_R_UNKNOWN_ID);
      return 0;
  }
  // Recorded only after the member was stored, so the type is not switched when that step fails.
  sid->type = type;
  return 1;
}

// Writes just the outputs that fit the identifier's form and leaves the others alone, so callers
// should preset them to null to see which form was used. The results still belong to sid.
int cms_SignerIdentifier_get0_signer_id(CMS_SignerIdentifier* sid, ASN1_OCTET_STRING** keyid,
                                        X509_NAME** issuer, ASN1_INTEGER** sno) {
  switch (sid->type) {
    case CMS_SIGNERINFO_ISSUER_SERIAL:
      if (issuer != nullptr) *issuer = sid->d.issuerAndSerialNumber->issuer;
      if (sno != nullptr) *sno = sid->d.issuerAndSerialNumber->serialNumber;
      return 1;
    case CMS_SIGNERINFO_KEYIDENTIFIER:
      if (keyid != nullptr) *keyid = sid->d.subjectKeyIdentifier;
      return 1;
    default:
      return 0;
  }
}

int cms_SignerIdentifier_cert_cmp(CMS_SignerIdentifier* sid, X509* cert) {
  switch (sid->type) {
    case CMS_SIGNERINFO_ISSUER_SERIAL:
      return cms_ias_cert_cmp(sid->d.issuerAndSerialNumber, cert);
    case CMS_SIGNERINFO_KEYIDENTIFIER:
      return cms_keyid_cert_cmp(sid->d.subjectKeyIdentifier, cert);
    // An unknown form gives -1 and not 0.
    default:
      return -1;
  }
}

extern "C" CMS_SignerInfo* CMS_add1_signer(CMS_ContentInfo* cms, X509* signer, EVP_PKEY* pk,
                                           const EVP_MD* md, unsigned int flags) {
  // Checked before cms is touched, so a mismatched pair leaves it as it was.
  if (!X509_check_private_key(signer, pk)) {
    raise(CMS_F_CMS_ADD1_SIGNER, CMS_R_PRIVATE_KEY_DOES_NOT_MATCH_CERTIFICATE);
    return nullptr;
  }
  CMS_SignedData* sd = signed_data_init(cms);
  if (sd == nullptr) return nullptr;
  auto* si = asn1::make<CMS_SignerInfo>(CMS_SignerInfo_item());
  if (si == nullptr) {
    raise(CMS_F_CMS_ADD1_SIGNER, ERR_R_MALLOC_FAILURE);
    return nullptr;
  }
  // Called for its side effect: with purpose -1 it only parses and caches the certificate's
  // extensions, so the result is ignored.
  X509_check_purpose(signer, -1, -1);
  // The signer info holds its own references, so the caller keeps and later frees its own
  // certificate and key.
  X509_up_ref(signer);
  EVP_PKEY_up_ref(pk);
  si->signer = signer;
  si->pkey = pk;
  si->md_ctx = EVP_MD_CTX_new();
  if (si->md_ctx == nullptr) {
    raise(CMS_F_CMS_ADD1_SIGNER, ERR_R_MALLOC_FAILURE);
  } else if (fill_signer(cms, sd, si, md, flags)) {
    // The signed data now holds si; the returned pointer is borrowed and must not be freed by the
    // caller.
    return si;
  }
  asn1::release(si, CMS_SignerInfo_item());
  return nullptr;
}

// A null t means the current time. The attribute takes its ASN.1 type from time->type, so UTCTime
// and GeneralizedTime both work, and it gets its own copy, which is why now can be freed at the
// end.
int cms_add1_signingTime(CMS_SignerInfo* si, ASN1_TIME* t) {
  ASN1_TIME* now = t != nullptr ? nullptr : X509_gmtime_adj(nullptr, 0);
  ASN1_TIME* time = t != nullptr ? t : now;
  const int r =
      time != nullptr && CMS_signed_add1_attr_by_NID(si, NID_signingTime, time->type, time, -1);
  ASN1_TIME_free(now);
  if (!r) raise(CMS_F_CMS_ADD1_SIGNINGTIME, ERR_R_MALLOC_FAILURE);
  return r;
}

// Runs before signing as well as before verifying, so the same limits hold for signers made here
// and signers received. Each rule is tried against both lists, which also catches an attribute
// standing in the wrong one.
extern "C" int CMS_si_check_attributes(const CMS_SignerInfo* si) {
  const bool any_signed = X509at_get_attr_count(si->signedAttrs) > 0;
  const bool any_unsigned = X509at_get_attr_count(si->unsignedAttrs) > 0;
  for (const attribute_rule& rule : attribute_rules) {
    if (!list_follows_rule(si->signedAttrs, rule, may_be_signed, any_signed) ||
        !list_follows_rule(si->unsignedAttrs, rule, may_be_unsigned, any_unsigned)) {
      raise(CMS_F_CMS_SI_CHECK_ATTRIBUTES, CMS_R_ATTRIBUTE_ERROR);
      return 0;
    }
  }
  return 1;
}

extern "C" int CMS_SignerInfo_sign(CMS_SignerInfo* si) {
  const EVP_MD* md = signer_digest(si);
  if (md == nullptr) return 0;
  // Adds the current time only when the caller set none. This has to precede the rule check and
  // the encoding, since the new attribute is signed with the rest.
  if (CMS_signed_get_attr_by_NID(si, NID_signingTime, -1) < 0 && !cms_add1_signingTime(si, nullptr))
    return 0;
  if (!CMS_si_check_attributes(si)) return 0;
  unsigned char* der = nullptr;
  unsigned char* sig = nullptr;
  int r = 0;
  // A context already present comes from set_up_key_param and may carry the caller's parameters,
  // which a new setup would discard.
  bool ready = si->pkey_ctx != nullptr;
  if (!ready) {
    EVP_MD_CTX_reset(si->md_ctx);
    ready = EVP_DigestSignInit(si->md_ctx, &si->pkey_ctx, md, nullptr, si->pkey) > 0;
  }
  if (ready) {
    int len = 0;
    // The first EVP_DigestSignFinal gets a null buffer and only reports the size to allocate; the
    // second writes the signature and the exact length.
    size_t siglen = 0;
    if (sign_ctrl(si->pkey_ctx, 0, si) <= 0) {
      raise(CMS_F_CMS_SIGNERINFO_SIGN, CMS_R_CTRL_ERROR);
    } else if ((der = encode_attributes(si, CMS_Attributes_Sign_item(), &len)) != nullptr &&
               EVP_DigestSignUpdate(si->md_ctx, der, static_cast<size_t>(len)) > 0 &&
               EVP_DigestSignFinal(si->md_ctx, nullptr, &siglen) > 0 &&
               (sig = static_cast<unsigned char*>(CRYPTO_malloc(siglen, source_path, __LINE__))) !=
                   nullptr &&
               EVP_DigestSignFinal(si->md_ctx, sig, &siglen) > 0) {
      // The signature is stored only after this second control agrees; otherwise the buffer is
      // freed below and si->signature stays as it was.
      if (sign_ctrl(si->pkey_ctx, 1, si) <= 0) {
        raise(CMS_F_CMS_SIGNERINFO_SIGN, CMS_R_CTRL_ERROR);
      } else {
        ASN1_STRING_set0(si->signature, sig, static_cast<int>(siglen));
        sig = nullptr;
        r = 1;
      }
    }
  }
  CRYPTO_free(der, source_path, __LINE__);
  CRYPTO_free(sig, source_path, __LINE__);
  // The reset also ends the key context that md_ctx owns. Leaving the pointer set would make the
  // next call take a dead context for a ready one.
  EVP_MD_CTX_reset(si->md_ctx);
  si->pkey_ctx = nullptr;
  return r;
}

// chain must be the one the content went through. The first signer that fails ends the loop, and
// partial then stays set because signing is not complete.
int cms_SignedData_final(CMS_ContentInfo* cms, BIO* chain) {
  CMS_SignedData* sd = cms_get0_signed(cms);
  if (sd == nullptr) return 0;
  for (int i = 0; i < sk_CMS_SignerInfo_num(sd->signerInfos); ++i) {
    if (!content_sign(cms, sk_CMS_SignerInfo_value(sd->signerInfos, i), chain)) return 0;
  }
  sd->encapContentInfo->partial = 0;
  return 1;
}

BIO* cms_SignedData_init_bio(CMS_ContentInfo* cms) {
  CMS_SignedData* sd = cms_get0_signed(cms);
  if (sd == nullptr) return nullptr;
  // Settled before the content is processed, and again on later runs until signing completes, so
  // that signers and certificates added in between are counted.
  if (sd->encapContentInfo->partial) set_versions(sd);
  BIO* chain = nullptr;
  for (int i = 0; i < sk_X509_ALGOR_num(sd->digestAlgorithms); ++i) {
    BIO* md = cms_DigestAlgorithm_init_bio(sk_X509_ALGOR_value(sd->digestAlgorithms, i));
    if (md == nullptr) {
      // Frees the digest BIOs stacked so far, as the caller sees only the null.
      BIO_free_all(chain);
      return nullptr;
    }
    // BIO_push appends at the end and returns the head, so chain keeps pointing at the first
    // digest. With no digest listed the result is null, and CMS_dataInit then returns null too.
    chain = chain == nullptr ? md : BIO_push(chain, md);
  }
  return chain;
}

// Checks only the signature over the signed attributes; whether the content matches is left to
// CMS_SignerInfo_verify_content. Callers have to test for a result above 0, since a bad signature
// gives 0 or a negative value and a check that could not run gives -1.
extern "C" int CMS_SignerInfo_verify(CMS_SignerInfo* si) {
  if (si->pkey == nullptr) {
    raise(CMS_F_CMS_SIGNERINFO_VERIFY, CMS_R_NO_PUBLIC_KEY);
    return -1;
  }
  if (!CMS_si_check_attributes(si)) return -1;
  const EVP_MD* md = signer_digest(si);
  if (md == nullptr) return -1;
  // Signer infos from CMS_add1_signer already have a context; others get theirs on first use, and
  // it stays with si for later calls.
  if (si->md_ctx == nullptr) si->md_ctx = EVP_MD_CTX_new();
  if (si->md_ctx == nullptr) {
    raise(CMS_F_CMS_SIGNERINFO_VERIFY, ERR_R_MALLOC_FAILURE);
    return -1;
  }
  int r = -1;
  unsigned char* der = nullptr;
  int len = 0;
  if (EVP_DigestVerifyInit(si->md_ctx, &si->pkey_ctx, md, nullptr, si->pkey) > 0 &&
      cms_sd_asn1_ctrl(si, setting_up_verification) &&
      (der = encode_attributes(si, CMS_Attributes_Verify_item(), &len)) != nullptr &&
      EVP_DigestVerifyUpdate(si->md_ctx, der, static_cast<size_t>(len)) > 0) {
    r = EVP_DigestVerifyFinal(si->md_ctx, si->signature->data,
                              static_cast<size_t>(si->signature->length));
    if (r <= 0) raise(CMS_F_CMS_SIGNERINFO_VERIFY, CMS_R_VERIFICATION_FAILURE);
  }
  CRYPTO_free(der, source_path, __LINE__);
  EVP_MD_CTX_reset(si->md_ctx);
  si->pkey_ctx = nullptr;
  return r;
}

// With signed attributes this only compares the content digest with messageDigest and says nothing
// about the signature; without them it verifies the signature over the digest. The result is 1 for
// a match, 0 for a mismatch and -1 when the check could not be made, which includes a
// messageDigest of the wrong length.
extern "C" int CMS_SignerInfo_verify_content(CMS_SignerInfo* si, BIO* chain) {
  EVP_MD_CTX* mctx = EVP_MD_CTX_new();
  if (mctx == nullptr) {
    raise(CMS_F_CMS_SIGNERINFO_VERIFY_CONTENT, ERR_R_MALLOC_FAILURE);
    return -1;
  }
  int r = -1;
  ASN1_OCTET_STRING* os = nullptr;
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int mdlen = 0;
  // Attributes without a readable messageDigest must stop here. Otherwise the null os would lead
  // into the direct signature check below, which is meant for signers without attributes.
  if (si->signedAttrs != nullptr && (os = message_digest(si)) == nullptr) {
    raise(CMS_F_CMS_SIGNERINFO_VERIFY_CONTENT, CMS_R_ERROR_READING_MESSAGEDIGEST_ATTRIBUTE);
  } else if (!cms_DigestAlgorithm_find_ctx(mctx, chain, si->digestAlgorithm)) {
  } else if (EVP_DigestFinal_ex(mctx, md, &mdlen) <= 0) {
    raise(CMS_F_CMS_SIGNERINFO_VERIFY_CONTENT, CMS_R_UNABLE_TO_FINALIZE_CONTEXT);
  } else if (os != nullptr) {
    // The lengths are compared first because CRYPTO_memcmp reads mdlen bytes from both sides.
    if (mdlen != static_cast<unsigned int>(os->length)) {
      raise(CMS_F_CMS_SIGNERINFO_VERIFY_CONTENT, CMS_R_MESSAGEDIGEST_ATTRIBUTE_WRONG_LENGTH);
    } else if (CRYPTO_memcmp(md, os->data, mdlen) != 0) {
      raise(CMS_F_CMS_SIGNERINFO_VERIFY_CONTENT, CMS_R_VERIFICATION_FAILURE);
      r = 0;
    } else {
      r = 1;
    }
  } else {
    // Kept in si and not in a local, because cms_sd_asn1_ctrl passes only si to the key method,
    // which can reach the context through it.
    si->pkey_ctx = EVP_PKEY_CTX_new(si->pkey, nullptr);
    if (si->pkey_ctx != nullptr && EVP_PKEY_verify_init(si->pkey_ctx) > 0 &&
        set_signature_md(si->pkey_ctx, EVP_MD_CTX_md(mctx)) > 0 &&
        cms_sd_asn1_ctrl(si, setting_up_verification)) {
      r = EVP_PKEY_verify(si->pkey_ctx, si->signature->data,
                          static_cast<size_t>(si->signature->length), md, mdlen);
      // Folds negative results into 0, so that once the verification itself has run, the outcome
      // is either 1 or 0.
      if (r <= 0) {
        raise(CMS_F_CMS_SIGNERINFO_VERIFY_CONTENT, CMS_R_VERIFICATION_FAILURE);
        r = 0;
      }
    }
  }
  EVP_PKEY_CTX_free(si->pkey_ctx);
  si->pkey_ctx = nullptr;
  EVP_MD_CTX_free(mctx);
  return r;
}
