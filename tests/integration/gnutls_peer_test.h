// Interop tests against GnuTLS over loopback: the pre-shared key both sides
// know, our contexts for a version and suite, and the ways our side meets
// the peer (connecting to gnutls-serv, accepting gnutls-cli). Through the
// interface, over the stand-in's socket library.
#pragma once

#include "integration/socket_application_test.h"
// The call forms above come first, so that the helpers below call through them too.
#include <arpa/inet.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/missing_peer.h"
#include "support/peer_process.h"
#include "support/psk_callbacks.h"
#include "support/queued_error.h"
#include "support/tls_versions.h"

namespace qz_test {

using namespace std::chrono_literals;

inline constexpr char kPskUser[] = "alice";
inline constexpr char kPskKeyHex[] = "8f2a91c4d03e5b6a7c81e9f00d1b2c3a";

inline constexpr auto client_psk = psk_client_callback<kPskUser, kPskKeyHex>;
inline constexpr auto server_psk = psk_server_callback<kPskUser, kPskKeyHex>;

// A version and the peer's priority for it with all its suites.
struct VersionCase {
  const char* name;
  int version;
  const char* priority;
};

inline constexpr VersionCase kTls12And13[] = {
    {"TLS 1.2", kTls12, "NORMAL:-VERS-ALL:+VERS-TLS1.2"},
    {"TLS 1.3", kTls13, "NORMAL:-VERS-ALL:+VERS-TLS1.3"},
};

// gnutls-cli 3.7 crashes after an (EC)DHE-PSK handshake below TLS 1.3, in
// printing the session's details: our own GnuTLS client plays it there.
inline bool gnutls_cli_crashes(int version, const std::string& priority) {
  return version < kTls13 && priority.find("DHE-PSK") != std::string::npos;
}

// One handshake of a matrix: the peer's priority string, ours, and the
// suite both must agree on; arguments the peer takes on top, and whether
// the extended master secret and encrypt-then-MAC are expected (-1:
// either; the latter as gnutls-cli reports it).
struct TlsCase {
  const char* name;
  int version;
  const char* gnutls_priority;
  const char* ciphers;  // ours below TLS 1.3
  const char* suites;   // ours in TLS 1.3
  const char* negotiated;
  unsigned long options = 0;
  std::vector<std::string> peer_arguments = {};
  int extended_master_secret = -1;
  int encrypt_then_mac = -1;
};

class GnutlsPeerTest : public SocketApplicationTest {
 protected:
  void SetUp() override {
    SocketApplicationTest::SetUp();
    QZ_REQUIRE_PEER(program_at_hand("gnutls-serv"), "GnuTLS (gnutls-bin)");
    char pattern[] = "/tmp/qz_tls_gnutls_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    std::ofstream(folder_ + "/psk.txt") << kPskUser << ":" << kPskKeyHex << "\n";
  }
  void TearDown() override {
    if (!folder_.empty()) std::filesystem::remove_all(folder_);
    SocketApplicationTest::TearDown();
  }

  // A context of one version with the PSK callbacks of its role.
  static SSL_CTX* context(bool server, int version, const char* ciphers, const char* suites,
                          unsigned long options) {
    return psk_context<kPskUser, kPskKeyHex>(server, version, ciphers, suites, options);
  }

  // gnutls-serv on a free port with our PSK file and `priority`, echoing.
  bool start_server(PeerProcess& server, int port, const std::string& priority,
                    const std::vector<std::string>& more = {}) {
    std::vector<std::string> arguments = {"gnutls-serv", "-p",          std::to_string(port),
                                          "--echo",      "--pskpasswd", folder_ + "/psk.txt",
                                          "--priority",  priority};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return server.start(arguments) && wait_for_port(port, 2s);
  }

  // gnutls-cli (or our GnuTLS client where gnutls-cli crashes) towards our
  // listener with the PSK, `priority` and further arguments.
  void start_client(PeerProcess& client, int port, int version, const std::string& priority,
                    const std::vector<std::string>& more = {}) {
    if (gnutls_cli_crashes(version, priority)) {
#ifdef QZ_GNUTLS_CLIENT
      ASSERT_TRUE(more.empty()) << "our GnuTLS client takes no further arguments";
      ASSERT_TRUE(client.start(
          {QZ_GNUTLS_CLIENT, std::to_string(port), priority, kPskUser, kPskKeyHex}, true));
#else
      require_own_peer("the GnuTLS client of the tests (libgnutls28-dev)");
#endif
      return;
    }
    std::vector<std::string> arguments = {
        "gnutls-cli", "127.0.0.1", "-p",       std::to_string(port), "--pskusername",
        kPskUser,     "--pskkey",  kPskKeyHex, "--priority",         priority};
    arguments.insert(arguments.end(), more.begin(), more.end());
    ASSERT_TRUE(client.start(arguments, true));
  }

  // A peer program the tests build was not built (its library is missing):
  // a failure under CI.
  static void require_own_peer(const std::string& peer) { QZ_REQUIRE_PEER(false, peer); }

  // Whether the peer started (a test that goes on otherwise would wait for
  // it).
  bool peer_running() const { return !HasFatalFailure() && !IsSkipped(); }

