// Key-log lines for protocol analysers, handed to the context's key-log
// callback only.
#pragma once

#include <cstddef>

#include "ssl/ssl_local.h"

extern "C" {
// "<label> <hex value1> <hex value2>"; 1 when written or no callback is set.
int nss_keylog_int(const char* label, SSL* s, const unsigned char* parameter_1,
                   std::size_t parameter_1_len, const unsigned char* parameter_2,
                   std::size_t parameter_2_len);
// A secret with the client random.
int ssl_log_secret(SSL* s, const char* label, const unsigned char* secret,
                   std::size_t secret_len);
// The "RSA" line: the first 8 bytes of the encrypted pre-master secret.
int ssl_log_rsa_client_key_exchange(SSL* s, const unsigned char* encrypted_premaster,
                                    std::size_t encrypted_premaster_len,
                                    const unsigned char* premaster, std::size_t premaster_len);
}
