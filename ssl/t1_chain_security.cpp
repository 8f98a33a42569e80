// Security-level checks of certificates: the key of an end-entity or CA
// certificate and the digest a certificate is signed with.
#include "ssl/cert_local.h"
#include "ssl/t1_lib_local.h"
#include "tolvane/x509v3.h"

namespace {

// Through the connection's callback when there is a connection, else the
// context's.
int ask(SSL* s, SSL_CTX* ctx, int op, int bits, int nid, X509* x) {
  return s != nullptr ? ssl_security(s, op, bits, nid, x) : ssl_ctx_security(ctx, op, bits, nid, x);
}

int key_allowed(SSL* s, SSL_CTX* ctx, X509* x, int op) {
  const EVP_PKEY* pkey = X509_get0_pubkey(x);
  const int bits = pkey != nullptr ? EVP_PKEY_security_bits(pkey) : -1;
  return ask(s, ctx, op, bits, 0, x);
}

int signature_allowed(SSL* s, SSL_CTX* ctx, X509* x, int op) {
  // Nobody relies on the signature of a self-signed certificate.
  if ((X509_get_extension_flags(x) & EXFLAG_SS) != 0) return 1;
  int md_nid = NID_undef;
  int pk_nid = NID_undef;
  int bits = -1;
  if (!X509_get_signature_info(x, &md_nid, &pk_nid, &bits, nullptr)) bits = -1;
  if (md_nid == NID_undef) md_nid = pk_nid;
  return ask(s, ctx, op, bits, md_nid, x);
}

}  // namespace

extern "C" {

int ssl_security_cert(SSL* s, SSL_CTX* ctx, X509* x, int vfy, int is_ee) {
  const int peer = vfy ? SSL_SECOP_PEER : 0;
  if (is_ee) {
    if (!key_allowed(s, ctx, x, SSL_SECOP_EE_KEY | peer)) return SSL_R_EE_KEY_TOO_SMALL;
  } else if (!key_allowed(s, ctx, x, SSL_SECOP_CA_KEY | peer)) {
    return SSL_R_CA_KEY_TOO_SMALL;
  }
  if (!signature_allowed(s, ctx, x, SSL_SECOP_CA_MD | peer)) return SSL_R_CA_MD_TOO_WEAK;
  return 1;
}

int ssl_security_cert_chain(SSL* s, STACK_OF(X509) * sk, X509* x, int vfy) {
  int start = 0;
  if (x == nullptr) {
    x = sk_X509_value(sk, 0);
    start = 1;
  }
  int rv = ssl_security_cert(s, nullptr, x, vfy, 1);
  if (rv != 1) return rv;
  for (int i = start; i < sk_X509_num(sk); ++i) {
    rv = ssl_security_cert(s, nullptr, sk_X509_value(sk, i), vfy, 0);
    if (rv != 1) return rv;
  }
  return 1;
}

}  // extern "C"
