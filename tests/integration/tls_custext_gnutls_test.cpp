// Custom hello extensions against GnuTLS's library in both roles: each way
// of registering one, in TLS 1.2 (ClientHello and ServerHello) and TLS 1.3
// (ClientHello and EncryptedExtensions, and both ClientHellos around a
// HelloRetryRequest); the peer reports what our side sent, our callbacks
// what the peer sent. A server answers only a client that asked, TLS 1.3
// leaves old-style registrations out, and a refusing callback ends the
// handshake with its alert.
// Through the interface, over the stand-in's socket library.
#include "integration/tls_custext_peer.h"

namespace {

using namespace qz_test;

constexpr char kTls12Psk[] = "NORMAL:-VERS-ALL:+VERS-TLS1.2:-KX-ALL:+PSK";
constexpr char kTls13Psk[] = "NORMAL:-VERS-ALL:+VERS-TLS1.3:-KX-ALL:+ECDHE-PSK:+DHE-PSK";
constexpr char kOurHex[] = "717a0001";
constexpr unsigned kTls12Hellos = SSL_EXT_CLIENT_HELLO | SSL_EXT_TLS1_2_SERVER_HELLO;
constexpr unsigned kTls13Hellos = SSL_EXT_CLIENT_HELLO | SSL_EXT_TLS1_3_ENCRYPTED_EXTENSIONS;

enum class Registration {
  kOldStyle,         // SSL_CTX_add_client/server_custom_ext with every callback
  kOldStyleNoneSet,  // the same without callbacks: an empty extension
  kContext,          // SSL_CTX_add_custom_ext for both roles
  kContextNoAdd,     // the same without an add callback
};

struct Case {
  const char* name;
  int version;
  Registration registration;
  unsigned context;          // of a context registration
  const char* client_sends;  // what the peer receives from our client; null: nothing
  const char* server_sends;  // ... from our server
  bool parses;               // our parse callback sees the peer's copy
  unsigned client_parse_context;
  // A HelloRetryRequest between two ClientHellos, each with the
  // extension: the groups the server side is limited to.
  const char* peer_server_groups = "";
  const char* our_server_groups = nullptr;
  int hellos = 1;
};

const Case kCases[] = {
    {"TLS 1.2 old style", kTls12, Registration::kOldStyle, 0, kOurHex, kOurHex, true, 0},
    {"TLS 1.2 old style without callbacks", kTls12, Registration::kOldStyleNoneSet, 0, "", "",
     false, 0},
    {"TLS 1.2 with contexts", kTls12, Registration::kContext, kTls12Hellos, kOurHex, kOurHex, true,
     SSL_EXT_TLS1_2_SERVER_HELLO},
    {"TLS 1.3 with contexts", kTls13, Registration::kContext, kTls13Hellos, kOurHex, kOurHex, true,
     SSL_EXT_TLS1_3_ENCRYPTED_EXTENSIONS},
    {"TLS 1.3 without an add callback", kTls13, Registration::kContextNoAdd, kTls13Hellos, "",
     nullptr, true, SSL_EXT_TLS1_3_ENCRYPTED_EXTENSIONS},
    {"TLS 1.3 after a HelloRetryRequest", kTls13, Registration::kContext, kTls13Hellos, kOurHex,
     kOurHex, true, SSL_EXT_TLS1_3_ENCRYPTED_EXTENSIONS, ":-GROUP-ALL:+GROUP-SECP384R1", "P-384",
     2},
};

// Our end over loopback facing the peer in the other role, released at the
// end of its scope (the peer stopped last).
struct Joined {
  PeerProcess peer;
  int listener = -1;
  int fd = -1;
  SSL_CTX* ctx = nullptr;
  SSL* s = nullptr;

  Joined() = default;
  Joined(const Joined&) = delete;
  Joined& operator=(const Joined&) = delete;
  ~Joined() {
    SSL_free(s);
    SSL_CTX_free(ctx);
    if (fd >= 0) BIO_closesocket(fd);
    if (listener >= 0) BIO_closesocket(listener);
  }
};

class TlsCustextGnutls : public CustomExtensionPeerTest {
 protected:
  static const char* priority(int version) { return version == kTls13 ? kTls13Psk : kTls12Psk; }

