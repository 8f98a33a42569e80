// TLS 1.3 after the first handshake, with GnuTLS in both roles: tickets
// and resumption, early data accepted and rejected, key updates asked by
// either side.
#include "integration/tls13_gnutls_fixture.h"

namespace {

using namespace std::chrono_literals;
using qz_test::PeerProcess;
using qz_test::seen_messages;

const std::string kPriority = std::string(qz_test::kTls13Priority) + ":-GROUP-ALL:+GROUP-X25519";
constexpr char kEarlyLine[] = "early words from the client\n";

// Our server needs its key callback to offer TLS 1.3 without a
// certificate; this one counts the handshakes it carried, so that a
// resumed one shows as carried by the session.
int& external_key_uses() {
  static int uses = 0;
  return uses;
}

unsigned int counting_server_psk(SSL* s, const char* identity, unsigned char* psk,
                                 unsigned int max_psk) {
  const unsigned int size = qz_test::tls13_server_psk(s, identity, psk, max_psk);
  if (size != 0) ++external_key_uses();
  return size;
}

class Tls13GnutlsSessions : public qz_test::Tls13GnutlsTest {
 protected:
  // One connection of our client: SSL_connect, after early data when
  // `early` is given, then a line echoed. Answers the session for the next.
  // Every handshake here counts as reused (a key was used); with
  // `session_only` the external key is not offered, so that only the
  // session can carry the handshake.
  SSL_SESSION* our_connection(SSL_CTX* ctx, int port, SSL_SESSION* resume, const char* early,
                              bool session_only, int expect_early_status) {
    SSL* s = SSL_new(ctx);
    if (session_only) SSL_set_psk_client_callback(s, nullptr);
    const int fd = connect_loopback(port);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(SSL_set_fd(s, fd), 1);
    if (resume != nullptr) EXPECT_EQ(SSL_set_session(s, resume), 1);
    if (early != nullptr) {
      std::size_t written = 0;
      EXPECT_EQ(SSL_write_early_data(s, early, std::strlen(early), &written), 1) << first_error();
      EXPECT_EQ(written, std::strlen(early));
    }
    EXPECT_EQ(SSL_connect(s), 1) << first_error();
    EXPECT_EQ(SSL_session_reused(s), 1);
    EXPECT_EQ(SSL_get_early_data_status(s), expect_early_status);
    EXPECT_TRUE(echoes(s, "hello from quorza\n"));
    SSL_SESSION* session = SSL_get1_session(s);
    EXPECT_EQ(SSL_SESSION_is_resumable(session), 1);
    SSL_shutdown(s);
    SSL_free(s);
    BIO_closesocket(fd);
    return session;
  }