  // Writes a line and reads the echo back.
  static void echo_line(SSL* s, const std::string& line) {
    ASSERT_EQ(SSL_write(s, line.data(), static_cast<int>(line.size())),
              static_cast<int>(line.size()));
    char echoed[256] = {};
    int got = 0;
    while (got < static_cast<int>(line.size())) {
      const int n = SSL_read(s, echoed + got, static_cast<int>(sizeof echoed) - got);
      ASSERT_GT(n, 0) << first_error();
      got += n;
    }
    EXPECT_EQ(std::string(echoed, got), line);
  }

  // The peer's line arrives at our server and our answer reaches its
  // output; `read(buffer, size)` is our server's read.
  template <typename Read>
  static void exchange_lines(SSL* s, PeerProcess& client, Read read) {
    ASSERT_TRUE(client.write_input("hello from the peer\n"));
    char line[64] = {};
    const int n = read(line, static_cast<int>(sizeof line));
    ASSERT_GT(n, 0) << first_error() << "\n" << client.output();
    EXPECT_EQ(std::string(line, n), "hello from the peer\n");
    answer_reaches(s, client);
  }

  // Our line reaches the peer's output within three seconds.
  static void answer_reaches(SSL* s, const PeerProcess& client) {
    const std::string answer = "answer from quorza\n";
    ASSERT_EQ(SSL_write(s, answer.data(), static_cast<int>(answer.size())),
              static_cast<int>(answer.size()));
    for (int i = 0; i < 300 && client.output().find(answer) == std::string::npos; ++i) {
      std::this_thread::sleep_for(10ms);
    }
    EXPECT_NE(client.output().find(answer), std::string::npos) << client.output();
  }

  // A line each way; then the peer ends its input, its close_notify
  // arrives and ours answers it, and it exits cleanly.
  static void talk_and_close(SSL* s, PeerProcess& client) {
    ASSERT_NO_FATAL_FAILURE(
        exchange_lines(s, client, [s](char* line, int size) { return SSL_read(s, line, size); }));
    char line[64] = {};
    client.close_input();
    EXPECT_EQ(SSL_read(s, line, sizeof line), 0);
    EXPECT_EQ(SSL_get_error(s, 0), SSL_ERROR_ZERO_RETURN);
    EXPECT_EQ(SSL_shutdown(s), 1);
    EXPECT_EQ(client.wait(5s), 0) << client.output();
  }

  // Our client against gnutls-serv: the case's version and suite, a line
  // echoed.
  void our_client_against_gnutls_serv(const TlsCase& c) {
    const int port = free_loopback_port();
    PeerProcess server;
    std::vector<std::string> more = {"-a"};
    more.insert(more.end(), c.peer_arguments.begin(), c.peer_arguments.end());
    ASSERT_TRUE(start_server(server, port, c.gnutls_priority, more)) << server.output();
    SSL_CTX* ctx = context(false, c.version, c.ciphers, c.suites, c.options);
    SSL* s = SSL_new(ctx);
    const int fd = connect_loopback(port);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(SSL_set_fd(s, fd), 1);
    ASSERT_EQ(SSL_connect(s), 1) << first_error() << "\n" << server.output();
    check_negotiated(s, c);
    echo_line(s, "hello from quorza\n");
    EXPECT_EQ(SSL_shutdown(s), 0);
    SSL_free(s);
    SSL_CTX_free(ctx);
    BIO_closesocket(fd);
  }

  // gnutls-cli against our server: the case's version and suite, a line
  // each way, close_notify both ways.
  void gnutls_cli_against_our_server(const TlsCase& c) {
    int port = 0;
    const int listener = listen_loopback(&port);
    PeerProcess client;
    start_client(client, port, c.version, c.gnutls_priority, c.peer_arguments);
    if (!peer_running()) return;
    const int fd = BIO_accept_ex(listener, nullptr, 0);
    ASSERT_GE(fd, 0);
    SSL_CTX* ctx = context(true, c.version, c.ciphers, c.suites, c.options);
    SSL* s = SSL_new(ctx);
    ASSERT_EQ(SSL_set_fd(s, fd), 1);
    ASSERT_EQ(SSL_accept(s), 1) << first_error() << "\n" << client.output();
    check_negotiated(s, c);
    talk_and_close(s, client);
    if (c.encrypt_then_mac >= 0 && !gnutls_cli_crashes(c.version, c.gnutls_priority)) {
      EXPECT_EQ(client.output().find(" EtM,") != std::string::npos, c.encrypt_then_mac == 1)
          << client.output();
    }
    SSL_free(s);
    SSL_CTX_free(ctx);
    BIO_closesocket(fd);
    BIO_closesocket(listener);
  }

  static void check_negotiated(SSL* s, const TlsCase& c) {
    EXPECT_EQ(SSL_version(s), c.version);
    EXPECT_STREQ(SSL_CIPHER_get_name(SSL_get_current_cipher(s)), c.negotiated);
    if (c.extended_master_secret >= 0) {
      EXPECT_EQ(SSL_ctrl(s, SSL_CTRL_GET_EXTMS_SUPPORT, 0, nullptr), c.extended_master_secret);
    }
  }

  static std::string first_error() { return first_queued_error(); }

  std::string folder_;
};

}  // namespace qz_test
