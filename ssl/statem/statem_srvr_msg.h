// The server's own messages after ClientHello, and its processing of the
// client's key exchange, certificate and final messages.
#pragma once

#include <cstddef>

#include "ssl/statem/statem_local.h"

extern "C" {
// The server's messages; the writer stands behind the handshake header.
int tls_construct_server_hello(SSL* s, WPACKET* pkt);
int tls_construct_encrypted_extensions(SSL* s, WPACKET* pkt);
int tls_construct_server_certificate(SSL* s, WPACKET* pkt);
int tls_construct_server_key_exchange(SSL* s, WPACKET* pkt);
int tls_construct_certificate_request(SSL* s, WPACKET* pkt);
int tls_construct_cert_status(SSL* s, WPACKET* pkt);
int tls_construct_cert_status_body(SSL* s, WPACKET* pkt);
int tls_construct_server_done(SSL* s, WPACKET* pkt);
int tls_construct_new_session_ticket(SSL* s, WPACKET* pkt);

// The client's messages; the dispatcher hands over the body.
MSG_PROCESS_RETURN tls_process_client_key_exchange(SSL* s, PACKET* pkt);
WORK_STATE tls_post_process_client_key_exchange(SSL* s, WORK_STATE wst);
MSG_PROCESS_RETURN tls_process_client_certificate(SSL* s, PACKET* pkt);
MSG_PROCESS_RETURN tls_process_next_proto(SSL* s, PACKET* pkt);
MSG_PROCESS_RETURN tls_process_end_of_early_data(SSL* s, PACKET* pkt);
}
