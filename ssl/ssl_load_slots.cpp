// The slot rules of installation: the key type chooses the slot, a slot's
// certificate and key must belong together, and the slot installed into
// becomes current.
#include "crypto/err/err_raise.h"
#include "ssl/ssl_load_local.h"
#include "ssl/t1_lib_local.h"
#include "tolvane/ec.h"
#include "tolvane/err.h"

namespace {

// Decides what a certificate slot may hold and swaps its contents. The key type gives the slot
// index, and every successful installation points c->key at that slot. Single installations
// resolve a mismatch in favour of the newcomer's rule: a certificate evicts the old key, while a
// key evicts the old certificate and is itself refused. The combined form checks everything first
// and then replaces certificate, key and chain together.
constexpr const char* source_path = "ssl/ssl_load_slots";

void raise(int func, int reason) { err_raise(ERR_LIB_SSL, func, reason, source_path); }

// The first security verdict other than 1 on the leaf, then on the chain.
int security_of(SSL* s, SSL_CTX* ctx, X509* x509, STACK_OF(X509) * chain) {
  int r = ssl_security_cert(s, ctx, x509, 0, 1);
  // The loop stops at the first verdict other than 1, which the caller raises as the reason.
  for (int i = 0; r == 1 && i < sk_X509_num(chain); ++i) {
    r = ssl_security_cert(s, ctx, sk_X509_value(chain, i), 0, 0);
  }
  return r;
}

// Makes the two keys agree on domain parameters, then compares them.
int matching_keys(EVP_PKEY* pubkey, EVP_PKEY* privatekey) {
  // Some key types, such as EC and DSA, can lack domain parameters; the side that has them
  // supplies the other, and neither having them is an error.
  if (EVP_PKEY_missing_parameters(privatekey)) {
    if (EVP_PKEY_missing_parameters(pubkey)) {
      raise(SSL_F_SSL_SET_CERT_AND_KEY, SSL_R_MISSING_PARAMETERS);
      return 0;
    }
    EVP_PKEY_copy_parameters(privatekey, pubkey);
  } else if (EVP_PKEY_missing_parameters(pubkey)) {
    EVP_PKEY_copy_parameters(pubkey, privatekey);
  }
  // Only 1 means equal; 0 is a mismatch and negative values mean the keys could not be compared.
  if (EVP_PKEY_cmp(pubkey, privatekey) != 1) {
    raise(SSL_F_SSL_SET_CERT_AND_KEY, SSL_R_PRIVATE_KEY_MISMATCH);
    return 0;
  }
  return 1;
}

int set_cert_and_key(SSL* s, SSL_CTX* ctx, X509* x509, EVP_PKEY* pubkey, EVP_PKEY* privatekey,
                     STACK_OF(X509) * chain, int override) {
  // Without a private key, the certificate's public key object takes its place, and there is
  // nothing to compare.
  if (privatekey == nullptr) {
    privatekey = pubkey;
  } else if (!matching_keys(pubkey, privatekey)) {
    return 0;
  }
  std::size_t i = 0;
  if (ssl_cert_lookup_by_pkey(pubkey, &i) == nullptr) {
    raise(SSL_F_SSL_SET_CERT_AND_KEY, SSL_R_UNKNOWN_CERTIFICATE_TYPE);
    return 0;
  }
  CERT* c = s != nullptr ? s->cert : ctx->cert;
  CERT_PKEY* cpk = &c->pkeys[i];
  // Without override, any one of the three being present blocks the installation, before anything
  // has changed.
  if (!override && (cpk->x509 != nullptr || cpk->privatekey != nullptr || cpk->chain != nullptr)) {
    raise(SSL_F_SSL_SET_CERT_AND_KEY, SSL_R_NOT_REPLACING_CERTIFICATE);
    return 0;
  }
  STACK_OF(X509)* dup_chain = nullptr;
  // This is the last step that can fail, so the slot is never left half replaced.
  if (chain != nullptr && (dup_chain = X509_chain_up_ref(chain)) == nullptr) {
    raise(SSL_F_SSL_SET_CERT_AND_KEY, ERR_R_MALLOC_FAILURE);
    return 0;
  }
  sk_X509_pop_free(cpk->chain, X509_free);
  cpk->chain = dup_chain;
  // The new reference is taken before the old one is dropped, so reinstalling the same object
  // cannot destroy it in between.
  X509_up_ref(x509);
  X509_free(cpk->x509);
  cpk->x509 = x509;
  EVP_PKEY_up_ref(privatekey);
  EVP_PKEY_free(cpk->privatekey);
  cpk->privatekey = privatekey;
  c->key = cpk;
  return 1;
}

}  // namespace

