// TLS 1.2 against GnuTLS in both roles, beyond the suites: resumption by
// session id and by ticket, renegotiation from either side with secure and
// legacy peers, the fallback signal, server names and ALPN.
#include "integration/gnutls_peer_test.h"

namespace {

using namespace qz_test;

// Runs our TLS 1.2 client and server against gnutls-serv and gnutls-cli, each started as a process
// of its own, mostly with one PSK suite. As a client, a test starts the peer on a free port, makes
// the connection with connect_ssl, runs the handshake itself and finishes with end_client. As a
// server, it listens before it starts the peer, so that the port is already open when the peer
// connects. Refused handshakes are told apart by the reason of the first queued error, which
// differs for a refusal of our own and an alert from the peer.
constexpr char kPriority[] = "NORMAL:-VERS-ALL:+VERS-TLS1.2:-KX-ALL:+PSK:-CIPHER-ALL:+AES-128-GCM";
// The same suite, but the peer does not signal secure renegotiation, which makes it a legacy peer
// to our side.
constexpr char kLegacyPriority[] =
    "NORMAL:-VERS-ALL:+VERS-TLS1.2:-KX-ALL:+PSK:-CIPHER-ALL:+AES-128-GCM:"
    "%DISABLE_SAFE_RENEGOTIATION";
// Our library's name for the one suite that the two priority strings above leave enabled.
constexpr char kCipher[] = "PSK-AES128-GCM-SHA256";
// Answers of the ALPN selection callback.
constexpr int kAlpnOk = 0;
// Makes the server end the handshake with a fatal alert, where 0 accepts the chosen protocol.
constexpr int kAlpnFatal = 2;

// An alert received from the peer is queued with this offset added: inappropriate_fallback is
// alert 86, so its reason is 1000 + 86 = 1086. A refusal that our own side decides on has a plain
// SSL_R_ reason instead.
int alert_reason(int alert) { return SSL_AD_REASON_OFFSET + alert; }

class Tls12GnutlsSessions : public GnutlsPeerTest {
 protected:
  SSL_CTX* tls12(bool server, unsigned long options = 0) {
    return context(server, kTls12, kCipher, nullptr, options);
  }

  // Our client's connection to `port` with a handshake done, or null.
  SSL* connect_ssl(SSL_CTX* ctx, int port, SSL_SESSION* resume = nullptr) {
    SSL* s = SSL_new(ctx);
    // The fixture remembers one client socket, so a connection must be ended with end_client
    // before the next one is made.
    fd_ = connect_loopback(port);
    EXPECT_GE(fd_, 0);
    EXPECT_EQ(SSL_set_fd(s, fd_), 1);
    // A session has to be set before the handshake, because it is offered in the ClientHello.
    if (resume != nullptr) EXPECT_EQ(SSL_set_session(s, resume), 1);
    // SSL_connect has not been called yet: callers can still set a server name, and some expect
    // the handshake to fail.
    return s;
  }
  void end_client(SSL* s) {
    // The shutdown comes before the free, because freeing a connection that was not shut down
    // marks its session as bad for resumption. The result is not checked, as this also runs after
    // handshakes that failed.
    SSL_shutdown(s);
    SSL_free(s);
    // SSL_set_fd does not hand over the socket, so SSL_free leaves it open and it is closed here.
    BIO_closesocket(fd_);
  }

  // The reason of the first error queued, clearing the queue.
  static int first_reason() {
    // The oldest error is the cause and later ones may only follow from it. Clearing the rest
    // keeps them out of the next check.
    const int reason = ERR_GET_REASON(ERR_get_error());
    ERR_clear_error();
    return reason;
  }

