// The certificate list of a Certificate message: the end-entity
// certificate and its chain, built from a store when the application gave
// none, each under TLS 1.3 with its extension block.
#include "ssl/statem/statem_lib_cert.h"

#include "crypto/err/err_raise.h"
#include "ssl/cert_local.h"
#include "ssl/ssl_fatal.h"
#include "ssl/statem/extensions_local.h"
#include "ssl/t1_lib_local.h"
#include "tolvane/err.h"
#include "tolvane/x509_vfy.h"

namespace {

// Certificates are written into a packet the caller supplies. ssl3_output_cert_chain opens the
// outer 24-bit length and ssl_add_cert_chain picks the source of the chain, either supplied
// certificates or one built from a store. Both routes pass the security check before
// ssl_add_cert_to_wpacket writes the first certificate.
constexpr const char* source_path = "ssl/statem/statem_lib_cert";

constexpr int alert_internal_error = 80;

// The default argument is evaluated at the call, so the error records the caller's line.
void fatal(SSL* s, int func, int reason, int line = __builtin_LINE()) {
  ssl_fatal(s, alert_internal_error, func, reason, source_path, line);
}

// A chain built from the store; verification failures do not matter, the
// chain goes out as far as it could be built.
int add_built_chain(SSL* s, WPACKET* pkt, X509_STORE* chain_store, X509* x) {
  X509_STORE_CTX* xs_ctx = X509_STORE_CTX_new();
  if (xs_ctx == nullptr) {
    fatal(s, SSL_F_SSL_ADD_CERT_CHAIN, ERR_R_MALLOC_FAILURE);
    return 0;
  }
  if (!X509_STORE_CTX_init(xs_ctx, chain_store, x, nullptr)) {
    X509_STORE_CTX_free(xs_ctx);
    fatal(s, SSL_F_SSL_ADD_CERT_CHAIN, ERR_R_X509_LIB);
    return 0;
  }
  (void)X509_verify_cert(xs_ctx);
  // A failed build may leave errors queued although the handshake goes on; left there, they could
  // be blamed on a later operation.
  ERR_clear_error();

  // The context still owns this stack, so it must outlive the loop below.
  STACK_OF(X509)* chain = X509_STORE_CTX_get0_chain(xs_ctx);
  const bool built = sk_X509_num(chain) > 0;
  // A built chain already starts with x, so x is passed separately only when there is no chain.
  const int rv = built ? ssl_security_cert_chain(s, chain, nullptr, 0)
                       : ssl_security_cert_chain(s, nullptr, x, 0);
  if (rv != 1) {
    X509_STORE_CTX_free(xs_ctx);
    // Any result but 1 doubles as the reason code of the error.
    fatal(s, SSL_F_SSL_ADD_CERT_CHAIN, rv);
    return 0;
  }
  int ok = 1;
  if (!built) {
    ok = ssl_add_cert_to_wpacket(s, pkt, x, 0);
  } else {
    for (int i = 0; ok && i < sk_X509_num(chain); ++i) {
      ok = ssl_add_cert_to_wpacket(s, pkt, sk_X509_value(chain, i), i);
    }
  }
  X509_STORE_CTX_free(xs_ctx);
  return ok;
}

}  // namespace

extern "C" {

int ssl_add_cert_to_wpacket(SSL* s, WPACKET* pkt, X509* x, int chain) {
  const int len = i2d_X509(x, nullptr);
  if (len < 0) {
    fatal(s, SSL_F_SSL_ADD_CERT_TO_WPACKET, ERR_R_BUF_LIB);
    return 0;
  }
  unsigned char* outbytes = nullptr;
  // The first i2d_X509 call only measured; this one writes into the reserved bytes and must
  // produce the same length.
  if (!WPACKET_sub_allocate_bytes_u24(pkt, static_cast<std::size_t>(len), &outbytes) ||
      i2d_X509(x, &outbytes) != len) {
    fatal(s, SSL_F_SSL_ADD_CERT_TO_WPACKET, ERR_R_INTERNAL_ERROR);
    return 0;
  }
  if (SSL_IS_TLS13(s) && !tls_construct_extensions(s, pkt, SSL_EXT_TLS1_3_CERTIFICATE, x,
                                                   static_cast<std::size_t>(chain))) {
    return 0;
  }
  return 1;
}

int ssl_add_cert_chain(SSL* s, WPACKET* pkt, CERT_PKEY* cpk) {
  if (cpk == nullptr || cpk->x509 == nullptr) return 1;
  X509* x = cpk->x509;
  // Even an empty chain counts as given here: it hides the context's extra certificates and
  // prevents building from a store.
  STACK_OF(X509)* extra_certs = cpk->chain != nullptr ? cpk->chain : s->ctx->extra_certs;

  X509_STORE* chain_store = nullptr;
  if ((s->mode & SSL_MODE_NO_AUTO_CHAIN) == 0 && extra_certs == nullptr) {
    chain_store = s->cert->chain_store != nullptr ? s->cert->chain_store : s->ctx->cert_store;
  }
  if (chain_store != nullptr) return add_built_chain(s, pkt, chain_store, x);

  const int rv = ssl_security_cert_chain(s, extra_certs, x, 0);
  if (rv != 1) {
    fatal(s, SSL_F_SSL_ADD_CERT_CHAIN, rv);
    return 0;
  }
  if (!ssl_add_cert_to_wpacket(s, pkt, x, 0)) return 0;
  for (int i = 0; i < sk_X509_num(extra_certs); ++i) {
    // Index 0 was x, so two extra certificates go out as 1 and 2.
    if (!ssl_add_cert_to_wpacket(s, pkt, sk_X509_value(extra_certs, i), i + 1)) return 0;
  }
  return 1;
}

// Without a certificate the list is empty but still valid: three zero length bytes. Under TLS 1.2,
// certificates of 900 and 1100 bytes give an outer length of 3 + 900 + 3 + 1100 = 2006.
int ssl3_output_cert_chain(SSL* s, WPACKET* pkt, CERT_PKEY* cpk) {
  if (!WPACKET_start_sub_packet_u24(pkt)) {
    fatal(s, SSL_F_SSL3_OUTPUT_CERT_CHAIN, ERR_R_INTERNAL_ERROR);
    return 0;
  }
  if (!ssl_add_cert_chain(s, pkt, cpk)) return 0;
  if (!WPACKET_close(pkt)) {
    fatal(s, SSL_F_SSL3_OUTPUT_CERT_CHAIN, ERR_R_INTERNAL_ERROR);
    return 0;
  }
  return 1;
}

}  // extern "C"
