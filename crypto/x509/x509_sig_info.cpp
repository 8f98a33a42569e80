// The signature facts of a certificate: what its signature algorithm says,
// through the key families' hooks where the parameters name the digest.
#include "crypto/asn1/ameth_local.h"
#include "crypto/x509/x509_local.h"
#include "frame/callback.h"
#include "tolvane/objects.h"

// Derives the digest, key type, strength and flags of a certificate's signature and hands them
// out. x509_init_sig_info fills siginf from the signature algorithm, or lets the key family's hook
// do it; X509_SIG_INFO_get then copies out the wanted fields and reports whether they are valid.
extern "C" int X509_SIG_INFO_get(const X509_SIG_INFO* siginf, int* mdnid, int* pknid, int* secbits,
                                 uint32_t* flags) {
  if (mdnid != nullptr) *mdnid = siginf->mdnid;
  if (pknid != nullptr) *pknid = siginf->pknid;
  if (secbits != nullptr) *secbits = siginf->secbits;
  if (flags != nullptr) *flags = siginf->flags;
  return (siginf->flags & X509_SIG_INFO_VALID) != 0;
}

extern "C" void X509_SIG_INFO_set(X509_SIG_INFO* siginf, int mdnid, int pknid, int secbits, uint32_t flags) {
  siginf->mdnid = mdnid;
  siginf->pknid = pknid;
  siginf->secbits = secbits;
  siginf->flags = flags;
}

void x509_init_sig_info(X509* x) {
  X509_SIG_INFO* siginf = &x->siginf;
  siginf->mdnid = 0;
  siginf->pknid = 0;
  // Stays -1 where no strength gets worked out, so that it can't be read as a strength of zero.
  siginf->secbits = -1;
  siginf->flags = 0;
  int mdnid;
  int pknid;
  if (!OBJ_find_sigid_algs(OBJ_obj2nid(x->sig_alg.algorithm), &mdnid, &pknid) || pknid == NID_undef) return;
  siginf->pknid = pknid;
  if (mdnid == NID_undef) {
    // The parameters name the digest (RSA-PSS): the key type says.
    const EVP_PKEY_ASN1_METHOD* ameth = EVP_PKEY_asn1_find(nullptr, pknid);
    if (ameth == nullptr || ameth->siginf_set == nullptr) return;
    if (frame::invoke_callback(ameth->siginf_set, siginf, &x->sig_alg, &x->signature))
      siginf->flags |= X509_SIG_INFO_VALID;
    return;
  }
  // Set before the digest is looked up: with a digest that isn't available the facts are still
  // valid, but secbits stays -1.
  siginf->flags |= X509_SIG_INFO_VALID;
  siginf->mdnid = mdnid;
  const EVP_MD* md = EVP_get_digestbyname(OBJ_nid2sn(mdnid));
  if (md == nullptr) return;
  // Half the digest's bits, the cost of finding a collision: SHA-256 has 32 bytes, which gives
  // 128.
  siginf->secbits = EVP_MD_size(md) * 4;
  switch (mdnid) {
    case NID_sha1:
    case NID_sha256:
    case NID_sha384:
    case NID_sha512:
      siginf->flags |= X509_SIG_INFO_TLS;
      break;
    default:
      break;
  }
}
