// What the record-type dispatcher's files share.
#pragma once

#include "ssl/ssl_local.h"

// A record of another type than the caller asked for: alerts, handshake
// messages the peer started, and protocol violations. Sets *restart when
// the dispatcher should take the next record; otherwise the result is the
// dispatcher's.
int ssl3_read_unexpected_record(SSL* s, SSL3_RECORD* rr, bool* restart);

// A received alert (its two bytes) goes to the message and info callbacks.
void ssl3_report_read_alert(SSL* s, const unsigned char* bytes);

// The peer's fatal alert `descr`, raised under `func`: the connection is
// closed for reading and its session may not be resumed; 0.
int ssl3_take_fatal_alert(SSL* s, SSL3_RECORD* rr, int descr, int func);

// The connection is taking part in a handshake that its driver is not
// running right now.
bool ssl3_handshake_pending_outside_driver(const SSL* s);

// The read BIO is told to retry reading; -1.
int ssl3_read_retry(SSL* s);
