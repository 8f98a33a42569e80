// max_fragment_length, which only mbed TLS sends among the peers at hand:
// our server takes each length an mbed TLS client asks for, and an mbed TLS
// server grants each length our client asks for; each side keeps every
// record it sends within it, in a TLS 1.2 PSK connection with an echo
// larger than the length.
#include "integration/gnutls_peer_test.h"

namespace {

using namespace qz_test;

constexpr int kEchoSize = 5000;
// A GCM record carries 8 bytes of explicit nonce and a 16-byte tag beyond
// its fragment.
constexpr std::size_t kGcmOverhead = 24;

// What the peer reports of the records it received: the largest fragment
// is the whole length.
std::string largest_record_line(std::size_t length) {
  return "- largest record " + std::to_string(length + kGcmOverhead) + "\n";
}

class Tls12MbedtlsFragment : public GnutlsPeerTest {};

TEST_F(Tls12MbedtlsFragment, OurServerKeepsTheClientsFragmentLength) {
#ifndef QZ_MBEDTLS_PEER
  require_own_peer("the mbed TLS peer of the tests (libmbedtls-dev)");
#else
  // Codes 1 to 4 of the extension ask for 2^9 to 2^12 bytes.
  for (int code = 1; code <= 4; ++code) {
    const std::size_t length = std::size_t{256} << code;
    SCOPED_TRACE(length);
    int port = 0;
    const int listener = listen_loopback(&port);
    PeerProcess client;
    ASSERT_TRUE(client.start({QZ_MBEDTLS_PEER, "client", std::to_string(port), kPskUser, kPskKeyHex,
                              std::to_string(code), std::to_string(kEchoSize)}));
    const int fd = BIO_accept_ex(listener, nullptr, 0);
    ASSERT_GE(fd, 0);
    SSL_CTX* ctx = context(true, kTls12, "PSK-AES128-GCM-SHA256", nullptr, 0);
    SSL* s = SSL_new(ctx);
    ASSERT_EQ(SSL_set_fd(s, fd), 1);
    ASSERT_EQ(SSL_accept(s), 1) << first_error() << "\n" << client.output();
    std::vector<char> data(kEchoSize);
    int got = 0;
    while (got < kEchoSize) {
      const int n = SSL_read(s, data.data() + got, kEchoSize - got);
      ASSERT_GT(n, 0) << first_error() << "\n" << client.output();
      EXPECT_LE(static_cast<std::size_t>(n), length);
      got += n;
    }
    ASSERT_EQ(SSL_write(s, data.data(), kEchoSize), kEchoSize) << first_error();
    EXPECT_EQ(SSL_read(s, data.data(), 1), 0) << client.output();
    EXPECT_EQ(client.wait(5s), 0) << client.output();
    EXPECT_NE(client.output().find(largest_record_line(length)), std::string::npos)
        << client.output();
    SSL_free(s);
    SSL_CTX_free(ctx);
    BIO_closesocket(fd);
    BIO_closesocket(listener);
  }
#endif
}

TEST_F(Tls12MbedtlsFragment, OurClientGetsTheLengthItAsksFor) {
#ifndef QZ_MBEDTLS_PEER
  require_own_peer("the mbed TLS peer of the tests (libmbedtls-dev)");
#else
  for (int code = 1; code <= 4; ++code) {
    const std::size_t length = std::size_t{256} << code;
    SCOPED_TRACE(length);
    const int port = free_loopback_port();
    PeerProcess server;
    ASSERT_TRUE(server.start({QZ_MBEDTLS_PEER, "server", std::to_string(port), kPskUser, kPskKeyHex,
                              std::to_string(code), std::to_string(kEchoSize)}));
    ASSERT_TRUE(wait_for_port(port, 2s)) << server.output();
    SSL_CTX* ctx = context(false, kTls12, "PSK-AES128-GCM-SHA256", nullptr, 0);
    ASSERT_EQ(SSL_CTX_set_tlsext_max_fragment_length(ctx, static_cast<uint8_t>(code)), 1);
    SSL* s = SSL_new(ctx);
    const int fd = connect_loopback(port);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(SSL_set_fd(s, fd), 1);
    ASSERT_EQ(SSL_connect(s), 1) << first_error() << "\n" << server.output();
    EXPECT_EQ(SSL_SESSION_get_max_fragment_length(SSL_get_session(s)), code);
    std::vector<char> data(kEchoSize);
    for (int i = 0; i < kEchoSize; ++i) data[i] = static_cast<char>('a' + i % 26);
    ASSERT_EQ(SSL_write(s, data.data(), kEchoSize), kEchoSize) << first_error();
    std::vector<char> echoed(kEchoSize);
    int got = 0;
    while (got < kEchoSize) {
      const int n = SSL_read(s, echoed.data() + got, kEchoSize - got);
      ASSERT_GT(n, 0) << first_error() << "\n" << server.output();
      EXPECT_LE(static_cast<std::size_t>(n), length);
      got += n;
    }
    EXPECT_EQ(echoed, data);
    EXPECT_EQ(server.wait(5s), 0) << server.output();
    EXPECT_NE(server.output().find(largest_record_line(length)), std::string::npos)
        << server.output();
    SSL_free(s);
    SSL_CTX_free(ctx);
    BIO_closesocket(fd);
  }
#endif
}

}  // namespace
