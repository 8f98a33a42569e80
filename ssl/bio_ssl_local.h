// The state of a TLS filter BIO, shared by its method record, its control
// commands and the chain operations.
#pragma once

#include <ctime>

#include "tolvane/bio.h"
#include "tolvane/ssl.h"

struct BIO_SSL {
  SSL* ssl;  // null until one is attached
  std::size_t renegotiations_started;
  std::size_t renegotiate_bytes;  // 0: never
  std::size_t bytes_since_renegotiation;
  std::time_t renegotiate_seconds;  // 0: never
  std::time_t last_renegotiation_time;
};

// Creation and destruction of the state (the method's create and destroy).
int bio_ssl_new(BIO* b);
int bio_ssl_free(BIO* b);

long bio_ssl_ctrl(BIO* b, int cmd, long num, void* ptr);

// Sets the BIO's retry flags and reason for an SSL_get_error result; the
// next BIO's reason stands in for a connection still being made.
void bio_ssl_set_retry(BIO* b, int ssl_error, bool reading, int connect_reason);
