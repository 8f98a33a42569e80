// The TLS services of the method records and the handshake: protocol state
// set-up of the TLS records, session tickets offered by a client, the chain
// check against the negotiated parameters, the security checks of
// certificates, automatic DH parameters, the usable cipher suites and the
// client's masks.
#pragma once

#include <cstddef>

#include "ssl/ssl_local.h"
#include "tolvane/dh.h"
#include "tolvane/ssl.h"
#include "tolvane/x509.h"

// The ticket results (SSL_TICKET_*) and the chain-check flags (CERT_PKEY_*)
// are public: tolvane/ssl.h.

// The flags a chain offered by the application must have.
inline constexpr int CERT_PKEY_VALID_FLAGS = CERT_PKEY_EE_SIGNATURE | CERT_PKEY_EE_PARAM;
inline constexpr int CERT_PKEY_STRICT_FLAGS = CERT_PKEY_VALID_FLAGS | CERT_PKEY_CA_SIGNATURE |
                                              CERT_PKEY_CA_PARAM | CERT_PKEY_ISSUER_NAME |
                                              CERT_PKEY_CERT_TYPE;

// Index of the session_ticket extension among the collected extensions of a
// ClientHello.
inline constexpr std::size_t TLSEXT_IDX_session_ticket = 6;

extern "C" {

// Protocol state of the TLS method records.
int tls1_new(SSL* s);
int tls1_clear(SSL* s);
void tls1_free(SSL* s);
long tls1_default_timeout(void);

// Session tickets. Both return an SSL_TICKET_* result and hand out the
// session (or null) through psess.
int tls_use_ticket(SSL* s);
SSL_TICKET_STATUS tls_get_ticket_from_client(SSL* s, CLIENTHELLO_MSG* hello,
                                             SSL_SESSION** psess);
SSL_TICKET_STATUS tls_decrypt_ticket(SSL* s, const unsigned char* etick, std::size_t eticklen,
                                     const unsigned char* sess_id, std::size_t sesslen,
                                     SSL_SESSION** psess);

// Chain checks: idx -1 checks the given chain, -2 the current key slot,
// 0-8 that slot; the result is a set of CERT_PKEY_* flags.
int tls1_check_chain(SSL* s, X509* x, EVP_PKEY* pk, STACK_OF(X509) * chain, int idx);
void tls1_set_cert_validity(SSL* s);

// Security checks of certificates: 1, or the reason to raise
// (SSL_R_EE_KEY_TOO_SMALL, SSL_R_CA_KEY_TOO_SMALL, SSL_R_CA_MD_TOO_WEAK).
int ssl_security_cert(SSL* s, SSL_CTX* ctx, X509* x, int vfy, int is_ee);
int ssl_security_cert_chain(SSL* s, STACK_OF(X509) * sk, X509* x, int vfy);

// The DH parameters chosen for a server without its own (new object), or
// null.
DH* ssl_get_auto_dh(SSL* s);

// 1 when the suite may not be used on this connection.
int ssl_cipher_disabled(const SSL* s, const SSL_CIPHER* c, int op, int ecdhe);
// The masks and version bounds of a client before it builds its suite list.
int ssl_set_client_disabled(SSL* s);

}  // extern "C"