extern "C" {

int ssl_set_cert(CERT* c, X509* x) {
  // Borrowed from the certificate, so it is not freed here.
  EVP_PKEY* pkey = X509_get0_pubkey(x);
  if (pkey == nullptr) {
    raise(SSL_F_SSL_SET_CERT, SSL_R_X509_LIB);
    return 0;
  }
  std::size_t i = 0;
  if (ssl_cert_lookup_by_pkey(pkey, &i) == nullptr) {
    raise(SSL_F_SSL_SET_CERT, SSL_R_UNKNOWN_CERTIFICATE_TYPE);
    return 0;
  }
  // The index test comes first, so the EC key is fetched only for the ECC slot.
  if (i == SSL_PKEY_ECC && !EC_KEY_can_sign(EVP_PKEY_get0_EC_KEY(pkey))) {
    raise(SSL_F_SSL_SET_CERT, SSL_R_ECC_CERT_NOT_FOR_SIGNING);
    return 0;
  }
  CERT_PKEY* cpk = &c->pkeys[i];
  if (cpk->privatekey != nullptr) {
    // Copying may fail for keys without parameters; that is harmless, so its errors are cleared
    // and the check below decides.
    EVP_PKEY_copy_parameters(pkey, cpk->privatekey);
    ERR_clear_error();
    // The certificate wins: a key that does not belong to it goes.
    if (!X509_check_private_key(x, cpk->privatekey)) {
      EVP_PKEY_free(cpk->privatekey);
      cpk->privatekey = nullptr;
      ERR_clear_error();
    }
  }
  // Only the certificate changes; the slot's chain stays as it was.
  X509_up_ref(x);
  X509_free(cpk->x509);
  cpk->x509 = x;
  c->key = cpk;
  return 1;
}

int ssl_set_pkey(CERT* c, EVP_PKEY* pkey) {
  std::size_t i = 0;
  if (ssl_cert_lookup_by_pkey(pkey, &i) == nullptr) {
    raise(SSL_F_SSL_SET_PKEY, SSL_R_UNKNOWN_CERTIFICATE_TYPE);
    return 0;
  }
  CERT_PKEY* cpk = &c->pkeys[i];
  // With no certificate in the slot there is nothing to match, and the key is accepted as it is.
  if (cpk->x509 != nullptr) {
    EVP_PKEY* pktmp = X509_get0_pubkey(cpk->x509);
    if (pktmp == nullptr) {
      raise(SSL_F_SSL_SET_PKEY, ERR_R_MALLOC_FAILURE);
      return 0;
    }
    EVP_PKEY_copy_parameters(pktmp, pkey);
    ERR_clear_error();
    // A key that does not belong to the slot's certificate drops it and
    // is refused; the comparison's error stays on the queue.
    if (!X509_check_private_key(cpk->x509, pkey)) {
      // The slot's previous private key and c->key stay unchanged on this path.
      X509_free(cpk->x509);
      cpk->x509 = nullptr;
      return 0;
    }
  }
  EVP_PKEY_up_ref(pkey);
  EVP_PKEY_free(cpk->privatekey);
  cpk->privatekey = pkey;
  c->key = cpk;
  return 1;
}

int ssl_set_cert_and_key(SSL* s, SSL_CTX* ctx, X509* x509, EVP_PKEY* privatekey,
                         STACK_OF(X509) * chain, int override) {
  // Runs before any key is extracted or slot touched, so one weak chain certificate refuses the
  // whole set.
  const int security = security_of(s, ctx, x509, chain);
  if (security != 1) {
    raise(SSL_F_SSL_SET_CERT_AND_KEY, security);
    return 0;
  }
  // This call returns an owned reference, released below on both outcomes.
  EVP_PKEY* pubkey = X509_get_pubkey(x509);
  if (pubkey == nullptr) return 0;
  const int ret = set_cert_and_key(s, ctx, x509, pubkey, privatekey, chain, override);
  EVP_PKEY_free(pubkey);
  return ret;
}

}  // extern "C"
