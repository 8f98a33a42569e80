// Our DTLS end against peer processes over loopback UDP: blocking calls
// that leave a datagram lost on the way to the retransmission timer, our
// client's connection to a peer's port, and our server behind the
// stateless listen on a port of ours.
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

// A fixed cookie: the listen's exchange is what the tests run, not the
// secrecy of the cookie.
inline constexpr unsigned char kDtlsCookie[] = {0x51, 0x7a, 0x0c, 0x00, 0x4b};

inline int generate_dtls_cookie(SSL*, unsigned char* cookie, unsigned int* len) {
  std::memcpy(cookie, kDtlsCookie, sizeof kDtlsCookie);
  *len = sizeof kDtlsCookie;
  return 1;
}

inline int verify_dtls_cookie(SSL*, const unsigned char* cookie, unsigned int len) {
  return len == sizeof kDtlsCookie && std::memcmp(cookie, kDtlsCookie, len) == 0;
}

// Our server's context answers a first ClientHello with the cookie.
inline void use_dtls_cookies(SSL_CTX* ctx) {
  SSL_CTX_set_cookie_generate_cb(ctx, generate_dtls_cookie);
  SSL_CTX_set_cookie_verify_cb(ctx, verify_dtls_cookie);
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

  // Our UDP socket at 127.0.0.1 on a free port, bounded in time, for a
  // peer's client to reach; the port in `port`. -1 on failure.
  int bind_udp(int* port) {
    const int fd = BIO_socket(2, 2, 0, 0);
    if (fd < 0) return -1;
    BIO_ADDR* where = Base::loopback_address(0);
    BIO_SOCK_INFO info{where};
    const bool bound =
        BIO_bind(fd, where, 0) == 1 && BIO_sock_info(fd, BIO_SOCK_INFO_ADDRESS, &info) == 1;
    *port = ntohs(BIO_ADDR_rawport(where));
    BIO_ADDR_free(where);
    if (!bound) {
      BIO_closesocket(fd);
      return -1;
    }
    this->bound_in_time(fd);
    return fd;
  }

  // Our server on the bound socket (its context with the cookies): the
  // listen answers the peer's first ClientHello with a cookie, then the
  // handshake completes with the client the listen reports, in the version
  // and suite expected. Whether it completed.
  static bool accept_listened(SSL* s, int fd, int version, const char* cipher,
                              const PeerProcess& peer) {
    BIO* dgram = BIO_new_dgram(fd, BIO_NOCLOSE);
    SSL_set_bio(s, dgram, dgram);
    BIO_ADDR* from = BIO_ADDR_new();
    int listened = 0;
    // Each read waits for the socket's bound at most.
    for (int round = 0; round < 3 && listened == 0; ++round) listened = DTLSv1_listen(s, from);
    EXPECT_EQ(listened, 1) << Base::first_error() << "\n" << peer.output();
    const bool connected = listened == 1 && BIO_connect(fd, from, 0) == 1;
    if (connected) BIO_ctrl(dgram, BIO_CTRL_DGRAM_SET_CONNECTED, 0, from);
    BIO_ADDR_free(from);
    const int handshake = connected ? with_timeouts(s, [&] { return SSL_accept(s); }) : -1;
    EXPECT_EQ(handshake, 1) << Base::first_error() << "\n" << peer.output();
    if (handshake != 1) return false;
    EXPECT_EQ(SSL_version(s), version);
    EXPECT_STREQ(SSL_CIPHER_get_name(SSL_get_current_cipher(s)), cipher);
    return true;
  }
};

}  // namespace qz_test
