// The protocol name of a connection's version.
#include "ssl/ssl_cipher_local.h"
#include "ssl/ssl_local.h"

extern "C" const char* SSL_get_version(const SSL* s) { return ssl_protocol_to_string(s->version); }