  SSL_CTX* registered_context(bool server, const Case& c, ExtensionSide* side) {
    SSL_CTX* ctx = context(server, c.version,
                           c.version == kTls13 ? nullptr : "PSK-AES128-GCM-SHA256", nullptr, 0);
    if (server && c.our_server_groups != nullptr) {
      EXPECT_EQ(
          SSL_CTX_ctrl(ctx, SSL_CTRL_SET_GROUPS_LIST, 0, const_cast<char*>(c.our_server_groups)),
          1);
    }
    int registered = 0;
    // The call forms are macros: each role names its own.
    const bool all = c.registration == Registration::kOldStyle;
    switch (c.registration) {
      case Registration::kOldStyle:
      case Registration::kOldStyleNoneSet:
        registered = server
                         ? SSL_CTX_add_server_custom_ext(ctx, kOwnType, all ? add_own_old : nullptr,
                                                         all ? free_own_old : nullptr, side,
                                                         all ? parse_own_old : nullptr, side)
                         : SSL_CTX_add_client_custom_ext(ctx, kOwnType, all ? add_own_old : nullptr,
                                                         all ? free_own_old : nullptr, side,
                                                         all ? parse_own_old : nullptr, side);
        break;
      case Registration::kContext:
        registered = SSL_CTX_add_custom_ext(ctx, kOwnType, c.context, add_own, free_own, side,
                                            parse_own, side);
        break;
      case Registration::kContextNoAdd:
        registered = SSL_CTX_add_custom_ext(ctx, kOwnType, c.context, nullptr, nullptr, nullptr,
                                            parse_own, side);
        break;
    }
    EXPECT_EQ(registered, 1);
    return ctx;
  }

  // Our side, registered as the case says, joined to the peer in the
  // other role (announcing `type`, 0: none), before the handshake.
  void join(Joined& j, bool our_server, const Case& c, const char* peer_priority, unsigned type,
            ExtensionSide* side) {
    int port = 0;
    if (our_server) {
      j.listener = listen_loopback(&port);
      ASSERT_TRUE(start_peer_client(j.peer, port, peer_priority, type));
      j.fd = BIO_accept_ex(j.listener, nullptr, 0);
    } else {
      port = free_loopback_port();
      ASSERT_TRUE(start_peer_server(j.peer, port, peer_priority, type)) << j.peer.output();
      j.fd = connect_loopback(port);
    }
    ASSERT_GE(j.fd, 0);
    j.ctx = registered_context(our_server, c, side);
    j.s = SSL_new(j.ctx);
    ASSERT_EQ(SSL_set_fd(j.s, j.fd), 1);
  }

  // The peer's client completes the handshake of the case's version with
  // our server and its line is echoed.
  void serve_peer_client(Joined& j, const Case& c, const char* peer_priority, unsigned type,
                         ExtensionSide* side) {
    ASSERT_NO_FATAL_FAILURE(join(j, true, c, peer_priority, type, side));
    ASSERT_EQ(SSL_accept(j.s), 1) << first_error() << "\n" << j.peer.output();
    EXPECT_EQ(SSL_version(j.s), c.version);
    serve_echo(j.s, j.peer);
  }

  static void expect_peer_received(const PeerProcess& peer, const char* hex) {
    if (hex != nullptr) {
      EXPECT_NE(peer.output().find(peer_received(hex)), std::string::npos) << peer.output();
    } else {
      EXPECT_EQ(peer.output().find("- extension "), std::string::npos) << peer.output();
    }
  }

  static void expect_saw_peer(const ExtensionSide& side, const Case& c) {
    EXPECT_EQ(side.parsed, c.parses);
    if (c.parses) EXPECT_EQ(side.parsed_hex, kPeerDataHex);
    EXPECT_EQ(side.frees, side.adds);
  }

  // The first reason on the queue (which it empties).
  static int first_reason() {
    const unsigned long e = ERR_get_error();
    ERR_clear_error();
    return ERR_GET_REASON(e);
  }

  // Waits for the peer to report its failed handshake.
  static bool peer_reports(const PeerProcess& peer, const std::string& line) {
    for (int i = 0; i < 200 && peer.output().find(line) == std::string::npos; ++i) {
      std::this_thread::sleep_for(10ms);
    }
    return peer.output().find(line) != std::string::npos;
  }
};

TEST_F(TlsCustextGnutls, OurClientAndTheGnutlsServerExchangeExtensions) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string peer_priority = std::string(priority(c.version)) + c.peer_server_groups;
    ExtensionSide side;
    Joined j;
    ASSERT_NO_FATAL_FAILURE(join(j, false, c, peer_priority.c_str(), kOwnType, &side));
    ASSERT_EQ(SSL_connect(j.s), 1) << first_error() << "\n" << j.peer.output();
    EXPECT_EQ(SSL_version(j.s), c.version);
    echo_line(j.s, "hello from quorza\n");
    expect_peer_received(j.peer, c.client_sends);
    expect_saw_peer(side, c);
    if (c.parses && c.registration != Registration::kOldStyle) {
      EXPECT_EQ(side.parse_contexts, std::vector<unsigned>{c.client_parse_context});
    }
    // Each ClientHello asked for the extension afresh.
    if (c.registration == Registration::kContext) EXPECT_EQ(side.adds, c.hellos);
    SSL_shutdown(j.s);
  }
}

