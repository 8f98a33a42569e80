// The server's own messages after ClientHello, and its processing of the
// client's key exchange, certificate and final messages.
#pragma once

#include <cstddef>

#include "ssl/statem/statem_local.h"
#include "tolvane/asn1.h"

// The GOST key-exchange message: the key-transport blob and what some
// clients add (ignored).
struct gost_kx_message_st {
  ASN1_TYPE* kxBlob;
  ASN1_TYPE* opaqueBlob;
};
typedef struct gost_kx_message_st GOST_KX_MESSAGE;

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

// The GOST key exchange and its message record.
int tls_process_cke_gost(SSL* s, PACKET* pkt);
const ASN1_ITEM* GOST_KX_MESSAGE_item(void);
GOST_KX_MESSAGE* GOST_KX_MESSAGE_new(void);
void GOST_KX_MESSAGE_free(GOST_KX_MESSAGE* a);
GOST_KX_MESSAGE* d2i_GOST_KX_MESSAGE(GOST_KX_MESSAGE** a, const unsigned char** in, long len);
int i2d_GOST_KX_MESSAGE(GOST_KX_MESSAGE* a, unsigned char** out);
}
