// What the tests put in place of the TLS families that the library does not
// link yet (record layer, key derivation, state machine, extension
// framework): just enough for contexts and connections to be made. Each
// definition goes when its family lands (a duplicate symbol at link time
// says which).
#pragma once

#include "ssl/ssl_local.h"

namespace ssl_test {

// Makes the DTLS state set-up fail from now on.
inline bool fail_protocol_state = false;

// The alert of the last fatal error a connection took (-1: none to send;
// 0 before the first).
inline int last_fatal_alert = 0;

}  // namespace ssl_test
