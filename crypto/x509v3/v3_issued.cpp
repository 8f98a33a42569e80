// The CA test and the issued-by tests of chain building: names, key
// identifiers, the issuer's key type against the subject's signature
// algorithm, and the issuer's key usage.
#include "crypto/x509/x509_local.h"
#include "crypto/x509v3/v3_purp_local.h"
#include "tolvane/evp.h"
#include "tolvane/objects.h"
#include "tolvane/x509v3.h"

// Decides whether one certificate could have issued another and whether a certificate may act as a
// CA. Results are verification codes, with 0 for a match, except for X509_check_ca, which passes
// on the CA test's own result. X509_check_issued first runs x509_likely_issued, which compares
// names, key identifiers and algorithms, and then x509_signing_allowed for key usage. That order
// matters: the first step fills the cached extension data and flags that the later checks read.
extern "C" int X509_check_ca(X509* x) {
  x509v3_cache_extensions(x);
  return x509v3_check_ca(x);
}

extern "C" int X509_check_akid(X509* issuer, AUTHORITY_KEYID* akid) {
  if (akid == nullptr) return 0;
  // Each part is compared only when present, so a missing key identifier on either side is no
  // mismatch.
  if (akid->keyid != nullptr && issuer->skid != nullptr && ASN1_OCTET_STRING_cmp(akid->keyid, issuer->skid) != 0)
    return x509_vfy_code::akid_skid_mismatch;
  if (akid->serial != nullptr && ASN1_INTEGER_cmp(X509_get0_serialNumber(issuer), akid->serial) != 0)
    return x509_vfy_code::akid_issuer_serial_mismatch;
  // Only the first directory name among the issuer names is compared.
  for (int i = 0; i < sk_GENERAL_NAME_num(akid->issuer); i++) {
    const GENERAL_NAME* gen = sk_GENERAL_NAME_value(akid->issuer, i);
    if (gen->type != GEN_DIRNAME) continue;
    // The identifier pairs the issuer's serial number with the name of whoever issued the issuer,
    // so this compares with the issuer name of issuer, not its subject.
    if (gen->d.dirn != nullptr && X509_NAME_cmp(gen->d.dirn, X509_get_issuer_name(issuer)) != 0)
      return x509_vfy_code::akid_issuer_serial_mismatch;
    break;
  }
  return 0;
}

int check_sig_alg_match(const EVP_PKEY* issuer_key, const X509* subject) {
  if (issuer_key == nullptr) return x509_vfy_code::no_issuer_public_key;
  int key_nid = NID_undef;
  // A key type that is itself listed as a signature algorithm takes its key NID from that table;
  // otherwise the base id is used as it stands.
  if (!OBJ_find_sigid_algs(EVP_PKEY_base_id(issuer_key), nullptr, &key_nid)) key_nid = EVP_PKEY_base_id(issuer_key);
  int sig_key_nid = NID_undef;
  if (!OBJ_find_sigid_algs(OBJ_obj2nid(X509_get0_tbs_sigalg(subject)->algorithm), nullptr, &sig_key_nid))
    return x509_vfy_code::unsupported_signature_algorithm;
  // A subject signed with sha256WithRSAEncryption maps to an RSA key, so an RSA issuer key passes
  // and an EC one is a mismatch.
  if (EVP_PKEY_type(sig_key_nid) != key_nid) return x509_vfy_code::signature_algorithm_mismatch;
  return 0;
}

int x509_likely_issued(X509* issuer, X509* subject) {
  // The name comparison needs no cached extensions, so unrelated pairs are turned away before any
  // are parsed.
  if (X509_NAME_cmp(X509_get_subject_name(issuer), X509_get_issuer_name(subject)) != 0)
    return x509_vfy_code::subject_issuer_mismatch;
  x509v3_cache_extensions(issuer);
  if (issuer->ex_flags & EXFLAG_INVALID) return x509_vfy_code::unspecified;
  x509v3_cache_extensions(subject);
  if (subject->ex_flags & EXFLAG_INVALID) return x509_vfy_code::unspecified;
  if (subject->akid != nullptr) {
    const int ret = X509_check_akid(issuer, subject->akid);
    if (ret != 0) return ret;
  }
  return check_sig_alg_match(X509_get0_pubkey(issuer), subject);
}

int x509_signing_allowed(const X509* issuer, const X509* subject) {
  // A proxy certificate is signed by an end-entity certificate rather than a CA, so the usage
  // needed is digital signature instead of certificate signing.
  if (subject->ex_flags & EXFLAG_PROXY) {
    if (ku_reject(issuer, KU_DIGITAL_SIGNATURE)) return x509_vfy_code::keyusage_no_digital_signature;
  } else if (ku_reject(issuer, KU_KEY_CERT_SIGN)) {
    return x509_vfy_code::keyusage_no_certsign;
  }
  return 0;
}

extern "C" int X509_check_issued(X509* issuer, X509* subject) {
  const int ret = x509_likely_issued(issuer, subject);
  if (ret != 0) return ret;
  return x509_signing_allowed(issuer, subject);
}
