// The certificate extension cache: each extension fact decoded once, on
// first need, under the certificate's lock, every problem a flag bit.
#include <array>
#include <algorithm>

#include "crypto/x509/x509_local.h"
#include "crypto/x509v3/v3_local.h"
#include "crypto/x509v3/v3_purp_local.h"
#include "tolvane/crypto.h"
#include "tolvane/err.h"
#include "tolvane/evp.h"
#include "tolvane/objects.h"
#include "tolvane/x509v3.h"

namespace {

// The extensions this library processes itself, in ascending NID order.
constexpr std::array<int, 14> supported_nids = {
    NID_Netscape_Cert_Type,
    NID_X509v3_Key_Usage,
    NID_X509v3_Subject_Alternative_Name,
    NID_X509v3_Basic_Constraints,
    NID_X509v3_Certificate_Policies,
    NID_X509v3_CRL_Distribution_Points,
    NID_X509v3_Extended_Key_Usage,
    NID_sbgp_ipAddrBlock,
    NID_sbgp_autonomousSysNum,
    NID_X509v3_Policy_Constraints,
    NID_Proxy_Certificate_Information_Extension,
    NID_X509v3_Name_Constraints,
    NID_X509v3_Policy_Mappings,
    NID_X509v3_Inhibit_Any_Policy,
};
// X509_supported_extension searches by halves and could miss entries in an unsorted array, so a
// NID added in the wrong place stops the build.
static_assert(std::is_sorted(supported_nids.begin(), supported_nids.end()));

// Stands for a distribution point that names no reasons, and masks off other bits where it does
// name some.
constexpr int all_reasons = 0x807f;

// The extension's value, or null; *present says whether x has it at all
// (a repeated extension is present and not decoded).
template <class T>
T* extension(const X509* x, int nid, bool* present) {
  // The lookup leaves -1 for an absent extension, 0 or 1 for one found and -2 for a repeated one,
  // so anything but -1 means present.
  int crit = -1;
  auto* value = static_cast<T*>(X509_get_ext_d2i(x, nid, &crit, nullptr));
  *present = crit != -1;
  return value;
}

// Keeps the value of an extension the certificate owns; one that is
// present but does not decode makes it invalid.
template <class T>
T* kept(X509* x, int nid) {
  // The caller stores the result in x, which then owns it. Decoders that only draw facts from a
  // value call extension directly and free it themselves.
  bool present = false;
  T* value = extension<T>(x, nid, &present);
  if (value == nullptr && present) x->ex_flags |= EXFLAG_INVALID;
  return value;
}

void basic_constraints(X509* x) {
  bool present = false;
  BASIC_CONSTRAINTS* bs = extension<BASIC_CONSTRAINTS>(x, NID_X509v3_Basic_Constraints, &present);
  if (bs == nullptr) {
    if (present) x->ex_flags |= EXFLAG_INVALID;
    return;
  }
  if (bs->ca) x->ex_flags |= EXFLAG_CA;
  // -1 means no limit and must differ from 0, which allows no further CA below.
  if (bs->pathlen == nullptr) {
    x->ex_pathlen = -1;
  } else if (bs->pathlen->type == V_ASN1_NEG_INTEGER) {
    x->ex_flags |= EXFLAG_INVALID;
    x->ex_pathlen = 0;
  } else {
    x->ex_pathlen = ASN1_INTEGER_get(bs->pathlen);
    // A path length has meaning only for a CA: a subject that is not one may state 0, but 3 marks
    // the certificate invalid and is stored as 0.
    if (!bs->ca && x->ex_pathlen != 0) {
      x->ex_flags |= EXFLAG_INVALID;
      x->ex_pathlen = 0;
    }
  }
  BASIC_CONSTRAINTS_free(bs);
  // Set for an extension that decoded, even with ca false, so its absence can be told from a plain
  // end entity.
  x->ex_flags |= EXFLAG_BCONS;
}

void proxy_info(X509* x) {
  const int nid = NID_Proxy_Certificate_Information_Extension;
  bool present = false;
  auto* pci = extension<PROXY_CERT_INFO_EXTENSION>(x, nid, &present);
  if (pci == nullptr) {
    if (present) x->ex_flags |= EXFLAG_INVALID;
    return;
  }
  // A proxy certificate may neither be a CA nor carry alternative names of subject or issuer.
  if ((x->ex_flags & EXFLAG_CA) || X509_get_ext_by_NID(x, NID_X509v3_Subject_Alternative_Name, -1) >= 0 ||
      X509_get_ext_by_NID(x, NID_X509v3_Issuer_Alternative_Name, -1) >= 0)
    x->ex_flags |= EXFLAG_INVALID;
  x->ex_pcpathlen = pci->pcPathLengthConstraint != nullptr ? ASN1_INTEGER_get(pci->pcPathLengthConstraint) : -1;
  // Decoded through its method, so freed through it.
  x509v3_ext_value_free(X509V3_EXT_get_nid(nid), pci);
  x->ex_flags |= EXFLAG_PROXY;
}

void key_usage(X509* x) {
  bool present = false;
  ASN1_BIT_STRING* usage = extension<ASN1_BIT_STRING>(x, NID_X509v3_Key_Usage, &present);
  if (usage == nullptr) {
    if (present) x->ex_flags |= EXFLAG_INVALID;
    return;
  }
  // The first octet fills the low eight bits and the second the next eight, so 0x06 0x80 gives
  // 0x8006. An empty string leaves 0 with EXFLAG_KUSAGE set: present, but allowing nothing.
  x->ex_kusage = 0;
  if (usage->length > 0) {
    x->ex_kusage = usage->data[0];
    if (usage->length > 1) x->ex_kusage |= static_cast<uint32_t>(usage->data[1]) << 8;
  }
  x->ex_flags |= EXFLAG_KUSAGE;
  ASN1_BIT_STRING_free(usage);
}

// An unlisted purpose gives 0 and adds no bit, though EXFLAG_XKUSAGE still records that the
// extension is there. Both gated crypto purposes share one bit.
uint32_t xku_bit(int nid) {
  switch (nid) {
    case NID_TLS_Web_Server_Authentication:
      return XKU_SSL_SERVER;
    case NID_TLS_Web_Client_Authentication:
      return XKU_SSL_CLIENT;
    case NID_E_mail_Protection:
      return XKU_SMIME;
    case NID_Code_Signing:
      return XKU_CODE_SIGN;
    case NID_Microsoft_Server_Gated_Crypto:
    case NID_Netscape_Server_Gated_Crypto:
      return XKU_SGC;
    case NID_OCSP_Signing:
      return XKU_OCSP_SIGN;
    case NID_Time_Stamping:
      return XKU_TIMESTAMP;
    case NID_dvcs:
      return XKU_DVCS;
    case NID_Any_Extended_Key_Usage:
      return XKU_ANYEKU;
    default:
      return 0;
  }
}

void extended_key_usage(X509* x) {
  x->ex_xkusage = 0;
  bool present = false;
  EXTENDED_KEY_USAGE* eku = extension<EXTENDED_KEY_USAGE>(x, NID_X509v3_Extended_Key_Usage, &present);
  if (eku == nullptr) {
    if (present) x->ex_flags |= EXFLAG_INVALID;
    return;
  }
  x->ex_flags |= EXFLAG_XKUSAGE;
  for (int i = 0; i < sk_ASN1_OBJECT_num(eku); i++) x->ex_xkusage |= xku_bit(OBJ_obj2nid(sk_ASN1_OBJECT_value(eku, i)));
  EXTENDED_KEY_USAGE_free(eku);
}

void netscape_type(X509* x) {
  bool present = false;
  ASN1_BIT_STRING* ns = extension<ASN1_BIT_STRING>(x, NID_Netscape_Cert_Type, &present);
  if (ns == nullptr) {
    if (present) x->ex_flags |= EXFLAG_INVALID;
    return;
  }
  // One octet is enough for the certificate type bits, which are numbered 0 to 7.
  x->ex_nscert = ns->length > 0 ? ns->data[0] : 0;
  x->ex_flags |= EXFLAG_NSCERT;
  ASN1_BIT_STRING_free(ns);
}

// Equal names alone give EXFLAG_SI. EXFLAG_SS also needs the authority key identifier to match and
// the signature algorithm to suit the certificate's own key; the signature itself is not verified
// here.
void self_issued(X509* x) {
  if (X509_NAME_cmp(X509_get_subject_name(x), X509_get_issuer_name(x)) != 0) return;
  x->ex_flags |= EXFLAG_SI;
  if (X509_check_akid(x, x->akid) == 0 && check_sig_alg_match(X509_get0_pubkey(x), x) == 0)
    x->ex_flags |= EXFLAG_SS;
}

// The reason mask and, for a name relative to the CRL issuer, the full name.
bool prepare_distribution_point(const X509* x, DIST_POINT* dp) {
  // The octets are laid out as for key usage, the second shifted up by eight. A point without
  // reasons covers them all.
  if (dp->reasons != nullptr) {
    if (dp->reasons->length > 0) dp->dp_reasons = dp->reasons->data[0];
    if (dp->reasons->length > 1) dp->dp_reasons |= dp->reasons->data[1] << 8;
    dp->dp_reasons &= all_reasons;
  } else {
    dp->dp_reasons = all_reasons;
  }
  if (dp->distpoint == nullptr || dp->distpoint->type != 1) return true;
  X509_NAME* iname = nullptr;
  // The first directory name in CRLissuer serves as the base; without one, the CRL is taken to
  // come from the certificate's own issuer.
  for (int i = 0; i < sk_GENERAL_NAME_num(dp->CRLissuer); i++) {
    const GENERAL_NAME* gen = sk_GENERAL_NAME_value(dp->CRLissuer, i);
    if (gen->type == GEN_DIRNAME) {
      iname = gen->d.directoryName;
      break;
    }
  }
  if (iname == nullptr) iname = X509_get_issuer_name(x);
  return DIST_POINT_set_dpname(dp->distpoint, iname) != 0;
}

void distribution_points(X509* x) {
  x->crldp = kept<CRL_DIST_POINTS>(x, NID_X509v3_CRL_Distribution_Points);
  // Completes the points in place inside the list that x owns, and stops at the first failure,
  // since the certificate is then invalid anyway.
  for (int i = 0; i < sk_DIST_POINT_num(x->crldp); i++) {
    if (!prepare_distribution_point(x, sk_DIST_POINT_value(x->crldp, i))) {
      x->ex_flags |= EXFLAG_INVALID;
      break;
    }
  }
}

void walk_extensions(X509* x) {
  // Goes through the extensions by position, not by NID, so that unknown ones are seen too. One
  // unsupported critical extension settles the flag and ends the walk.
  for (int i = 0; i < X509_get_ext_count(x); i++) {
    X509_EXTENSION* ex = X509_get_ext(x, i);
    if (OBJ_obj2nid(X509_EXTENSION_get_object(ex)) == NID_X509v3_Freshest_CRL) x->ex_flags |= EXFLAG_FRESHEST;
    if (X509_EXTENSION_get_critical(ex) && !X509_supported_extension(ex)) {
      x->ex_flags |= EXFLAG_CRITICAL;
      break;
    }
  }
}

}  // namespace

