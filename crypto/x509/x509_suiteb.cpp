// The Suite B profile of a chain: P-256 and P-384 keys only, each signed
// with the ECDSA digest of its level.
#include "crypto/x509/x509_local.h"
#include "tolvane/ec.h"
#include "tolvane/objects.h"

namespace {

// Verification flags of the profile.
constexpr unsigned long los_128_only = 0x10000;
constexpr unsigned long los_192 = 0x20000;
constexpr unsigned long any_los = 0x30000;

// Verification codes.
constexpr int ok = 0;
constexpr int invalid_version = 56;
constexpr int invalid_algorithm = 57;
constexpr int invalid_curve = 58;
constexpr int invalid_signature_algorithm = 59;
constexpr int los_not_allowed = 60;
constexpr int cannot_sign_p384_with_p256 = 61;

// A version 3 certificate has the version field 2.
constexpr long version_3 = 2;

int check_suite_b(EVP_PKEY* pkey, int sign_nid, unsigned long* pflags) {
  if (pkey == nullptr || EVP_PKEY_id(pkey) != NID_id_ecPublicKey) return invalid_algorithm;
  const EC_GROUP* grp = EC_KEY_get0_group(EVP_PKEY_get0_EC_KEY(pkey));
  if (grp == nullptr) return invalid_algorithm;
  switch (EC_GROUP_get_curve_name(grp)) {
    case NID_secp384r1:
      if (sign_nid != -1 && sign_nid != NID_ecdsa_with_SHA384) return invalid_signature_algorithm;
      if (!(*pflags & los_192)) return los_not_allowed;
      // Above a P-384 key no P-256 key may sign.
      *pflags &= ~los_128_only;
      return ok;
    case NID_prime256v1:
      if (sign_nid != -1 && sign_nid != NID_ecdsa_with_SHA256) return invalid_signature_algorithm;
      return (*pflags & los_128_only) ? ok : los_not_allowed;
    default:
      return invalid_curve;
  }
}

}  // namespace

extern "C" int X509_chain_check_suiteb(int* perror_depth, X509* x, STACK_OF(X509)* chain, unsigned long flags) {
  if (!(flags & any_los)) return ok;
  unsigned long tflags = flags;
  int i = 0;
  if (x == nullptr) {
    x = sk_X509_value(chain, 0);
    i = 1;
  }
  EVP_PKEY* pk = X509_get0_pubkey(x);
  if (chain == nullptr) return check_suite_b(pk, -1, &tflags);
  int rv;
  if (X509_get_version(x) != version_3) {
    rv = invalid_version;
    i = 0;
  } else if ((rv = check_suite_b(pk, -1, &tflags)) != ok) {
    i = 0;
  } else {
    for (; i < sk_X509_num(chain); ++i) {
      const int sign_nid = X509_get_signature_nid(x);
      x = sk_X509_value(chain, i);
      if (X509_get_version(x) != version_3) {
        rv = invalid_version;
        break;
      }
      pk = X509_get0_pubkey(x);
      if ((rv = check_suite_b(pk, sign_nid, &tflags)) != ok) break;
    }
    // The root signs itself.
    if (rv == ok) rv = check_suite_b(pk, X509_get_signature_nid(x), &tflags);
    if (rv == ok) return ok;
  }
  // The signature's fault lies with the certificate that made it.
  if ((rv == invalid_signature_algorithm || rv == los_not_allowed) && i > 0) --i;
  if (rv == los_not_allowed && flags != tflags) rv = cannot_sign_p384_with_p256;
  if (perror_depth != nullptr) *perror_depth = i;
  return rv;
}

extern "C" int X509_CRL_check_suiteb(X509_CRL* crl, EVP_PKEY* pk, unsigned long flags) {
  if (!(flags & any_los)) return ok;
  return check_suite_b(pk, X509_CRL_get_signature_nid(crl), &flags);
}