  // One connection of our server on the listener; with `early`, the early
  // data read first must be that text. The second (`last`) is carried by
  // the session, not by the external key.
  void accept_connection(SSL_CTX* ctx, int listener, PeerProcess& client, bool last,
                         const std::string* early, int expect_early_status) {
    const int fd = BIO_accept_ex(listener, nullptr, 0);
    ASSERT_GE(fd, 0);
    SSL* s = SSL_new(ctx);
    SSL_set_psk_server_callback(s, counting_server_psk);
    external_key_uses() = 0;
    ASSERT_EQ(SSL_set_fd(s, fd), 1);
    if (early != nullptr) {
      std::string got;
      char buffer[256];
      std::size_t n = 0;
      int r;
      while ((r = SSL_read_early_data(s, buffer, sizeof buffer, &n)) ==
             SSL_READ_EARLY_DATA_SUCCESS) {
        got.append(buffer, n);
      }
      EXPECT_EQ(r, SSL_READ_EARLY_DATA_FINISH) << first_error() << "\n" << client.output();
      EXPECT_EQ(got, *early);
    }
    EXPECT_EQ(SSL_accept(s), 1) << first_error() << "\n" << client.output();
    EXPECT_EQ(SSL_session_reused(s), 1);
    EXPECT_EQ(external_key_uses(), last ? 0 : 1);
    EXPECT_EQ(SSL_get_early_data_status(s), expect_early_status);
    if (last) {
      EXPECT_TRUE(exchanges(s, client, "hello from gnutls\n"));
      EXPECT_TRUE(closes(s, client));
    } else {
      // gnutls-cli takes its ticket and leaves for the second connection;
      // a connection ended without close_notify would lose its session.
      char buffer[64];
      EXPECT_EQ(SSL_read(s, buffer, sizeof buffer), 0) << first_error();
      SSL_shutdown(s);
    }
    SSL_free(s);
    BIO_closesocket(fd);
  }
};

TEST_F(Tls13GnutlsSessions, OurClientResumesWithGnutlsServsTicket) {
  PeerProcess server;
  int port = 0;
  ASSERT_TRUE(start_server(server, port, kPriority)) << server.output();
  SSL_CTX* ctx = context(false);
  SSL_SESSION* first = our_connection(ctx, port, nullptr, nullptr, false, SSL_EARLY_DATA_NOT_SENT);
  SSL_SESSION* second = our_connection(ctx, port, first, nullptr, true, SSL_EARLY_DATA_NOT_SENT);
  SSL_SESSION_free(second);
  SSL_SESSION_free(first);
  SSL_CTX_free(ctx);
}

// Early data on the ticket of a gnutls-serv that takes it; a server
// started afresh cannot open the ticket and turns it down.
TEST_F(Tls13GnutlsSessions, OurClientsEarlyDataAcceptedAndRejected) {
  const std::vector<std::string> early = {"--earlydata", "--maxearlydata", "16384"};
  SSL_CTX* ctx = context(false);
  PeerProcess server;
  int port = 0;
  ASSERT_TRUE(start_server(server, port, kPriority, early)) << server.output();
  SSL_SESSION* first = our_connection(ctx, port, nullptr, nullptr, false, SSL_EARLY_DATA_NOT_SENT);
  EXPECT_EQ(SSL_SESSION_get_max_early_data(first), 16384u);
  SSL_SESSION* accepted =
      our_connection(ctx, port, first, kEarlyLine, true, SSL_EARLY_DATA_ACCEPTED);

  PeerProcess fresh;
  ASSERT_TRUE(start_server(fresh, port, kPriority, early)) << fresh.output();
  // The external key carries this handshake.
  SSL_SESSION* rejected =
      our_connection(ctx, port, accepted, kEarlyLine, false, SSL_EARLY_DATA_REJECTED);
  SSL_SESSION_free(rejected);
  SSL_SESSION_free(accepted);
  SSL_SESSION_free(first);
  SSL_CTX_free(ctx);
}

TEST_F(Tls13GnutlsSessions, GnutlsCliResumesWithOurTicket) {
  int port = 0;
  const int listener = listen_loopback(&port);
  ASSERT_GE(listener, 0);
  PeerProcess client;
  ASSERT_TRUE(start_client(client, port, kPriority, {"--resume", "--waitresumption"}));
  SSL_CTX* ctx = context(true);
  accept_connection(ctx, listener, client, false, nullptr, SSL_EARLY_DATA_NOT_SENT);
  accept_connection(ctx, listener, client, true, nullptr, SSL_EARLY_DATA_NOT_SENT);
  EXPECT_NE(client.output().find("This is a resumed session"), std::string::npos)
      << client.output();
  SSL_CTX_free(ctx);
  BIO_closesocket(listener);
}

int refuse_early_data(SSL*, void*) { return 0; }

TEST_F(Tls13GnutlsSessions, GnutlsClisEarlyDataAcceptedAndRejected) {
  const std::string early_file = folder_ + "/early.txt";
  std::ofstream(early_file) << kEarlyLine;
  const std::string early = kEarlyLine;
  for (const bool accept : {true, false}) {
    SCOPED_TRACE(accept ? "accepted" : "rejected");
    int port = 0;
    const int listener = listen_loopback(&port);
    ASSERT_GE(listener, 0);
    PeerProcess client;
    ASSERT_TRUE(start_client(client, port, kPriority,
                             {"--resume", "--waitresumption", "--earlydata=" + early_file}));
    SSL_CTX* ctx = context(true);
    ASSERT_EQ(SSL_CTX_set_max_early_data(ctx, 16384), 1);
    accept_connection(ctx, listener, client, false, nullptr, SSL_EARLY_DATA_NOT_SENT);
    if (!accept) SSL_CTX_set_allow_early_data_cb(ctx, refuse_early_data, nullptr);
    const std::string nothing;
    accept_connection(ctx, listener, client, true, accept ? &early : &nothing,
                      accept ? SSL_EARLY_DATA_ACCEPTED : SSL_EARLY_DATA_REJECTED);
    SSL_CTX_free(ctx);
    BIO_closesocket(listener);
  }
}

// We ask gnutls-serv to update its keys too; lines keep echoing on both
// sides' new keys.
TEST_F(Tls13GnutlsSessions, OurClientUpdatesKeys) {
  PeerProcess server;
  int port = 0;
  ASSERT_TRUE(start_server(server, port, kPriority)) << server.output();
  SSL_CTX* ctx = context(false);
  SSL* s = SSL_new(ctx);
  const int fd = connect_loopback(port);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(SSL_set_fd(s, fd), 1);
  ASSERT_EQ(SSL_connect(s), 1) << first_error() << "\n" << server.output();
  EXPECT_TRUE(echoes(s, "before the update\n"));
  for (const int type : {SSL_KEY_UPDATE_REQUESTED, SSL_KEY_UPDATE_NOT_REQUESTED}) {
    ASSERT_EQ(SSL_key_update(s, type), 1) << first_error();
    EXPECT_TRUE(echoes(s, "after an update\n")) << server.output();
  }
  EXPECT_EQ(seen_messages().key_updates_sent, 2);
  EXPECT_EQ(seen_messages().key_updates_received, 1);
  SSL_shutdown(s);
  SSL_free(s);
  SSL_CTX_free(ctx);
  BIO_closesocket(fd);
}

// gnutls-cli updates its keys, once asking for ours (^rekey1^), once not
// (^rekey^); then we update ours asking for the peer's.
TEST_F(Tls13GnutlsSessions, GnutlsCliUpdatesKeys) {
  int port = 0;
  const int listener = listen_loopback(&port);
  ASSERT_GE(listener, 0);
  PeerProcess client;
  ASSERT_TRUE(start_client(client, port, kPriority, {"--inline-commands"}));
  const int fd = BIO_accept_ex(listener, nullptr, 0);
  ASSERT_GE(fd, 0);
  SSL_CTX* ctx = context(true);
  SSL* s = SSL_new(ctx);
  ASSERT_EQ(SSL_set_fd(s, fd), 1);
  ASSERT_EQ(SSL_accept(s), 1) << first_error() << "\n" << client.output();
  EXPECT_TRUE(exchanges(s, client, "before the update\n"));
  ASSERT_TRUE(client.write_input("^rekey1^\n"));
  EXPECT_TRUE(exchanges(s, client, "after asking for ours\n"));
  ASSERT_TRUE(client.write_input("^rekey^\n"));
  EXPECT_TRUE(exchanges(s, client, "after its own\n"));
  EXPECT_EQ(seen_messages().key_updates_received, 2);
  EXPECT_EQ(seen_messages().key_updates_sent, 1);
  // GnuTLS answers our request with its next record: the line after.
  ASSERT_EQ(SSL_key_update(s, SSL_KEY_UPDATE_REQUESTED), 1) << first_error();
  EXPECT_TRUE(exchanges(s, client, "after ours\n"));
  EXPECT_TRUE(exchanges(s, client, "after its answer\n"));
  EXPECT_TRUE(closes(s, client));
  EXPECT_EQ(seen_messages().key_updates_sent, 2);
  EXPECT_EQ(seen_messages().key_updates_received, 3);
  SSL_free(s);
  SSL_CTX_free(ctx);
  BIO_closesocket(fd);
  BIO_closesocket(listener);
}

}  // namespace