// Fills the cached fields of x on the first call; later calls return at the flag test. The write
// lock is held throughout, so two threads cannot both decode and overwrite pointers that x owns.
// Nothing is returned, so callers must read problems from ex_flags.
void x509v3_cache_extensions(X509* x) {
  CRYPTO_THREAD_write_lock(x->lock);
  if (x->ex_flags & EXFLAG_SET) {
    CRYPTO_THREAD_unlock(x->lock);
    return;
  }
  // What the decoders raise becomes flags; the queue stays as it was.
  ERR_set_mark();
  if (!X509_digest(x, EVP_sha1(), x->sha1_hash, nullptr)) x->ex_flags |= EXFLAG_NO_FINGERPRINT | EXFLAG_INVALID;
  // Versions are stored counting from 0, so 0 is version 1.
  if (X509_get_version(x) == 0) x->ex_flags |= EXFLAG_V1;
  // The order matters: proxy_info reads the CA flag set here, and self_issued needs the key
  // identifiers loaded just before it.
  basic_constraints(x);
  proxy_info(x);
  key_usage(x);
  extended_key_usage(x);
  netscape_type(x);
  x->skid = kept<ASN1_OCTET_STRING>(x, NID_X509v3_Subject_Key_Identifier);
  x->akid = kept<AUTHORITY_KEYID>(x, NID_X509v3_Authority_Key_Identifier);
  self_issued(x);
  x->altname = kept<GENERAL_NAMES>(x, NID_X509v3_Subject_Alternative_Name);
  x->nc = kept<NAME_CONSTRAINTS_st>(x, NID_X509v3_Name_Constraints);
  distribution_points(x);
  x->rfc3779_addr = kept<stack_st_IPAddressFamily>(x, NID_sbgp_ipAddrBlock);
  x->rfc3779_asid = kept<ASIdentifiers_st>(x, NID_sbgp_autonomousSysNum);
  walk_extensions(x);
  x509_init_sig_info(x);
  ERR_pop_to_mark();
  // Set last and under the lock, so whoever finds it set also finds the other fields filled.
  x->ex_flags |= EXFLAG_SET;
  CRYPTO_THREAD_unlock(x->lock);
}

extern "C" int X509_supported_extension(X509_EXTENSION* ex) {
  const int nid = OBJ_obj2nid(X509_EXTENSION_get_object(ex));
  // An object without a known NID cannot be in the array, so it counts as unsupported.
  if (nid == NID_undef) return 0;
  return std::binary_search(supported_nids.begin(), supported_nids.end(), nid) ? 1 : 0;
}
