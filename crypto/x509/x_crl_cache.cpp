// The values a CRL caches from its extensions when it is decoded: the
// fingerprint, authority key identifier, CRL numbers, issuing distribution
// point, and each entry's certificate issuer and reason.
#include "crypto/x509/x509_crl_local.h"
#include "tolvane/x509v3.h"
#include "frame/callback.h"
#include "tolvane/crypto.h"
#include "tolvane/evp.h"
#include "tolvane/objects.h"

namespace {

// The decoded value of the one extension of that NID: *found is false when
// there is none. A second extension of the NID, damaged DER or a record
// give null with *found true.
void* decode_unique(const STACK_OF(X509_EXTENSION)* exts, int nid, const ASN1_ITEM* (*item)(void), bool* found) {
  const int idx = X509v3_get_ext_by_NID(exts, nid, -1);
  *found = idx >= 0;
  if (idx < 0 || X509v3_get_ext_by_NID(exts, nid, idx) >= 0) return nullptr;
  const ASN1_OCTET_STRING* data = X509_EXTENSION_get_data(X509v3_get_ext(exts, idx));
  const unsigned char* p = data->data;
  return ASN1_item_d2i(nullptr, &p, data->length, item());
}

// Entries: issuer lists (inherited by the entries that follow) and reasons.
int cache_entries(X509_CRL* crl) {
  void* issuer = nullptr;
  for (int i = 0; i < sk_X509_REVOKED_num(crl->crl.revoked); i++) {
    X509_REVOKED* rev = sk_X509_REVOKED_value(crl->crl.revoked, i);
    bool found = false;
    void* names = decode_unique(rev->extensions, NID_X509v3_Certificate_Issuer, GENERAL_NAMES_item, &found);
    if (found && names == nullptr) {
      crl->flags |= EXFLAG_INVALID;
      return 1;
    }
    if (names != nullptr) {
      if (crl->issuers == nullptr) crl->issuers = TOLVANE_sk_new_null();
      if (crl->issuers == nullptr || !TOLVANE_sk_push(crl->issuers, names)) {
        ASN1_item_free(static_cast<ASN1_VALUE*>(names), GENERAL_NAMES_item());
        return 0;
      }
      issuer = names;
    }
    rev->issuer = issuer;
    auto* reason = static_cast<ASN1_ENUMERATED*>(decode_unique(rev->extensions, NID_X509v3_CRL_Reason_Code, ASN1_ENUMERATED_item, &found));
    if (found && reason == nullptr) {
      crl->flags |= EXFLAG_INVALID;
      return 1;
    }
    rev->reason = reason != nullptr ? static_cast<int>(ASN1_ENUMERATED_get(reason)) : -1;
    ASN1_ENUMERATED_free(reason);
    for (int j = 0; j < X509v3_get_ext_count(rev->extensions); j++) {
      X509_EXTENSION* ext = X509v3_get_ext(rev->extensions, j);
      if (X509_EXTENSION_get_critical(ext) && OBJ_obj2nid(X509_EXTENSION_get_object(ext)) != NID_X509v3_Certificate_Issuer) {
        crl->flags |= EXFLAG_CRITICAL;
        break;
      }
    }
  }
  return 1;
}

// The scope the issuing distribution point gives the CRL: whose
// certificates and which reasons it covers, and its name made absolute
// under the CRL issuer.
bool set_idp_scope(X509_CRL* crl) {
  const auto* idp = static_cast<const ISSUING_DIST_POINT*>(crl->idp);
  crl->idp_flags |= IDP_PRESENT;
  int only = 0;
  if (idp->onlyuser > 0) {
    crl->idp_flags |= IDP_ONLYUSER;
    only++;
  }
  if (idp->onlyCA > 0) {
    crl->idp_flags |= IDP_ONLYCA;
    only++;
  }
  if (idp->onlyattr > 0) {
    crl->idp_flags |= IDP_ONLYATTR;
    only++;
  }
  if (only > 1) crl->idp_flags |= IDP_INVALID;
  if (idp->indirectCRL > 0) crl->idp_flags |= IDP_INDIRECT;
  if (idp->onlysomereasons != nullptr) {
    crl->idp_flags |= IDP_REASONS;
    const ASN1_BIT_STRING* reasons = idp->onlysomereasons;
    if (reasons->length > 0) crl->idp_reasons = reasons->data[0];
    if (reasons->length > 1) crl->idp_reasons |= reasons->data[1] << 8;
    crl->idp_reasons &= 0x807f;
  }
  if (idp->distpoint == nullptr || idp->distpoint->type != 1) return true;
  // A relative name cannot be placed until the distribution point code
  // is linked.
  return DIST_POINT_set_dpname(idp->distpoint, crl->crl.issuer) != 0;
}

}  // namespace

