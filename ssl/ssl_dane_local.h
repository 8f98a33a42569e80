// What the DANE files share: adding one TLSA record and releasing the
// records of a connection.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ssl/ssl_local.h"

// 1 added, 0 a malformed or refused record, -1 DANE off or no memory. A
// failed add leaves the records as they were.
int dane_tlsa_add(ssl_dane_st* dane, std::uint8_t usage, std::uint8_t selector, std::uint8_t mtype,
                  const unsigned char* data, std::size_t dlen);

// Frees the records, the trust-anchor certificates and the match; the
// connection is no longer DANE-enabled afterwards.
void dane_final(ssl_dane_st* dane);

// Forgets the result of the last verification, keeping the records.
void dane_reset_match(ssl_dane_st* dane);

// Gives a duplicated connection the records of its original; 1 or 0.
extern "C" int ssl_dane_dup(SSL* to, SSL* from);
