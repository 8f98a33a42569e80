// What the handshake asks of the SRP code: the client's check of the
// server's parameters and the premaster secret of either side. Failures go
// through the handshake's fatal path.
#pragma once

#include <source_location>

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

// The handshake's fatal path for the SRP operations, raised under the
// calling file's path and line.
void srp_fatal(SSL* s, int alert, int func, int reason, const char* path,
               std::source_location where = std::source_location::current());
// The master secret from a premaster that it takes over (wiped and freed in
// every case); 1, or 0.
int srp_master_secret(SSL* s, unsigned char* pms, std::size_t length, int func);
