// What the handshake asks of the SRP code: the client's check of the
// server's parameters and the premaster secret of either side. Failures go
// through the handshake's fatal path (ssl_fatal, ssl/ssl_fatal.h).
#pragma once

#include "ssl/ssl_local.h"

extern "C" {
// Client, on ServerKeyExchange: 1, or 0 after a fatal error.
int srp_verify_server_param(SSL* s);
// Server, after ClientKeyExchange: the master secret's result, or -1.
int srp_generate_server_master_secret(SSL* s);
// Client, after writing ClientKeyExchange: the master secret's result, or
// 0/-1 after a fatal error.
int srp_generate_client_master_secret(SSL* s);
}