  int fd_ = -1;
};

// Resumption: the first connection leaves a session that the second
// resumes, by id where tickets are off on both sides, else by ticket.
struct Resumption {
  const char* name;
  // Used for our side in both roles, while each of the two argument lists goes to the peer program
  // of one role.
  unsigned long our_options;
  std::vector<std::string> server_arguments;
  std::vector<std::string> client_arguments;
};

// In the first row tickets are off at both ends, which leaves only the session id. In the second,
// --nodb takes away gnutls-serv's session store, so resuming there has to come from a ticket.
const Resumption kResumptions[] = {
    {"by session id", SSL_OP_NO_TICKET, {"--noticket"}, {"--noticket"}},
    {"by ticket", 0, {"--nodb"}, {}},
};

TEST_F(Tls12GnutlsSessions, OurClientResumesAtGnutlsServ) {
  for (const Resumption& r : kResumptions) {
    SCOPED_TRACE(r.name);
    const int port = free_loopback_port();
    PeerProcess server;
    ASSERT_TRUE(start_server(server, port, kPriority, r.server_arguments)) << server.output();
    SSL_CTX* ctx = tls12(false, r.our_options);
    SSL* first = connect_ssl(ctx, port);
    ASSERT_EQ(SSL_connect(first), 1) << first_error();
    echo_line(first, "first\n");
    // get1 takes a reference of its own, so the session outlives the connection freed by
    // end_client; SSL_SESSION_free gives it back after the second connection.
    SSL_SESSION* session = SSL_get1_session(first);
    end_client(first);

    // The same context serves both connections, but the session is passed explicitly, since a
    // client does not pick one by itself.
    SSL* second = connect_ssl(ctx, port, session);
    ASSERT_EQ(SSL_connect(second), 1) << first_error() << "\n" << server.output();
    EXPECT_EQ(SSL_session_reused(second), 1);
    echo_line(second, "second\n");
    end_client(second);
    SSL_SESSION_free(session);
    SSL_CTX_free(ctx);
  }
}

TEST_F(Tls12GnutlsSessions, GnutlsCliResumesAtOurServer) {
  for (const Resumption& r : kResumptions) {
    SCOPED_TRACE(r.name);
    int port = 0;
    const int listener = listen_loopback(&port);
    // Made once for both rounds: the context holds the session cache and the ticket keys, so a new
    // one in the second round could not resume the first round's session.
    SSL_CTX* ctx = tls12(true, r.our_options);
    PeerProcess client;
    // With -r gnutls-cli connects, disconnects and connects again with the saved session, which is
    // why two connections are accepted below.
    std::vector<std::string> more = {"-r"};
    more.insert(more.end(), r.client_arguments.begin(), r.client_arguments.end());
    start_client(client, port, kTls12, kPriority, more);
    if (!peer_running()) return;
    for (int round = 0; round < 2; ++round) {
      const int fd = BIO_accept_ex(listener, nullptr, 0);
      ASSERT_GE(fd, 0);
      SSL* s = SSL_new(ctx);
      ASSERT_EQ(SSL_set_fd(s, fd), 1);
      ASSERT_EQ(SSL_accept(s), 1) << first_error() << "\n" << client.output();
      // The round number is also the expected answer: 0 for the full handshake, 1 for the resumed
      // one.
      EXPECT_EQ(SSL_session_reused(s), round);
      if (round == 0) {
        // The peer ends its first connection right after the handshake;
        // a session stays in the cache only when we end it properly too.
        char byte = 0;
        // 0 means that the peer's close_notify was read. SSL_shutdown can therefore return 1 at
        // once, as both directions are then closed.
        EXPECT_EQ(SSL_read(s, &byte, 1), 0);
        EXPECT_EQ(SSL_shutdown(s), 1);
      } else {
        talk_and_close(s, client);
      }
      SSL_free(s);
      BIO_closesocket(fd);
    }
    SSL_CTX_free(ctx);
    BIO_closesocket(listener);
  }
}

// Renegotiation that gnutls-cli starts (-e) against our server: secure
// peers renegotiate unless we refuse renegotiation altogether; legacy
// peers only where unsafe legacy renegotiation is allowed.
struct PeerRenegotiation {
  const char* name;
  // Table rows must use the named constants, because the test compares this pointer, not the text,
  // with kPriority.
  const char* priority;
  unsigned long our_options;
  bool renegotiates;
};

const PeerRenegotiation kPeerRenegotiations[] = {
    {"secure", kPriority, 0, true},
    {"secure, refused by option", kPriority, SSL_OP_NO_RENEGOTIATION, false},
    {"legacy, refused", kLegacyPriority, 0, false},
    {"legacy, allowed by option", kLegacyPriority, SSL_OP_ALLOW_UNSAFE_LEGACY_RENEGOTIATION, true},
};

TEST_F(Tls12GnutlsSessions, GnutlsCliRenegotiatesWithOurServer) {
  for (const PeerRenegotiation& r : kPeerRenegotiations) {
    SCOPED_TRACE(r.name);
    int port = 0;
    const int listener = listen_loopback(&port);
    PeerProcess client;
    start_client(client, port, kTls12, r.priority, {"-e"});
    if (!peer_running()) return;
    const int fd = BIO_accept_ex(listener, nullptr, 0);
    ASSERT_GE(fd, 0);
    // A new context for each row starts the renegotiation counter at 0, so the exact count of 1
    // below belongs to this connection.
    SSL_CTX* ctx = tls12(true, r.our_options);
    SSL* s = SSL_new(ctx);
    ASSERT_EQ(SSL_set_fd(s, fd), 1);
    ASSERT_EQ(SSL_accept(s), 1) << first_error() << "\n" << client.output();
    // A comparison of addresses: the rows with kPriority expect a peer that signals secure
    // renegotiation, the legacy rows one that does not.
    EXPECT_EQ(SSL_ctrl(s, SSL_CTRL_GET_RI_SUPPORT, 0, nullptr), r.priority == kPriority ? 1 : 0);
    if (r.renegotiates) {
      talk_and_close(s, client);
      EXPECT_EQ(SSL_CTX_ctrl(ctx, SSL_CTRL_SESS_ACCEPT_RENEGOTIATE, 0, nullptr), 1);
      EXPECT_NE(client.output().find("ReHandshake was completed"), std::string::npos)
          << client.output();
    } else {
      // Each new attempt of the peer meets a no_renegotiation warning
      // until it gives up.
      char line[64];
      // No application data arrives, since the peer gives up instead of sending a line; the read
      // is what makes our side process its attempts.
      EXPECT_LE(SSL_read(s, line, sizeof line), 0);
      EXPECT_NE(client.wait(5s), 0);
      EXPECT_NE(client.output().find("No renegotiation is allowed"), std::string::npos)
          << client.output();
      ERR_clear_error();
    }
    SSL_free(s);
    SSL_CTX_free(ctx);
    BIO_closesocket(fd);
    BIO_closesocket(listener);
  }
}

TEST_F(Tls12GnutlsSessions, OurClientRenegotiatesWithGnutlsServ) {
  const int port = free_loopback_port();
  PeerProcess server;
  ASSERT_TRUE(start_server(server, port, kPriority)) << server.output();
  SSL_CTX* ctx = tls12(false);
  SSL* s = connect_ssl(ctx, port);
  ASSERT_EQ(SSL_connect(s), 1) << first_error();
  echo_line(s, "before\n");
  // Only marks the connection; the SSL_do_handshake that follows runs the new handshake.
  ASSERT_EQ(SSL_renegotiate(s), 1);
  ASSERT_EQ(SSL_do_handshake(s), 1) << first_error() << "\n" << server.output();
  // As a client we run the whole handshake in that call, so nothing is pending afterwards. The
  // server's case in the next test differs.
  EXPECT_EQ(SSL_renegotiate_pending(s), 0);
  EXPECT_EQ(SSL_CTX_ctrl(ctx, SSL_CTRL_SESS_CONNECT_RENEGOTIATE, 0, nullptr), 1);
  echo_line(s, "after\n");
  end_client(s);
  SSL_CTX_free(ctx);
}

TEST_F(Tls12GnutlsSessions, OurServerAsksGnutlsCliToRenegotiate) {
  int port = 0;
  const int listener = listen_loopback(&port);
  PeerProcess client;
  start_client(client, port, kTls12, kPriority);
  if (!peer_running()) return;
  const int fd = BIO_accept_ex(listener, nullptr, 0);
  ASSERT_GE(fd, 0);
  SSL_CTX* ctx = tls12(true);
  SSL* s = SSL_new(ctx);
  ASSERT_EQ(SSL_set_fd(s, fd), 1);
  ASSERT_EQ(SSL_accept(s), 1) << first_error() << "\n" << client.output();
  ASSERT_EQ(SSL_renegotiate(s), 1);
  ASSERT_EQ(SSL_do_handshake(s), 1) << first_error();
  // Still pending: for a server the SSL_do_handshake above only sends the HelloRequest and returns
  // 1 without waiting for the client's answer.
  EXPECT_EQ(SSL_renegotiate_pending(s), 1);
  // The peer answers the HelloRequest with a new handshake, which our next
  // read runs. GnuTLS takes no application data in between: its line
  // follows once the peer is inside that handshake.
  for (int i = 0; i < 200 && client.output().find("rehandshake request") == std::string::npos;
       ++i) {
    // At most 200 turns of 10 ms, about two seconds. If the peer's message never shows up, the
    // test goes on and the checks below report it.
    std::this_thread::sleep_for(10ms);
  }
  talk_and_close(s, client);
  EXPECT_EQ(SSL_renegotiate_pending(s), 0);
  EXPECT_NE(client.output().find("Rehandshake was performed"), std::string::npos)
      << client.output();
  SSL_free(s);
  SSL_CTX_free(ctx);
  BIO_closesocket(fd);
  BIO_closesocket(listener);
}

// Our client with a legacy server (no renegotiation_info): it connects
// while legacy servers are allowed (the default), not otherwise.
TEST_F(Tls12GnutlsSessions, OurClientWithALegacyServer) {
  for (const bool allowed : {true, false}) {
    SCOPED_TRACE(allowed ? "allowed" : "refused");
    const int port = free_loopback_port();
    PeerProcess server;
    ASSERT_TRUE(start_server(server, port, kLegacyPriority)) << server.output();
    SSL_CTX* ctx = tls12(false);
    EXPECT_NE(SSL_CTX_get_options(ctx) & SSL_OP_LEGACY_SERVER_CONNECT, 0u);
    // Cleared on the context before connect_ssl calls SSL_new, because a connection copies its
    // options from the context when it is made.
    if (!allowed) SSL_CTX_clear_options(ctx, SSL_OP_LEGACY_SERVER_CONNECT);
    SSL* s = connect_ssl(ctx, port);
    if (allowed) {
      ASSERT_EQ(SSL_connect(s), 1) << first_error();
      EXPECT_EQ(SSL_ctrl(s, SSL_CTRL_GET_RI_SUPPORT, 0, nullptr), 0);
      echo_line(s, "legacy\n");
    } else {
      EXPECT_EQ(SSL_connect(s), -1);
      // Our client refuses by itself here, so this is a plain reason without the alert offset.
      EXPECT_EQ(first_reason(), SSL_R_UNSAFE_LEGACY_RENEGOTIATION_DISABLED);
    }
    end_client(s);
    SSL_CTX_free(ctx);
  }
}

// A client that falls back to TLS 1.1 says so; a server that could do
// TLS 1.2 refuses it with inappropriate_fallback.
TEST_F(Tls12GnutlsSessions, FallbackSignalBothWays) {
  // AES-GCM suites exist only from TLS 1.2 on, so the fallback cases use AES-128-CBC with SHA1.
  constexpr char kTls11Priority[] =
      "NORMAL:-VERS-ALL:+VERS-TLS1.1:-KX-ALL:+PSK:-CIPHER-ALL:+AES-128-CBC:-MAC-ALL:+SHA1";
  {
    SCOPED_TRACE("our client falls back");
    const int port = free_loopback_port();
    PeerProcess server;
    // The server must offer TLS 1.2 as well, since a fallback is inappropriate only if the server
    // supports more than the client offered.
    ASSERT_TRUE(start_server(server, port,
                             "NORMAL:-VERS-ALL:+VERS-TLS1.2:+VERS-TLS1.1:-KX-ALL:+PSK:-CIPHER-ALL:"
                             "+AES-128-CBC:-MAC-ALL:+SHA1"))
        << server.output();
    SSL_CTX* ctx = context(false, kTls11, "PSK-AES128-CBC-SHA:@SECLEVEL=0", nullptr, 0);
    // Adds the fallback signal to the cipher list of the ClientHello; it does not lower the
    // version, which the context already fixes at TLS 1.1.
    SSL_CTX_ctrl(ctx, SSL_CTRL_MODE, SSL_MODE_SEND_FALLBACK_SCSV, nullptr);
    SSL* s = connect_ssl(ctx, port);
    EXPECT_EQ(SSL_connect(s), -1);
    EXPECT_EQ(first_reason(), alert_reason(SSL_AD_INAPPROPRIATE_FALLBACK));
    end_client(s);
    SSL_CTX_free(ctx);
  }
  {
    SCOPED_TRACE("gnutls-cli falls back");
    int port = 0;
    const int listener = listen_loopback(&port);
    PeerProcess client;
    start_client(client, port, kTls11, std::string(kTls11Priority) + ":%FALLBACK_SCSV");
    if (!peer_running()) return;
    const int fd = BIO_accept_ex(listener, nullptr, 0);
    ASSERT_GE(fd, 0);
    SSL_CTX* ctx = context(true, kTls11, "PSK-AES128-CBC-SHA:@SECLEVEL=0", nullptr, 0);
    // Raises our server's highest version above the TLS 1.1 that the client offers. Without a
    // higher version the signal would give the server no reason to refuse.
    SSL_CTX_ctrl(ctx, SSL_CTRL_SET_MAX_PROTO_VERSION, kTls12, nullptr);
    SSL* s = SSL_new(ctx);
    ASSERT_EQ(SSL_set_fd(s, fd), 1);
    EXPECT_EQ(SSL_accept(s), -1);
    // Our server found the fallback itself, so the reason is the library's own. In the block above
    // the same refusal came in as an alert.
    EXPECT_EQ(first_reason(), SSL_R_INAPPROPRIATE_FALLBACK);
    EXPECT_NE(client.wait(5s), 0);
    SSL_free(s);
    SSL_CTX_free(ctx);
    BIO_closesocket(fd);
    BIO_closesocket(listener);
  }
}

// A TLS 1.3 server that settles on TLS 1.2 marks its random; a client
// that offered only TLS 1.2 takes no offence at the mark.
TEST_F(Tls12GnutlsSessions, DowngradeMarkOnlyStopsClientsThatOfferedMore) {
  const int port = free_loopback_port();
  PeerProcess server;
  ASSERT_TRUE(start_server(server, port,
                           "NORMAL:-VERS-ALL:+VERS-TLS1.3:+VERS-TLS1.2:-KX-ALL:+PSK:+ECDHE-PSK:"
                           "-CIPHER-ALL:+AES-128-GCM"))
      << server.output();
  SSL_CTX* ctx = tls12(false);
  SSL* s = connect_ssl(ctx, port);
  ASSERT_EQ(SSL_connect(s), 1) << first_error();
  // Shows that the server, which also has TLS 1.3, really settled on the lower version, the case
  // in which it puts the mark in its random.
  EXPECT_EQ(SSL_version(s), kTls12);
  echo_line(s, "downgraded\n");
  end_client(s);
  SSL_CTX_free(ctx);
}

TEST_F(Tls12GnutlsSessions, ServerNameBothWays) {
  {
    SCOPED_TRACE("gnutls-cli names our server");
    int port = 0;
    const int listener = listen_loopback(&port);
    PeerProcess client;
    start_client(client, port, kTls12, kPriority, {"--sni-hostname=service.example"});
    if (!peer_running()) return;
    const int fd = BIO_accept_ex(listener, nullptr, 0);
    ASSERT_GE(fd, 0);
    SSL_CTX* ctx = tls12(true);
    SSL* s = SSL_new(ctx);
    ASSERT_EQ(SSL_set_fd(s, fd), 1);
    ASSERT_EQ(SSL_accept(s), 1) << first_error() << "\n" << client.output();
    ASSERT_NE(SSL_get_servername(s, TLSEXT_NAMETYPE_host_name), nullptr);
    EXPECT_STREQ(SSL_get_servername(s, TLSEXT_NAMETYPE_host_name), "service.example");
    talk_and_close(s, client);
    SSL_free(s);
    SSL_CTX_free(ctx);
    BIO_closesocket(fd);
    BIO_closesocket(listener);
  }
  // The first name is the one the server is given, the second is unknown to it and, with
  // --sni-hostname-fatal, ends the handshake.
  for (const char* name : {"service.example", "elsewhere.example"}) {
    SCOPED_TRACE(name);
    const int port = free_loopback_port();
    PeerProcess server;
    ASSERT_TRUE(start_server(server, port, kPriority,
                             {"--sni-hostname=service.example", "--sni-hostname-fatal"}))
        << server.output();
    SSL_CTX* ctx = tls12(false);
    SSL* s = connect_ssl(ctx, port);
    // Set before SSL_connect, because the name travels in the ClientHello. The cast is needed as
    // SSL_ctrl takes a non-const pointer.
    ASSERT_EQ(SSL_ctrl(s, SSL_CTRL_SET_TLSEXT_HOSTNAME, TLSEXT_NAMETYPE_host_name,
                       const_cast<char*>(name)),
              1);
    if (std::strcmp(name, "service.example") == 0) {
      ASSERT_EQ(SSL_connect(s), 1) << first_error() << "\n" << server.output();
      echo_line(s, "named\n");
    } else {
      EXPECT_EQ(SSL_connect(s), -1);
      EXPECT_EQ(first_reason(), alert_reason(SSL_AD_UNRECOGNIZED_NAME));
    }
    end_client(s);
    SSL_CTX_free(ctx);
  }
}

// ALPN wire form: each name follows a byte with its length, 2 for h2 and 8 for http/1.1, 12 bytes
// in all. The string literal adds a null byte, hence the sizeof - 1 at each use.
constexpr unsigned char kOurProtocols[] = "\x02h2\x08http/1.1";

int select_protocol(SSL*, const unsigned char** out, unsigned char* outlen, const unsigned char* in,
                    unsigned int inlen, void*) {
  unsigned char* chosen = nullptr;
  // Takes the first of our protocols that the client also offers: for spdy/2 and http/1.1, h2
  // finds no match and http/1.1 does. The result code must be checked, because chosen is set even
  // when nothing matches.
  if (SSL_select_next_proto(&chosen, outlen, kOurProtocols, sizeof kOurProtocols - 1, in, inlen) !=
      OPENSSL_NPN_NEGOTIATED) {
    return kAlpnFatal;
  }
  *out = chosen;
  return kAlpnOk;
}

std::string selected_protocol(SSL* s) {
  const unsigned char* data = nullptr;
  unsigned int length = 0;
  SSL_get0_alpn_selected(s, &data, &length);
  // The name is not null-terminated, so its length has to be used. No agreed protocol gives an
  // empty string.
  return data == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(data), length);
}

