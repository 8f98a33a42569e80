// What a certificate's key is and may do, and what signed it.
#include "crypto/x509/x509_local.h"
#include "tolvane/objects.h"

namespace {

// Describes a certificate as a bit mask: the kind of its key, what the key can do, and the kind of
// key that signed it. The first two come from key_bits, the last from the signature algorithm, so
// an RSA certificate signed by an EC issuer carries both EVP_PK_RSA and EVP_PKS_EC.
int key_bits(int nid) {
  switch (nid) {
    case NID_rsaEncryption:
      return EVP_PK_RSA | EVP_PKT_SIGN | EVP_PKT_ENC;
    case NID_rsassaPss:
      return EVP_PK_RSA | EVP_PKT_SIGN;
    case NID_dsaEncryption:
      return EVP_PK_DSA | EVP_PKT_SIGN;
    case NID_id_ecPublicKey:
      return EVP_PK_EC | EVP_PKT_SIGN | EVP_PKT_EXCH;
    case NID_ED25519:
    case NID_ED448:
      // These keys get no key-kind bit, only the ability to sign.
      return EVP_PKT_SIGN;
    case NID_dhKeyAgreement:
      return EVP_PK_DH | EVP_PKT_EXCH;
    case NID_GOST_R_34_10_2001:
    case NID_GOST_R_34_10_2012_with_256_bit_modulus:
    case NID_GOST_R_34_10_2012_with_512_bit_modulus:
      return EVP_PKT_EXCH | EVP_PKT_SIGN;
    default:
      return 0;
  }
}

}  // namespace

extern "C" int X509_certificate_type(const X509* x, const EVP_PKEY* pkey) {
  if (x == nullptr) return 0;
  // A key passed in is described in place of the certificate's own; the signature bits still come
  // from x.
  const EVP_PKEY* pk = pkey != nullptr ? pkey : X509_get0_pubkey(x);
  if (pk == nullptr) return 0;
  int ret = key_bits(EVP_PKEY_id(pk));
  int md_nid;
  int sign_nid;
  if (OBJ_find_sigid_algs(X509_get_signature_nid(x), &md_nid, &sign_nid)) {
    switch (sign_nid) {
      case NID_rsaEncryption:
      case NID_rsa:
        ret |= EVP_PKS_RSA;
        break;
      case NID_dsaEncryption:
      case NID_dsaEncryption_old:
        ret |= EVP_PKS_DSA;
        break;
      case NID_id_ecPublicKey:
        ret |= EVP_PKS_EC;
        break;
      default:
        break;
    }
  }
  return ret;
}
