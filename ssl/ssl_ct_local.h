// The client's certificate-transparency check after it verified the
// server's chain.
#pragma once

#include "ssl/ssl_local.h"

extern "C" {
// 1 go on (accepted, CT does not apply, or rejected while peer verification
// is off: verify_result 71, nothing sent, nothing queued); 0 rejected after
// the fatal path.
int ssl_validate_ct(SSL* s);
}