// ALPN: the common protocol is chosen; with none in common the server ends
// the handshake with no_application_protocol.
TEST_F(Tls12GnutlsSessions, ApplicationProtocolsBothWays) {
  for (const char* offered : {"http/1.1", "spdy/3"}) {
    SCOPED_TRACE(std::string("gnutls-cli offers ") + offered);
    const bool common = std::strcmp(offered, "http/1.1") == 0;
    int port = 0;
    const int listener = listen_loopback(&port);
    PeerProcess client;
    // The peer names spdy/2 first, which we do not have, so a server that simply took the first
    // offer would fail the check.
    start_client(client, port, kTls12, kPriority,
                 {"--alpn=spdy/2", std::string("--alpn=") + offered});
    if (!peer_running()) return;
    if (!peer_running()) return;
    const int fd = BIO_accept_ex(listener, nullptr, 0);
    ASSERT_GE(fd, 0);
    SSL_CTX* ctx = tls12(true);
    SSL_CTX_set_alpn_select_cb(ctx, select_protocol, nullptr);
    SSL* s = SSL_new(ctx);
    ASSERT_EQ(SSL_set_fd(s, fd), 1);
    if (common) {
      ASSERT_EQ(SSL_accept(s), 1) << first_error() << "\n" << client.output();
      EXPECT_EQ(selected_protocol(s), "http/1.1");
      talk_and_close(s, client);
    } else {
      EXPECT_EQ(SSL_accept(s), -1);
      // Our callback's fatal answer gives this plain reason, while the client case below sees the
      // peer's alert 120 as 1000 + 120 = 1120.
      EXPECT_EQ(first_reason(), SSL_R_NO_APPLICATION_PROTOCOL);
      EXPECT_NE(client.wait(5s), 0);
    }
    SSL_free(s);
    SSL_CTX_free(ctx);
    BIO_closesocket(fd);
    BIO_closesocket(listener);
  }
  for (const char* served : {"http/1.1", "spdy/3"}) {
    SCOPED_TRACE(std::string("gnutls-serv serves ") + served);
    const bool common = std::strcmp(served, "http/1.1") == 0;
    const int port = free_loopback_port();
    PeerProcess server;
    ASSERT_TRUE(
        start_server(server, port, kPriority, {std::string("--alpn=") + served, "--alpn-fatal"}))
        << server.output();
    SSL_CTX* ctx = tls12(false);
    // Unlike most calls here, this one returns 0 on success.
    ASSERT_EQ(SSL_CTX_set_alpn_protos(ctx, kOurProtocols, sizeof kOurProtocols - 1), 0);
    SSL* s = connect_ssl(ctx, port);
    if (common) {
      ASSERT_EQ(SSL_connect(s), 1) << first_error() << "\n" << server.output();
      EXPECT_EQ(selected_protocol(s), "http/1.1");
      echo_line(s, "protocol\n");
    } else {
      EXPECT_EQ(SSL_connect(s), -1);
      EXPECT_EQ(first_reason(), alert_reason(SSL_AD_NO_APPLICATION_PROTOCOL));
    }
    end_client(s);
    SSL_CTX_free(ctx);
  }
}

}  // namespace
