// The client role: its eight state-machine hooks, and the messages of its
// first flight and of the server's answer to it.
#pragma once

#include "ssl/statem/statem_local.h"

extern "C" {
// The hooks the driver calls for a client connection.
int tolv_statem_client_read_transition(SSL* s, int mt);
WRITE_TRAN tolv_statem_client_write_transition(SSL* s);
WRITE_TRAN tolv_statem_client13_write_transition(SSL* s);
WORK_STATE tolv_statem_client_pre_work(SSL* s, WORK_STATE wst);
WORK_STATE tolv_statem_client_post_work(SSL* s, WORK_STATE wst);
int tolv_statem_client_construct_message(SSL* s, WPACKET* pkt, confunc_f* confunc, int* mt);
std::size_t tolv_statem_client_max_message_size(SSL* s);
MSG_PROCESS_RETURN tolv_statem_client_process_message(SSL* s, PACKET* pkt);
WORK_STATE tolv_statem_client_post_process_message(SSL* s, WORK_STATE wst);

// ClientHello and its suite list.
int tls_construct_client_hello(SSL* s, WPACKET* pkt);
int ssl_cipher_list_to_bytes(SSL* s, STACK_OF(SSL_CIPHER) * sk, WPACKET* pkt);

// The server's answers to ClientHello, and a HelloRequest.
MSG_PROCESS_RETURN dtls_process_hello_verify(SSL* s, PACKET* pkt);
MSG_PROCESS_RETURN tls_process_server_hello(SSL* s, PACKET* pkt);
MSG_PROCESS_RETURN tls_process_as_hello_retry_request(SSL* s, PACKET* extpkt);
int set_client_ciphersuite(SSL* s, const unsigned char* cipherchars);
MSG_PROCESS_RETURN tls_process_hello_req(SSL* s, PACKET* pkt);
}
