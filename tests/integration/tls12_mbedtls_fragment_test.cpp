// max_fragment_length, which only mbed TLS sends among the peers at hand:
// our server takes each length a client asks for and keeps every record it
// sends within it, in a TLS 1.2 PSK connection with an echo larger than
// the length.
#include "integration/gnutls_peer_test.h"

namespace {

using namespace qz_test;

constexpr int kEchoSize = 5000;

class Tls12MbedtlsFragment : public GnutlsPeerTest {};

TEST_F(Tls12MbedtlsFragment, OurServerKeepsTheClientsFragmentLength) {
#ifndef QZ_MBEDTLS_CLIENT
  require_own_peer("the mbed TLS client of the tests (libmbedtls-dev)");
#else
  // Codes 1 to 4 of the extension ask for 2^9 to 2^12 bytes.
  for (int code = 1; code <= 4; ++code) {
    const std::size_t length = std::size_t{256} << code;
    SCOPED_TRACE(length);
    int port = 0;
    const int listener = listen_loopback(&port);
    PeerProcess client;
    ASSERT_TRUE(client.start({QZ_MBEDTLS_CLIENT, std::to_string(port), kPskUser, kPskKeyHex,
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
    // A GCM record carries 8 bytes of explicit nonce and a 16-byte tag
    // beyond its fragment; the largest fragment is the whole length.
    EXPECT_NE(client.output().find("- largest record " + std::to_string(length + 24) + "\n"),
              std::string::npos)
        << client.output();
    SSL_free(s);
    SSL_CTX_free(ctx);
    BIO_closesocket(fd);
    BIO_closesocket(listener);
  }
#endif
}

}  // namespace
