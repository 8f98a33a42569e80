// The client's side of the server's messages after ServerHello, and its
// key exchange and certificate flight.
#pragma once

#include "ssl/statem/statem_local.h"

extern "C" {
// Processing the server's messages; the dispatcher hands over the body.
MSG_PROCESS_RETURN tls_process_encrypted_extensions(SSL* s, PACKET* pkt);
MSG_PROCESS_RETURN tls_process_server_certificate(SSL* s, PACKET* pkt);
MSG_PROCESS_RETURN tls_process_cert_status(SSL* s, PACKET* pkt);
int tls_process_cert_status_body(SSL* s, PACKET* pkt);
MSG_PROCESS_RETURN tls_process_key_exchange(SSL* s, PACKET* pkt);
MSG_PROCESS_RETURN tls_process_certificate_request(SSL* s, PACKET* pkt);
MSG_PROCESS_RETURN tls_process_server_done(SSL* s, PACKET* pkt);
MSG_PROCESS_RETURN tls_process_new_session_ticket(SSL* s, PACKET* pkt);

// The checks once the server's first flight is complete.
int tls_process_initial_server_flight(SSL* s);
int ssl3_check_cert_and_algorithm(SSL* s);

// The client's key exchange and certificate flight.
int tls_construct_client_key_exchange(SSL* s, WPACKET* pkt);
int tls_client_key_exchange_post_work(SSL* s);
WORK_STATE tls_prepare_client_certificate(SSL* s, WORK_STATE wst);
int ssl_do_client_cert_cb(SSL* s, X509** px509, EVP_PKEY** ppkey);
int tls_construct_client_certificate(SSL* s, WPACKET* pkt);
int tls_construct_next_proto(SSL* s, WPACKET* pkt);
int tls_construct_end_of_early_data(SSL* s, WPACKET* pkt);
}
