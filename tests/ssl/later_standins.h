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

}  // namespace ssl_test
