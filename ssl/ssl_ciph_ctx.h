// The cipher-list services of contexts and connections that the handshake
// and the other TLS families call: default lists, lookups, the server's
// key-exchange and authentication masks, the method records' suite slots.
#pragma once

#include <cstddef>

#include "ssl/packet_local.h"
#include "ssl/ssl_local.h"

extern "C" {

// The default TLS 1.3 list and the lists of the default cipher string of a
// new context (ssl/ssl_ciph_ctx): 1, or 0 with the error raised.
int ssl_ctx_set_default_suites(SSL_CTX* ctx);
// The connection's list sorted by id, else its context's; null for null.
STACK_OF(SSL_CIPHER) * ssl_get_ciphers_by_id(SSL* s);

// A received suite vector split into known suites and signalling values
// (ssl/ssl_ciph_ctx_bytes); errors go through the fatal path when fatal is
// set. 1, or 0 with nothing handed out.
int bytes_to_cipher_list(SSL* s, PACKET* cipher_suites, STACK_OF(SSL_CIPHER) * *skp,
                         STACK_OF(SSL_CIPHER) * *scsvs_out, int sslv2format, int fatal);
// Keeps the client's raw suite vector in the TLS state record, in the
// 2-byte form (ssl/ssl_ciph_ctx_cache).
int ssl_cache_cipherlist(SSL* s, PACKET* cipher_suites, int sslv2format);

// The method records' suite slots (ssl/ssl_ciph_ctx_method).
int ssl3_num_ciphers(void);
const SSL_CIPHER* ssl3_get_cipher(unsigned int u);
const SSL_CIPHER* ssl3_get_cipher_by_char(const unsigned char* p);
int ssl3_put_cipher_by_char(const SSL_CIPHER* c, WPACKET* pkt, std::size_t* len);
// The suite of two wire bytes through the connection's method; signalling
// values only when all is set.
const SSL_CIPHER* ssl_suite_from_wire(const SSL* s, const unsigned char* ptr, int all);

// What the server's certificates allow (ssl/ssl_masks): mask_k and mask_a
// of the TLS state record; the suite's ECDSA signing check; the serverinfo
// of the slot chosen for this handshake.
void ssl_set_masks(SSL* s);
int ssl_check_srvr_ecc_cert_and_alg(X509* x, SSL* s);
int ssl_get_server_cert_serverinfo(SSL* s, const unsigned char** serverinfo,
                                   std::size_t* serverinfo_length);

}  // extern "C"
