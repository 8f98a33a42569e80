// The server role: its eight state-machine hooks, the predicates its write
// transition shares with the CertificateRequest builder, and the server's
// handling of ClientHello (parsing, the three decision stages, ALPN,
// status request, SRP check, the client fingerprint) with the body of the
// DTLS HelloVerifyRequest.
#pragma once

#include <cstddef>

#include "ssl/statem/statem_clienthello.h"
#include "ssl/statem/statem_local.h"

extern "C" {
// The hooks of the server role, called by the driver.
int tolv_statem_server_read_transition(SSL* s, int mt);
WRITE_TRAN tolv_statem_server_write_transition(SSL* s);
WRITE_TRAN tolv_statem_server13_write_transition(SSL* s);
WORK_STATE tolv_statem_server_pre_work(SSL* s, WORK_STATE wst);
WORK_STATE tolv_statem_server_post_work(SSL* s, WORK_STATE wst);
int tolv_statem_server_construct_message(SSL* s, WPACKET* pkt, confunc_f* confunc, int* mt);
std::size_t tolv_statem_server_max_message_size(SSL* s);
MSG_PROCESS_RETURN tolv_statem_server_process_message(SSL* s, PACKET* pkt);
WORK_STATE tolv_statem_server_post_process_message(SSL* s, WORK_STATE wst);

// 1 when the server asks for a client certificate now.
int send_certificate_request(SSL* s);
// 1 when the chosen suite needs a ServerKeyExchange.
int send_server_key_exchange(SSL* s);

// ClientHello: parsing into s->clienthello, then the decisions in stages
// (WORK_MORE_A to C resume a stage after an application callback asked to
// be called again).
MSG_PROCESS_RETURN tls_process_client_hello(SSL* s, PACKET* pkt);
WORK_STATE tls_post_process_client_hello(SSL* s, WORK_STATE wst);
// Stage A: 1 done, -1 retry (client-hello callback), 0 after a fatal error.
int tls_early_post_process_client_hello(SSL* s);
// 1, or 0 after a fatal error.
int tls_handle_alpn(SSL* s);
int tls_handle_status_request(SSL* s);
// 1 done, 0 retry, -1 after a fatal error.
int ssl_check_srp_ext_ClientHello(SSL* s);
// Marks clients whose extension block matches the known fingerprint.
void ssl_check_hello_fingerprint(SSL* s, CLIENTHELLO_MSG* hello);

// The DTLS HelloVerifyRequest body from a cookie.
int dtls_raw_hello_verify_request(WPACKET* pkt, unsigned char* cookie, std::size_t cookie_len);
// The HelloVerifyRequest with a cookie from the application.
int dtls_construct_hello_verify_request(SSL* s, WPACKET* pkt);
}  // extern "C"

// Frees a parsed ClientHello with its collected extensions.
void clienthello_free(CLIENTHELLO_MSG* hello);
