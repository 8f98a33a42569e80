// What the datagram record layer's files share.
#pragma once

#include <cstddef>

#include "ssl/record/record_dtls.h"

// The replay window a record of rr's epoch is checked against: the current
// one, the next epoch's (with *is_next_epoch set), or null when the record
// cannot be placed.
DTLS_BITMAP* dtls1_get_bitmap(SSL* s, SSL3_RECORD* rr, unsigned int* is_next_epoch);

// The record in hand is forgotten; reading goes on with the next one.
inline void dtls1_drop_record(SSL* s) {
  s->rlayer.rrec[0].length = 0;
  s->rlayer.packet_length = 0;
}

// The negotiated maximum fragment length, or 0 when none was negotiated.
std::size_t dtls1_max_fragment_length(const SSL* s);

// A record of another type than dtls1_read_bytes asked for: alerts,
// records after a close_notify, ChangeCipherSpec, handshake messages the
// peer sent after the handshake, and protocol violations. Sets *restart
// when the reader should take the next record; otherwise the result is the
// reader's.
int dtls1_read_unexpected_record(SSL* s, SSL3_RECORD* rr, bool* restart);

// The fatal path of the reader.
void dtls1_read_fatal(SSL* s, int alert, int reason, int line = __builtin_LINE());
