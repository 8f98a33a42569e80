// Blocking DTLS calls against peer processes: a datagram lost on the way
// is the retransmission timer's to resend.
#pragma once

#include "integration/gnutls_peer_test.h"

namespace qz_test {

// Drives a blocking call, taking the retransmission timer's expiries.
template <typename Call>
int with_timeouts(SSL* s, Call call) {
  for (int round = 0; round < 20; ++round) {
    const int r = call();
    if (r > 0 || SSL_get_error(s, r) != SSL_ERROR_WANT_READ) return r;
    if (DTLSv1_handle_timeout(s) < 0) return -1;
  }
  return -1;
}

}  // namespace qz_test