TEST_F(TlsCustextGnutls, TheGnutlsClientAndOurServerExchangeExtensions) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ExtensionSide side;
    Joined j;
    ASSERT_NO_FATAL_FAILURE(serve_peer_client(j, c, priority(c.version), kOwnType, &side));
    expect_peer_received(j.peer, c.server_sends);
    expect_saw_peer(side, c);
    if (c.parses && c.registration != Registration::kOldStyle) {
      EXPECT_EQ(side.parse_contexts, std::vector<unsigned>(c.hellos, SSL_EXT_CLIENT_HELLO));
    }
  }
}

// A client that does not send the extension gets no answer: our server's
// add callback is not even asked.
TEST_F(TlsCustextGnutls, OurServerAnswersOnlyAClientThatSentTheExtension) {
  for (const Case& c : {kCases[2], kCases[3]}) {
    SCOPED_TRACE(c.name);
    ExtensionSide side;
    Joined j;
    ASSERT_NO_FATAL_FAILURE(serve_peer_client(j, c, priority(c.version), 0, &side));
    EXPECT_EQ(side.adds, 0);
    EXPECT_FALSE(side.parsed);
    expect_peer_received(j.peer, nullptr);
  }
}

// Old-style registrations belong to TLS 1.2 and below. Our TLS 1.3 server
// neither takes the client's copy nor answers it; our client still offers
// it (a ClientHello may end in TLS 1.2), and an answer in EncryptedExtensions,
// a message the registration does not name, ends the handshake.
TEST_F(TlsCustextGnutls, Tls13LeavesOldStyleRegistrationsOut) {
  const Case old_style = {
      "TLS 1.3 old style", kTls13, Registration::kOldStyle, 0, nullptr, nullptr, false, 0};
  {
    ExtensionSide side;
    Joined j;
    ASSERT_NO_FATAL_FAILURE(serve_peer_client(j, old_style, kTls13Psk, kOwnType, &side));
    EXPECT_EQ(side.adds, 0);
    EXPECT_FALSE(side.parsed);
    expect_peer_received(j.peer, nullptr);
  }
  ExtensionSide side;
  Joined j;
  ASSERT_NO_FATAL_FAILURE(join(j, false, old_style, kTls13Psk, kOwnType, &side));
  EXPECT_LE(SSL_connect(j.s), 0);
  EXPECT_EQ(first_reason(), SSL_R_BAD_EXTENSION);
  EXPECT_FALSE(side.parsed);
  EXPECT_TRUE(peer_reports(j.peer, peer_received(kOurHex))) << j.peer.output();
}

struct Refusal {
  const char* name;
  bool our_server;
  int add_result;
  int parse_result;
  int alert;
  int reason;
};

const Refusal kRefusals[] = {
    {"our client's parse callback refuses", false, 1, 0, SSL_AD_ILLEGAL_PARAMETER,
     SSL_R_BAD_EXTENSION},
    {"our server's parse callback refuses", true, 1, -1, SSL_AD_ILLEGAL_PARAMETER,
     SSL_R_BAD_EXTENSION},
    {"our server's add callback fails", true, -1, 1, SSL_AD_HANDSHAKE_FAILURE,
     SSL_R_CALLBACK_FAILED},
};

// The handshake ends on our side with the reason, and the peer receives
// the alert the callback chose. A TLS 1.3 client has no write keys before
// the server's Finished, so its alert about EncryptedExtensions goes out in
// the clear, which GnuTLS, expecting an encrypted record, only sees fail.
TEST_F(TlsCustextGnutls, ARefusingCallbackEndsTheHandshakeWithItsAlert) {
  for (const Case& c : {kCases[2], kCases[3]}) {
    for (const Refusal& r : kRefusals) {
      SCOPED_TRACE(std::string(c.name) + ": " + r.name);
      ExtensionSide side;
      side.add_result = r.add_result;
      side.parse_result = r.parse_result;
      side.alert = r.alert;
      Joined j;
      ASSERT_NO_FATAL_FAILURE(join(j, r.our_server, c, priority(c.version), kOwnType, &side));
      EXPECT_LE(r.our_server ? SSL_accept(j.s) : SSL_connect(j.s), 0);
      EXPECT_EQ(first_reason(), r.reason);
      const bool in_the_clear = !r.our_server && c.version == kTls13;
      EXPECT_TRUE(peer_reports(
          j.peer, in_the_clear ? "*** handshake: " : "(alert " + std::to_string(r.alert) + ")"))
          << j.peer.output();
    }
  }
}

}  // namespace
