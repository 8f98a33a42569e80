// Our DTLS end against peer processes over loopback UDP: blocking calls
// that leave a datagram lost on the way to the retransmission timer, and
// the datagram BIO of a connected socket.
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

// A datagram BIO over the UDP socket, which is connected to `peer`.
inline BIO* connected_dgram(int fd, const BIO_ADDR* peer) {
  BIO* dgram = BIO_new_dgram(fd, BIO_NOCLOSE);
  BIO_ctrl(dgram, BIO_CTRL_DGRAM_SET_CONNECTED, 0, const_cast<BIO_ADDR*>(peer));
  return dgram;
}

}  // namespace qz_test