int x509_crl_fill_cache(X509_CRL* crl) {
  if (!X509_CRL_digest(crl, EVP_sha1(), crl->sha1_hash, nullptr)) crl->flags |= EXFLAG_INVALID;
  const STACK_OF(X509_EXTENSION)* exts = crl->crl.extensions;

  bool found = false;
  crl->idp = decode_unique(exts, NID_X509v3_Issuing_Distribution_Point, ISSUING_DIST_POINT_item, &found);
  if (crl->idp != nullptr) {
    if (!set_idp_scope(crl)) crl->flags |= EXFLAG_INVALID;
  } else if (found) {
    crl->flags |= EXFLAG_INVALID;
  }

  crl->akid = decode_unique(exts, NID_X509v3_Authority_Key_Identifier, AUTHORITY_KEYID_item, &found);
  if (found && crl->akid == nullptr) crl->flags |= EXFLAG_INVALID;
  crl->crl_number = static_cast<ASN1_INTEGER*>(decode_unique(exts, NID_X509v3_CRL_Number, ASN1_INTEGER_item, &found));
  if (found && crl->crl_number == nullptr) crl->flags |= EXFLAG_INVALID;
  crl->base_crl_number = static_cast<ASN1_INTEGER*>(decode_unique(exts, NID_X509v3_Delta_CRL_Indicator, ASN1_INTEGER_item, &found));
  if (found && crl->base_crl_number == nullptr) crl->flags |= EXFLAG_INVALID;
  if (crl->base_crl_number != nullptr && crl->crl_number == nullptr) crl->flags |= EXFLAG_INVALID;

  for (int i = 0; i < X509v3_get_ext_count(exts); i++) {
    X509_EXTENSION* ext = X509v3_get_ext(exts, i);
    const int nid = OBJ_obj2nid(X509_EXTENSION_get_object(ext));
    if (nid == NID_X509v3_Freshest_CRL) crl->flags |= EXFLAG_FRESHEST;
    if (X509_EXTENSION_get_critical(ext) && nid != NID_X509v3_Issuing_Distribution_Point &&
        nid != NID_X509v3_Authority_Key_Identifier && nid != NID_X509v3_Delta_CRL_Indicator) {
      crl->flags |= EXFLAG_CRITICAL;
      break;
    }
  }

  if (!cache_entries(crl)) return 0;
  if (crl->meth->crl_init != nullptr && !frame::invoke_callback(crl->meth->crl_init, crl)) return 0;
  crl->flags |= EXFLAG_SET;
  return 1;
}

void x509_crl_release_cache(X509_CRL* crl) {
  if (crl->akid != nullptr) ASN1_item_free(static_cast<ASN1_VALUE*>(crl->akid), AUTHORITY_KEYID_item());
  if (crl->idp != nullptr) ASN1_item_free(static_cast<ASN1_VALUE*>(crl->idp), ISSUING_DIST_POINT_item());
  ASN1_INTEGER_free(crl->crl_number);
  ASN1_INTEGER_free(crl->base_crl_number);
  for (int i = 0; i < TOLVANE_sk_num(crl->issuers); i++)
    ASN1_item_free(static_cast<ASN1_VALUE*>(TOLVANE_sk_value(crl->issuers, i)), GENERAL_NAMES_item());
  TOLVANE_sk_free(crl->issuers);
  crl->akid = nullptr;
  crl->idp = nullptr;
  crl->crl_number = nullptr;
  crl->base_crl_number = nullptr;
  crl->issuers = nullptr;
  x509_crl_forget_order(crl);
}
