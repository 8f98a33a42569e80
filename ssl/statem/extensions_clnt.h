// The client's side of every built-in extension: what it writes into
// ClientHello and how it reads the server's copy. Parse handlers answer 1,
// or 0 after the fatal path.
#pragma once

#include <cstddef>

#include "ssl/statem/extensions_local.h"

extern "C" {
// The constructors share one parameter list so that they can be called alike. Not sent is a normal
// outcome and has to be told apart from failure, which ends the handshake. This one writes only in
// a renegotiation.
EXT_RETURN tls_construct_ctos_renegotiate(SSL* s, WPACKET* pkt, unsigned int context, X509* x,
                                          std::size_t chainidx);
// Needs s->ext.hostname as a terminated string; without it nothing is written.
EXT_RETURN tls_construct_ctos_server_name(SSL* s, WPACKET* pkt, unsigned int context, X509* x,
                                          std::size_t chainidx);
// Sends the mode set on the connection, which the server's answer must repeat exactly.
EXT_RETURN tls_construct_ctos_maxfragmentlen(SSL* s, WPACKET* pkt, unsigned int context, X509* x,
                                             std::size_t chainidx);
// Needs a non-empty login: a null one leaves the extension out, an empty one is a failure.
EXT_RETURN tls_construct_ctos_srp(SSL* s, WPACKET* pkt, unsigned int context, X509* x,
                                  std::size_t chainidx);
// Depends on the usable suites, so those must be settled before this and the groups are written.
EXT_RETURN tls_construct_ctos_ec_pt_formats(SSL* s, WPACKET* pkt, unsigned int context, X509* x,
                                            std::size_t chainidx);
// Keeps the order of the connection's group list, less the groups that the security policy bars.
EXT_RETURN tls_construct_ctos_supported_groups(SSL* s, WPACKET* pkt, unsigned int context, X509* x,
                                               std::size_t chainidx);
EXT_RETURN tls_construct_ctos_session_ticket(SSL* s, WPACKET* pkt, unsigned int context, X509* x,
                                             std::size_t chainidx);
EXT_RETURN tls_construct_ctos_status_request(SSL* s, WPACKET* pkt, unsigned int context, X509* x,
                                             std::size_t chainidx);
EXT_RETURN tls_construct_ctos_npn(SSL* s, WPACKET* pkt, unsigned int context, X509* x,
                                  std::size_t chainidx);
EXT_RETURN tls_construct_ctos_alpn(SSL* s, WPACKET* pkt, unsigned int context, X509* x,
                                   std::size_t chainidx);
EXT_RETURN tls_construct_ctos_use_srtp(SSL* s, WPACKET* pkt, unsigned int context, X509* x,
                                       std::size_t chainidx);
// Left out only when SSL_OP_NO_ENCRYPT_THEN_MAC is set. Sending it does not switch anything on;
// that waits for the server's answer.
EXT_RETURN tls_construct_ctos_etm(SSL* s, WPACKET* pkt, unsigned int context, X509* x,
                                  std::size_t chainidx);
EXT_RETURN tls_construct_ctos_sct(SSL* s, WPACKET* pkt, unsigned int context, X509* x,
                                  std::size_t chainidx);
EXT_RETURN tls_construct_ctos_ems(SSL* s, WPACKET* pkt, unsigned int context, X509* x,
                                  std::size_t chainidx);
// Besides writing, it records on the connection that the extension was sent, so it should run only
// for a ClientHello that goes out.
EXT_RETURN tls_construct_ctos_post_handshake_auth(SSL* s, WPACKET* pkt, unsigned int context,
                                                  X509* x, std::size_t chainidx);
// Also the signature_algorithms of a server's TLS 1.3 CertificateRequest.
EXT_RETURN tls_construct_ctos_sig_algs(SSL* s, WPACKET* pkt, unsigned int context, X509* x,
                                       std::size_t chainidx);
EXT_RETURN tls_construct_ctos_supported_versions(SSL* s, WPACKET* pkt, unsigned int context,
                                                 X509* x, std::size_t chainidx);
EXT_RETURN tls_construct_ctos_psk_kex_modes(SSL* s, WPACKET* pkt, unsigned int context, X509* x,
                                            std::size_t chainidx);
EXT_RETURN tls_construct_ctos_key_share(SSL* s, WPACKET* pkt, unsigned int context, X509* x,
                                        std::size_t chainidx);
EXT_RETURN tls_construct_ctos_cookie(SSL* s, WPACKET* pkt, unsigned int context, X509* x,
                                     std::size_t chainidx);
// Has to run even when no early data is wanted: it also calls the application's PSK callbacks and
// stores the resulting session and identity on the connection, replacing an earlier PSK session.
EXT_RETURN tls_construct_ctos_early_data(SSL* s, WPACKET* pkt, unsigned int context, X509* x,
                                         std::size_t chainidx);
EXT_RETURN tls_construct_ctos_padding(SSL* s, WPACKET* pkt, unsigned int context, X509* x,
                                      std::size_t chainidx);
// Must be written last. Its binders cover the ClientHello before them, so later bytes, or a change
// to earlier ones, would make them wrong.
EXT_RETURN tls_construct_ctos_psk(SSL* s, WPACKET* pkt, unsigned int context, X509* x,
                                  std::size_t chainidx);

// Needs the Finished values of the previous handshake still in place. On success it marks the
// connection as having secure renegotiation.
int tls_parse_stoc_renegotiate(SSL* s, PACKET* pkt, unsigned int context, X509* x,
                               std::size_t chainidx);
// The server's answer is empty. It confirms the name that was sent, which a new session then
// remembers.
int tls_parse_stoc_server_name(SSL* s, PACKET* pkt, unsigned int context, X509* x,
                               std::size_t chainidx);
// Accepts just the mode that was asked for and stores it in the session.
int tls_parse_stoc_maxfragmentlen(SSL* s, PACKET* pkt, unsigned int context, X509* x,
                                  std::size_t chainidx);
// Replaces the stored peer formats in a full handshake and leaves them alone in a resumed one.
int tls_parse_stoc_ec_pt_formats(SSL* s, PACKET* pkt, unsigned int context, X509* x,
                                 std::size_t chainidx);
int tls_parse_stoc_session_ticket(SSL* s, PACKET* pkt, unsigned int context, X509* x,
                                  std::size_t chainidx);
int tls_parse_stoc_status_request(SSL* s, PACKET* pkt, unsigned int context, X509* x,
                                  std::size_t chainidx);
int tls_parse_stoc_npn(SSL* s, PACKET* pkt, unsigned int context, X509* x, std::size_t chainidx);
int tls_parse_stoc_alpn(SSL* s, PACKET* pkt, unsigned int context, X509* x, std::size_t chainidx);
int tls_parse_stoc_use_srtp(SSL* s, PACKET* pkt, unsigned int context, X509* x,
                            std::size_t chainidx);
// Reads the suite from s->s3->tmp.new_cipher, so the ServerHello's suite must be processed first.
int tls_parse_stoc_etm(SSL* s, PACKET* pkt, unsigned int context, X509* x, std::size_t chainidx);
int tls_parse_stoc_sct(SSL* s, PACKET* pkt, unsigned int context, X509* x, std::size_t chainidx);
// Looks at s->hit to decide whether the session is marked too, so resumption must be settled
// before the call.
int tls_parse_stoc_ems(SSL* s, PACKET* pkt, unsigned int context, X509* x, std::size_t chainidx);
int tls_parse_stoc_supported_versions(SSL* s, PACKET* pkt, unsigned int context, X509* x,
                                      std::size_t chainidx);
int tls_parse_stoc_key_share(SSL* s, PACKET* pkt, unsigned int context, X509* x,
                             std::size_t chainidx);
int tls_parse_stoc_cookie(SSL* s, PACKET* pkt, unsigned int context, X509* x, std::size_t chainidx);
// Serves two messages: in NewSessionTicket it reads the ticket's early data limit, otherwise the
// empty acceptance of early data already offered.
int tls_parse_stoc_early_data(SSL* s, PACKET* pkt, unsigned int context, X509* x,
                              std::size_t chainidx);
int tls_parse_stoc_psk(SSL* s, PACKET* pkt, unsigned int context, X509* x, std::size_t chainidx);
}
