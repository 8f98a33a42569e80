// Our DTLS end against peer processes over loopback UDP: blocking calls
// that leave a datagram lost on the way to the retransmission timer, and
// our client's connection to a peer's port.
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

// A peer test fixture (`Base`) with our DTLS client's connection.
template <class Base>
class DtlsPeerTest : public Base {
 protected:
  // Our client's handshake with the peer at 127.0.0.1 and the port, over
  // our UDP socket bounded in time: the version and suite agreed, the
  // peer's chain verified. The socket (the SSL's BIO leaves it open), or
  // -1 on failure.
  int connect_verified(SSL* s, int port, int version, const char* cipher, const PeerProcess& peer) {
    const int fd = BIO_socket(2, 2, 0, 0);
    BIO_ADDR* where = Base::loopback_address(port);
    const bool connected = fd >= 0 && BIO_connect(fd, where, 0) == 1;
    if (connected) {
      BIO* dgram = BIO_new_dgram(fd, BIO_NOCLOSE);
      BIO_ctrl(dgram, BIO_CTRL_DGRAM_SET_CONNECTED, 0, where);
      SSL_set_bio(s, dgram, dgram);
      this->bound_in_time(fd);
    }
    BIO_ADDR_free(where);
    const int handshake = connected ? with_timeouts(s, [&] { return SSL_connect(s); }) : -1;
    EXPECT_EQ(handshake, 1) << Base::first_error() << "\n" << peer.output();
    if (handshake != 1) {
      if (fd >= 0) BIO_closesocket(fd);
      return -1;
    }
    EXPECT_EQ(SSL_version(s), version);
    EXPECT_STREQ(SSL_CIPHER_get_name(SSL_get_current_cipher(s)), cipher);
    EXPECT_EQ(SSL_get_verify_result(s), 0);
    return fd;
  }
};

}  // namespace qz_test
