// The server side of the built-in extensions: the handlers that read a
// ClientHello's extensions (and the signature-algorithm lists of any
// message) and the ones that write the server's answers. The extension
// table names them; nothing else calls them.
#pragma once

#include <cstddef>

#include "ssl/statem/extensions_local.h"

extern "C" {
// Declares the handlers a server reaches through the extension table: parse_ctos for reading a
// ClientHello, construct_stoc for writing answers. Initialisers first clear old state, then
// tls_parse_extension picks a parser by slot index and marks the slot parsed before calling it, so
// a slot parsed ahead of the others is not parsed again. Finalisers run after the whole pass and
// judge absences and combinations. Results travel between these stages in the SSL object.
int tls_parse_ctos_renegotiate(SSL* s, PACKET* pkt, unsigned int context, X509* x,
                               std::size_t chainidx);
int tls_parse_ctos_server_name(SSL* s, PACKET* pkt, unsigned int context, X509* x,
                               std::size_t chainidx);
int tls_parse_ctos_maxfragmentlen(SSL* s, PACKET* pkt, unsigned int context, X509* x,
                                  std::size_t chainidx);
int tls_parse_ctos_srp(SSL* s, PACKET* pkt, unsigned int context, X509* x, std::size_t chainidx);
int tls_parse_ctos_ec_pt_formats(SSL* s, PACKET* pkt, unsigned int context, X509* x,
                                 std::size_t chainidx);
// Slot 5 precedes key_share in slot 19. The peer's groups are needed again in choose_retry_group,
// which compares them with this side's list.
int tls_parse_ctos_supported_groups(SSL* s, PACKET* pkt, unsigned int context, X509* x,
                                    std::size_t chainidx);
int tls_parse_ctos_session_ticket(SSL* s, PACKET* pkt, unsigned int context, X509* x,
                                  std::size_t chainidx);
int tls_parse_ctos_status_request(SSL* s, PACKET* pkt, unsigned int context, X509* x,
                                  std::size_t chainidx);
int tls_parse_ctos_npn(SSL* s, PACKET* pkt, unsigned int context, X509* x, std::size_t chainidx);
// On a server init_alpn has already freed both the proposed and the selected protocol and zeroed
// their lengths.
int tls_parse_ctos_alpn(SSL* s, PACKET* pkt, unsigned int context, X509* x, std::size_t chainidx);
int tls_parse_ctos_use_srtp(SSL* s, PACKET* pkt, unsigned int context, X509* x,
                            std::size_t chainidx);
int tls_parse_ctos_etm(SSL* s, PACKET* pkt, unsigned int context, X509* x, std::size_t chainidx);
// On a later hello init_ems has turned the received flag into the required one, so the received
// flag then speaks for the current hello alone.
int tls_parse_ctos_ems(SSL* s, PACKET* pkt, unsigned int context, X509* x, std::size_t chainidx);
// The two signature-algorithm lists fill both roles' parse slots.
int tls_parse_ctos_sig_algs_cert(SSL* s, PACKET* pkt, unsigned int context, X509* x,
                                 std::size_t chainidx);
// If this extension is absent, final_sig_algs fails a TLS 1.3 handshake that is not a resumption.
int tls_parse_ctos_sig_algs(SSL* s, PACKET* pkt, unsigned int context, X509* x,
                            std::size_t chainidx);
int tls_parse_ctos_post_handshake_auth(SSL* s, PACKET* pkt, unsigned int context, X509* x,
                                       std::size_t chainidx);
// The mode bits start from 0 for each hello. They later decide in final_key_share whether a
// resumption may go on without a key share.
int tls_parse_ctos_psk_kex_modes(SSL* s, PACKET* pkt, unsigned int context, X509* x,
                                 std::size_t chainidx);
// A missing usable share is judged later: final_key_share looks at s3->peer_tmp and, if it is
// null, chooses between a retry, PSK alone and a fatal alert.
int tls_parse_ctos_key_share(SSL* s, PACKET* pkt, unsigned int context, X509* x,
                             std::size_t chainidx);
// The cookie's slot 20 follows key_share's 19, yet the retry decision still sees ext.cookieok as
// it stands after both, because finalisers wait for the whole pass.
int tls_parse_ctos_cookie(SSL* s, PACKET* pkt, unsigned int context, X509* x, std::size_t chainidx);
// Presence alone does not accept early data; final_early_data decides, and it refuses after any
// HelloRetryRequest.
int tls_parse_ctos_early_data(SSL* s, PACKET* pkt, unsigned int context, X509* x,
                              std::size_t chainidx);
// A server fails the handshake in final_psk when a ClientHello has this extension but lacks
// psk_kex_modes.
int tls_parse_ctos_psk(SSL* s, PACKET* pkt, unsigned int context, X509* x, std::size_t chainidx);

EXT_RETURN tls_construct_stoc_renegotiate(SSL* s, WPACKET* pkt, unsigned int context, X509* x,
                                          std::size_t chainidx);
EXT_RETURN tls_construct_stoc_server_name(SSL* s, WPACKET* pkt, unsigned int context, X509* x,
                                          std::size_t chainidx);
EXT_RETURN tls_construct_stoc_maxfragmentlen(SSL* s, WPACKET* pkt, unsigned int context, X509* x,
                                             std::size_t chainidx);
EXT_RETURN tls_construct_stoc_ec_pt_formats(SSL* s, WPACKET* pkt, unsigned int context, X509* x,
                                            std::size_t chainidx);
EXT_RETURN tls_construct_stoc_supported_groups(SSL* s, WPACKET* pkt, unsigned int context, X509* x,
                                               std::size_t chainidx);
EXT_RETURN tls_construct_stoc_session_ticket(SSL* s, WPACKET* pkt, unsigned int context, X509* x,
                                             std::size_t chainidx);
EXT_RETURN tls_construct_stoc_status_request(SSL* s, WPACKET* pkt, unsigned int context, X509* x,
                                             std::size_t chainidx);
EXT_RETURN tls_construct_stoc_next_proto_neg(SSL* s, WPACKET* pkt, unsigned int context, X509* x,
                                             std::size_t chainidx);
EXT_RETURN tls_construct_stoc_alpn(SSL* s, WPACKET* pkt, unsigned int context, X509* x,
                                   std::size_t chainidx);
EXT_RETURN tls_construct_stoc_use_srtp(SSL* s, WPACKET* pkt, unsigned int context, X509* x,
                                       std::size_t chainidx);
EXT_RETURN tls_construct_stoc_etm(SSL* s, WPACKET* pkt, unsigned int context, X509* x,
                                  std::size_t chainidx);
EXT_RETURN tls_construct_stoc_ems(SSL* s, WPACKET* pkt, unsigned int context, X509* x,
                                  std::size_t chainidx);
EXT_RETURN tls_construct_stoc_supported_versions(SSL* s, WPACKET* pkt, unsigned int context,
                                                 X509* x, std::size_t chainidx);
// When final_key_share has requested a retry for want of a share, s3->group_id holds the group it
// chose.
EXT_RETURN tls_construct_stoc_key_share(SSL* s, WPACKET* pkt, unsigned int context, X509* x,
                                        std::size_t chainidx);
// Gives EXT_RETURN_NOT_SENT unless the stateless flag is set, and fails if no cookie callback is
// registered. Space is reserved at maximum size but only the real length is kept, so a 32-byte
// transcript hash takes 32 bytes. The MAC covers everything from the format field to the
// application's cookie, so it must be computed after those are final.
EXT_RETURN tls_construct_stoc_cookie(SSL* s, WPACKET* pkt, unsigned int context, X509* x,
                                     std::size_t chainidx);
EXT_RETURN tls_construct_stoc_cryptopro_bug(SSL* s, WPACKET* pkt, unsigned int context, X509* x,
                                            std::size_t chainidx);
// By the time the server answers, final_early_data has set ext.early_data to accepted or rejected
// if the client sent the extension.
EXT_RETURN tls_construct_stoc_early_data(SSL* s, WPACKET* pkt, unsigned int context, X509* x,
                                         std::size_t chainidx);
EXT_RETURN tls_construct_stoc_psk(SSL* s, WPACKET* pkt, unsigned int context, X509* x,
                                  std::size_t chainidx);
}
