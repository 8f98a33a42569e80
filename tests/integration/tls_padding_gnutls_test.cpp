// The ClientHello padding extension as the GnuTLS peer receives it: with
// the padding option our client pads a hello of 256 to 511 bytes to 512
// (a byte more where no room is left for it), and leaves hellos outside
// that window alone; in TLS 1.3 resumption the pre_shared_key extension
// that follows the padding is counted in, so the hello still ends at 512.
// An extension of our own sizes the hello. Through the interface, over the
// stand-in's socket library.
#include "integration/tls_custext_peer.h"

namespace {

using namespace qz_test;

constexpr char kTls12Psk[] = "NORMAL:-VERS-ALL:+VERS-TLS1.2:-KX-ALL:+PSK";
constexpr char kTls13Psk[] = "NORMAL:-VERS-ALL:+VERS-TLS1.3:-KX-ALL:+ECDHE-PSK:+DHE-PSK";

// A hello of `unpadded` bytes, handshake header included, reaches the
// peer with `size` bytes and a padding body of `padding` bytes (-1: no
// padding extension).
struct Window {
  int unpadded;
  int size;
  int padding;
};

const Window kWindow[] = {
    {255, 255, -1}, {256, 512, 252}, {300, 512, 208}, {507, 512, 1},
    {508, 513, 1},  {509, 514, 1},   {511, 516, 1},   {512, 512, -1},
};

// What the peer reported of one ClientHello.
struct SeenHello {
  int size = -1;
  int padding = -1;
};

class TlsPaddingGnutls : public CustomExtensionPeerTest {
 protected:
  // A client context whose ClientHello carries our extension with the
  // bytes of `sizing`, with the padding option.
  SSL_CTX* sized_context(int version, bool with_psk, ExtensionSide* sizing) {
    SSL_CTX* ctx = context(false, version, version == kTls13 ? nullptr : "PSK-AES128-GCM-SHA256",
                           nullptr, SSL_OP_TLSEXT_PADDING);
    if (!with_psk) SSL_CTX_set_psk_client_callback(ctx, nullptr);
    if (version == kTls13) {
      // Short lists leave room below 512 beside the ticket.
      EXPECT_EQ(SSL_CTX_set_ciphersuites(ctx, "TLS_AES_128_GCM_SHA256"), 1);
      EXPECT_EQ(SSL_CTX_ctrl(ctx, SSL_CTRL_SET_GROUPS_LIST, 0, const_cast<char*>("X25519")), 1);
      EXPECT_EQ(SSL_CTX_ctrl(ctx, SSL_CTRL_SET_SIGALGS_LIST, 0, const_cast<char*>("ECDSA+SHA256")),
                1);
    }
    EXPECT_EQ(SSL_CTX_add_custom_ext(ctx, kOwnType, SSL_EXT_CLIENT_HELLO, add_own, nullptr, sizing,
                                     nullptr, nullptr),
              1);
    return ctx;
  }

  static int number_after(const std::string& text, const std::string& label) {
    const std::size_t at = text.find(label);
    return at == std::string::npos ? -1 : std::stoi(text.substr(at + label.size()));
  }

  // One connection to the peer (resuming `session` when given), a line
  // echoed; what the peer saw of its hello.
  SeenHello connect_once(int port, SSL_CTX* ctx, bool padding, SSL_SESSION* session,
                         const PeerProcess& server, SSL_SESSION** ticket = nullptr) {
    const std::size_t from = server.output().size();
    SSL* s = SSL_new(ctx);
    if (!padding) SSL_clear_options(s, SSL_OP_TLSEXT_PADDING);
    if (session != nullptr) EXPECT_EQ(SSL_set_session(s, session), 1);
    const int fd = connect_loopback(port);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(SSL_set_fd(s, fd), 1);
    EXPECT_EQ(SSL_connect(s), 1) << first_error() << "\n" << server.output();
    if (session != nullptr) EXPECT_EQ(SSL_session_reused(s), 1);
    echo_line(s, "hello from quorza\n");
    if (ticket != nullptr) *ticket = SSL_get1_session(s);
    SSL_shutdown(s);
    SSL_free(s);
    BIO_closesocket(fd);
    const std::string seen = server.output().substr(from);
    return {number_after(seen, "- client hello "), number_after(seen, "- padding ")};
  }

  // Sizes the hello to each row of the window at or above the size of
  // the rest and checks what arrives; the hello without our extension's
  // bytes and padding measures the rest, whose size is the result.
  int expect_window(int port, SSL_CTX* ctx, ExtensionSide* sizing, SSL_SESSION* session,
                    const PeerProcess& server) {
    sizing->data.clear();
    const SeenHello base = connect_once(port, ctx, false, session, server);
    EXPECT_GT(base.size, 0) << server.output();
    EXPECT_EQ(base.padding, -1);
    for (const Window& w : kWindow) {
      if (w.unpadded < base.size) continue;
      SCOPED_TRACE(w.unpadded);
      sizing->data.assign(static_cast<std::size_t>(w.unpadded - base.size), 0x5a);
      const SeenHello seen = connect_once(port, ctx, true, session, server);
      EXPECT_EQ(seen.size, w.size) << server.output();
      EXPECT_EQ(seen.padding, w.padding);
    }
    return base.size;
  }
};

TEST_F(TlsPaddingGnutls, Tls12HellosInTheWindowArePaddedTo512) {
  const int port = free_loopback_port();
  PeerProcess server;
  ASSERT_TRUE(start_peer_server(server, port, kTls12Psk, 0)) << server.output();
  ExtensionSide sizing;
  SSL_CTX* ctx = sized_context(kTls12, true, &sizing);
  // The smallest hello is below the window: every row was run.
  EXPECT_LE(expect_window(port, ctx, &sizing, nullptr, server), 255);
  SSL_CTX_free(ctx);
}

TEST_F(TlsPaddingGnutls, Tls13ResumptionCountsThePreSharedKeyThatFollows) {
  const int port = free_loopback_port();
  PeerProcess server;
  ASSERT_TRUE(start_peer_server(server, port, kTls13Psk, 0)) << server.output();
  ExtensionSide sizing;
  SSL_CTX* first = sized_context(kTls13, true, &sizing);
  SSL_SESSION* session = nullptr;
  connect_once(port, first, false, nullptr, server, &session);
  ASSERT_NE(session, nullptr);
  ASSERT_EQ(SSL_SESSION_has_ticket(session), 1);
  // Resumption alone: no external key beside the ticket.
  SSL_CTX* resuming = sized_context(kTls13, false, &sizing);
  // The ticket makes the smallest hello larger than the first rows.
  EXPECT_LE(expect_window(port, resuming, &sizing, session, server), 507);
  SSL_SESSION_free(session);
  SSL_CTX_free(resuming);
  SSL_CTX_free(first);
}

}  // namespace
