// The peer's certificate and chain of a connection's session, and the
// check that the current certificate and private key belong together.
#include "crypto/err/err_raise.h"
#include "ssl/cert_local.h"
#include "ssl/session_local.h"
#include "tolvane/x509.h"

namespace {

constexpr const char* source_path = "ssl/ssl_peer";

// func is the error code of the public caller, so the queued error names that function and not
// this helper. The certificate is tested before the key, so an empty slot reports the missing
// certificate. Needs cert->key, the current slot, to be set.
int check_pair(const CERT* cert, int func) {
  if (cert == nullptr || cert->key->x509 == nullptr) {
    err_raise(ERR_LIB_SSL, func, SSL_R_NO_CERTIFICATE_ASSIGNED, source_path);
    return 0;
  }
  if (cert->key->privatekey == nullptr) {
    err_raise(ERR_LIB_SSL, func, SSL_R_NO_PRIVATE_KEY_ASSIGNED, source_path);
    return 0;
  }
  return X509_check_private_key(cert->key->x509, cert->key->privatekey);
}

}  // namespace

extern "C" {

// Takes a reference for the caller, who must release it with X509_free. Null means there is no
// connection, session or peer certificate.
X509* SSL_get_peer_certificate(const SSL* s) {
  if (s == nullptr || s->session == nullptr || s->session->peer == nullptr) return nullptr;
  X509_up_ref(s->session->peer);
  return s->session->peer;
}

// Unlike the certificate above, the chain is lent without a new reference. It belongs to the
// session, so the caller must not free it or use it after the session is gone.
STACK_OF(X509) * SSL_get_peer_cert_chain(const SSL* s) {
  if (s == nullptr || s->session == nullptr) return nullptr;
  return s->session->peer_chain;
}

int SSL_CTX_check_private_key(const SSL_CTX* ctx) {
  // A null context is treated as a missing holder and so reports that no certificate is assigned.
  // SSL_check_private_key reports a null connection as a null parameter instead.
  return check_pair(ctx != nullptr ? ctx->cert : nullptr, SSL_F_SSL_CTX_CHECK_PRIVATE_KEY);
}

int SSL_check_private_key(const SSL* s) {
  if (s == nullptr) {
    err_raise(ERR_LIB_SSL, SSL_F_SSL_CHECK_PRIVATE_KEY, ERR_R_PASSED_NULL_PARAMETER,
              source_path);
    return 0;
  }
  return check_pair(s->cert, SSL_F_SSL_CHECK_PRIVATE_KEY);
}

}  // extern "C"
