// What the server's certificates allow: the key-exchange and
// authentication masks, the ECDSA signing check of the pending suite, and
// the serverinfo of the slot chosen for this handshake.
#include "crypto/err/err_raise.h"
#include "ssl/cert_local.h"
#include "ssl/s3_local.h"
#include "ssl/ssl_ciph_ctx.h"
#include "ssl/ssl_cipher_local.h"
#include "tolvane/x509v3.h"

namespace {

constexpr const char* source_path = "ssl/ssl_masks";

constexpr int tls1_2_version = 0x303;

// Both halves are needed: a slot with a certificate but no private key cannot authenticate the
// server.
bool has_cert(const CERT* c, std::size_t idx) {
  return c->pkeys[idx].x509 != nullptr && c->pkeys[idx].privatekey != nullptr;
}

// A slot the peer's signature algorithms named, on TLS 1.2 only.
bool explicit_tls12_slot(const SSL* s, std::size_t idx) {
  // The version must equal 0x303 exactly, so DTLS 1.2, numbered 0xfefd, does not qualify.
  return has_cert(s->cert, idx) && (s->s3->tmp.valid_flags[idx] & CERT_PKEY_EXPLICIT_SIGN) != 0 &&
         s->version == tls1_2_version;
}

}  // namespace

extern "C" {

// Reads the slots' valid_flags, so those must be up to date first. The masks are built in locals
// and stored at the end; with no certificate holder the function returns early and leaves the
// previous masks in place.
void ssl_set_masks(SSL* s) {
  const CERT* c = s->cert;
  if (c == nullptr) return;
  const std::uint32_t* pvalid = s->s3->tmp.valid_flags;
  // One source of temporary DH parameters is enough: fixed ones, a callback or the automatic
  // choice.
  const bool dh_tmp = c->dh_tmp != nullptr || c->dh_tmp_cb != nullptr || c->dh_tmp_auto != 0;
  const bool rsa_enc = (pvalid[SSL_PKEY_RSA] & CERT_PKEY_VALID) != 0;
  const bool dsa_sign = (pvalid[SSL_PKEY_DSA_SIGN] & CERT_PKEY_VALID) != 0;
  const bool have_ecc_cert = (pvalid[SSL_PKEY_ECC] & CERT_PKEY_VALID) != 0;

  std::uint32_t mask_k = 0;
  std::uint32_t mask_a = 0;
  if (has_cert(c, SSL_PKEY_GOST12_512) || has_cert(c, SSL_PKEY_GOST12_256)) {
    mask_k |= SSL_kGOST;
    mask_a |= SSL_aGOST12;
  }
  if (has_cert(c, SSL_PKEY_GOST01)) {
    mask_k |= SSL_kGOST;
    mask_a |= SSL_aGOST01;
  }
  if (rsa_enc) mask_k |= SSL_kRSA;
  if (dh_tmp) mask_k |= SSL_kDHE;
  // A PSS slot adds RSA authentication but not RSA key exchange, because such a key signs and does
  // not decrypt.
  if (rsa_enc || explicit_tls12_slot(s, SSL_PKEY_RSA_PSS_SIGN)) mask_a |= SSL_aRSA;
  if (dsa_sign) mask_a |= SSL_aDSS;
  mask_a |= SSL_aNULL;

  // An ECDSA certificate must be allowed to sign.
  if (have_ecc_cert && (X509_get_key_usage(c->pkeys[SSL_PKEY_ECC].x509) & KU_DIGITAL_SIGNATURE) != 0 &&
      (pvalid[SSL_PKEY_ECC] & CERT_PKEY_SIGN) != 0) {
    mask_a |= SSL_aECDSA;
  }
  // TLS 1.2 has no separate suites for Ed25519 and Ed448; they authenticate under the ECDSA ones.
  if ((mask_a & SSL_aECDSA) == 0 &&
      (explicit_tls12_slot(s, SSL_PKEY_ED25519) || explicit_tls12_slot(s, SSL_PKEY_ED448))) {
    mask_a |= SSL_aECDSA;
  }

  mask_k |= SSL_kECDHE | SSL_kPSK;
  mask_a |= SSL_aPSK;
  // Runs after the plain exchanges are settled, since the PSK variants depend on their bits. With
  // just a valid RSA slot and no DH source, mask_k ends as kRSA, kECDHE, kPSK, kRSAPSK and
  // kECDHEPSK.
  if ((mask_k & SSL_kRSA) != 0) mask_k |= SSL_kRSAPSK;
  if ((mask_k & SSL_kDHE) != 0) mask_k |= SSL_kDHEPSK;
  if ((mask_k & SSL_kECDHE) != 0) mask_k |= SSL_kECDHEPSK;
  s->s3->tmp.mask_k = mask_k;
  s->s3->tmp.mask_a = mask_a;
}

// The pending suite must already be in new_cipher. Suites without ECDSA authentication pass
// without a look at the certificate's key usage.
int ssl_check_srvr_ecc_cert_and_alg(X509* x, SSL* s) {
  if ((s->s3->tmp.new_cipher->auth_mask & SSL_aECDSA) != 0 && (X509_get_key_usage(x) & KU_DIGITAL_SIGNATURE) == 0) {
    err_raise(ERR_LIB_SSL, SSL_F_SSL_CHECK_SRVR_ECC_CERT_AND_ALG, SSL_R_ECC_CERT_NOT_FOR_SIGNING, source_path);
    return 0;
  }
  return 1;
}

// On success the caller gets a pointer into the slot's own data, not a copy. On failure the length
// is 0 and *serverinfo is left as it was, so test the result first.
int ssl_get_server_cert_serverinfo(SSL* s, const unsigned char** serverinfo, std::size_t* serverinfo_length) {
  const CERT_PKEY* cpk = s->s3->tmp.cert;
  *serverinfo_length = 0;
  if (cpk == nullptr || cpk->serverinfo == nullptr) return 0;
  *serverinfo = cpk->serverinfo;
  *serverinfo_length = cpk->serverinfo_length;
  return 1;
}

}  // extern "C"
