/* TLS and DTLS: method records, contexts and connections, cipher suites and
 * cipher strings, sessions and the controls over them. */
#ifndef TOLVANE_SSL_H
#define TOLVANE_SSL_H

#include "tolvane/types.h"
#include "tolvane/crypto.h"
#include "tolvane/bio.h"
#include "tolvane/x509.h"
#include "tolvane/x509_vfy.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct ssl_st SSL;
typedef struct ssl_ctx_st SSL_CTX;
typedef struct ssl_method_st SSL_METHOD;
typedef struct ssl_cipher_st SSL_CIPHER;
typedef struct ssl_session_st SSL_SESSION;
typedef struct ssl_comp_st SSL_COMP;
DEFINE_STACK_OF(SSL_CIPHER);
DEFINE_STACK_OF(SSL_COMP);

/* ---- Start-up, method records, contexts and connections ---- */

/* ---- Cipher suites, cipher strings and compression ---- */

struct comp_method_st; /* COMP_METHOD of tolvane/comp.h */

/* Accessors of a suite record; the text ones answer "(NONE)" for null. */
const char* SSL_CIPHER_get_name(const SSL_CIPHER* c);
/* The registry name; null for suites without one. */
const char* SSL_CIPHER_standard_name(const SSL_CIPHER* c);
/* Security bits; the cipher's key bits through alg_bits when not null. */
int SSL_CIPHER_get_bits(const SSL_CIPHER* c, int* alg_bits);
/* Protocol name of the lowest TLS version the suite works with. */
const char* SSL_CIPHER_get_version(const SSL_CIPHER* c);
/* 0x03000000 | the two-byte wire value. */
uint32_t SSL_CIPHER_get_id_value(const SSL_CIPHER* c);
uint16_t SSL_CIPHER_get_protocol_id(const SSL_CIPHER* c);
/* Object identifiers of the suite's algorithms; 0 for none. */
int SSL_CIPHER_get_cipher_nid(const SSL_CIPHER* c);
int SSL_CIPHER_get_digest_nid(const SSL_CIPHER* c);
int SSL_CIPHER_get_kx_nid(const SSL_CIPHER* c);
int SSL_CIPHER_get_auth_nid(const SSL_CIPHER* c);
int SSL_CIPHER_is_aead(const SSL_CIPHER* c);
const EVP_MD* SSL_CIPHER_get_handshake_digest(const SSL_CIPHER* c);
/* The algorithm texts of SSL_CIPHER_description; c must not be null. */
const char* SSL_CIPHER_get_kx_name(const SSL_CIPHER* c);
const char* SSL_CIPHER_get_auth_name(const SSL_CIPHER* c);
const char* SSL_CIPHER_get_enc_name(const SSL_CIPHER* c);
const char* SSL_CIPHER_get_mac_name(const SSL_CIPHER* c);
/* One text line; into buf (at least 128 bytes) or, for a null buf, into a
 * new 128-byte buffer the caller frees. Null on failure. */
char* SSL_CIPHER_description(const SSL_CIPHER* c, char* buf, int size);
/* The short name of the suite with this registry name, or "(NONE)". */
const char* TOLVANE_cipher_name(const char* stdname);

/* The compression list; it starts empty. Adding returns 0 on success. */
int SSL_COMP_add_compression_method(int id, struct comp_method_st* cm);
STACK_OF(SSL_COMP)* SSL_COMP_get_compression_methods(void);
/* Installs a list and hands the previous one to the caller. */
STACK_OF(SSL_COMP)* SSL_COMP_set0_compression_methods(STACK_OF(SSL_COMP)* meths);
const char* SSL_COMP_get_name(const struct comp_method_st* comp);
const char* SSL_COMP_get0_name(const SSL_COMP* comp);
int SSL_COMP_get_id(const SSL_COMP* comp);

/* Function codes of library 20. */
#define SSL_F_BYTES_TO_CIPHER_LIST 519
#define SSL_F_CHECK_SUITEB_CIPHER_LIST 331
#define SSL_F_CIPHERSUITE_CB 622
#define SSL_F_SSL_CIPHER_DESCRIPTION 626
#define SSL_F_SSL_CIPHER_PROCESS_RULESTR 230
#define SSL_F_SSL_CIPHER_STRENGTH_SORT 231
#define SSL_F_SSL_COMP_ADD_COMPRESSION_METHOD 165
#define SSL_F_SSL_CREATE_CIPHER_LIST 166

/* Reason codes of library 20. */
#define SSL_R_AT_LEAST_TLS_1_2_NEEDED_IN_SUITEB_MODE 158
#define SSL_R_BAD_LENGTH 271
#define SSL_R_COMPRESSION_ID_NOT_WITHIN_PRIVATE_RANGE 307
#define SSL_R_DUPLICATE_COMPRESSION_ID 309
#define SSL_R_ERROR_IN_RECEIVED_CIPHER_LIST 151
#define SSL_R_INVALID_COMMAND 280
#define SSL_R_NO_CIPHER_MATCH 185
#define SSL_R_NO_CIPHERS_SPECIFIED 183

#ifdef __cplusplus
}
#endif

#endif
