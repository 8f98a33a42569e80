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

#ifdef __cplusplus
}
#endif

#endif
