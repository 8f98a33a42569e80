// Verifying the chain a peer sent and building the chain this side sends
// for its current key.
#pragma once

#include "ssl/ssl_local.h"

extern "C" {

// The peer's chain, leaf first, under the connection's store, parameters,
// DANE state and callbacks: the verifier's result (above 0: verified), 0
// on failure (ssl/ssl_verify_chain.cpp).
int ssl_verify_cert_chain(SSL* s, STACK_OF(X509) * sk);

// The chain of the current key of the connection's holder when s is given,
// else of the context's: 1 built, 2 built although verification failed
// (SSL_BUILD_CHAIN_FLAG_IGNORE_ERROR), 0 on failure
// (ssl/ssl_chain_build.cpp).
int ssl_build_cert_chain(SSL* s, SSL_CTX* ctx, int flags);

}  // extern "C"
