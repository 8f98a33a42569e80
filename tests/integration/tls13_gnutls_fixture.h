// TLS 1.3 against GnuTLS on loopback, in either role: our client against
// gnutls-serv, our server against gnutls-cli, with an external pre-shared
// key (the only TLS 1.3 authentication these tests need). Through the
// interface, over the stand-in's socket library.
#pragma once

#include "integration/socket_application_test.h"
// The call forms above come first, so that the helpers below call through them too.
#include <arpa/inet.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/hello_retry_random.h"
#include "support/missing_peer.h"
#include "support/peer_process.h"
#include "support/psk_callbacks.h"
#include "support/queued_error.h"
#include "support/tls_versions.h"

namespace qz_test {

inline constexpr char kTls13User[] = "alice";
inline constexpr char kTls13KeyHex[] = "5c0e27a9b4d18f63e2a07b95c13d4e8f";
// The peer's priority for TLS 1.3 with a pre-shared key; cases add to it.
inline constexpr char kTls13Priority[] =
    "NORMAL:-VERS-ALL:+VERS-TLS1.3:-KX-ALL:+ECDHE-PSK:+DHE-PSK";

inline constexpr auto tls13_server_psk = psk_server_callback<kTls13User, kTls13KeyHex>;

// What the message callback saw of one connection: whether a
// HelloRetryRequest went by, how many change_cipher_spec records and
// KeyUpdate messages each way.
struct SeenMessages {
  int retry_requests = 0;
  int change_cipher_specs = 0;
  int key_updates_sent = 0;
  int key_updates_received = 0;
};

inline SeenMessages& seen_messages() {
  static SeenMessages seen;
  return seen;
}

inline void note_message(int write_p, int, int content_type, const void* buf, size_t len, SSL*,
                         void*) {
  const auto* m = static_cast<const unsigned char*>(buf);
  if (content_type == 20) ++seen_messages().change_cipher_specs;
  // A ServerHello whose random is the fixed value of a retry request.
  if (content_type == 22 && len >= 38 && m[0] == 2 &&
      std::memcmp(m + 6, kHelloRetryRandom, sizeof kHelloRetryRandom) == 0) {
    ++seen_messages().retry_requests;
  }
  if (content_type == 22 && len >= 1 && m[0] == 24) {
    ++(write_p != 0 ? seen_messages().key_updates_sent : seen_messages().key_updates_received);
  }
}

class Tls13GnutlsTest : public SocketApplicationTest {
 protected:
  void SetUp() override {
    SocketApplicationTest::SetUp();
    QZ_REQUIRE_PEER(program_at_hand("gnutls-serv") && program_at_hand("gnutls-cli"),
                    "GnuTLS (gnutls-bin)");
    char pattern[] = "/tmp/qz_tls13_gnutls_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    std::ofstream(folder_ + "/psk.txt") << kTls13User << ":" << kTls13KeyHex << "\n";
    seen_messages() = SeenMessages{};
  }
  void TearDown() override {
    if (!folder_.empty()) std::filesystem::remove_all(folder_);
    SocketApplicationTest::TearDown();
  }

  // A context of one version (TLS 1.3 unless said) with the pre-shared
  // key of the peer.
  SSL_CTX* context(bool server, int version = kTls13) {
    SSL_CTX* ctx = psk_context<kTls13User, kTls13KeyHex>(server, version, nullptr, nullptr, 0);
    SSL_CTX_set_msg_callback(ctx, note_message);
    return ctx;
  }

  // gnutls-serv on a free port with our key file, echoing what it reads.
  bool start_server(PeerProcess& server, int& port, const std::string& priority,
                    const std::vector<std::string>& extra = {},
                    const std::vector<std::string>& environment = {}) {
    port = free_loopback_port();
    std::vector<std::string> arguments = {"gnutls-serv", "-p",          std::to_string(port),
                                          "--echo",      "--pskpasswd", folder_ + "/psk.txt",
                                          "--priority",  priority};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return server.start(arguments, false, environment) &&
           wait_for_port(port, std::chrono::seconds(2));
  }

  // gnutls-cli against our port with the key; it sends what the test
  // writes to its input.
  bool start_client(PeerProcess& client, int port, const std::string& priority,
                    const std::vector<std::string>& extra = {},
                    const std::vector<std::string>& environment = {}) {
    std::vector<std::string> arguments = {
        "gnutls-cli", "127.0.0.1", "-p",         std::to_string(port), "--pskusername",
        kTls13User,   "--pskkey",  kTls13KeyHex, "--priority",         priority};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return client.start(arguments, true, environment);
  }

  // A line to the echoing peer and the same line back.
  static ::testing::AssertionResult echoes(SSL* s, const std::string& line) {
    if (SSL_write(s, line.data(), static_cast<int>(line.size())) != static_cast<int>(line.size())) {
      return ::testing::AssertionFailure() << "SSL_write: " << first_error();
    }
    std::string echoed;
    char buffer[256];
    while (echoed.size() < line.size()) {
      const int n = SSL_read(s, buffer, sizeof buffer);
      if (n <= 0) return ::testing::AssertionFailure() << "SSL_read: " << first_error();
      echoed.append(buffer, static_cast<std::size_t>(n));
    }
    if (echoed != line) return ::testing::AssertionFailure() << "echoed " << echoed;
    return ::testing::AssertionSuccess();
  }

  // A line from gnutls-cli's input read by our server, an answer written
  // back and shown in the peer's output.
  static ::testing::AssertionResult exchanges(SSL* s, PeerProcess& client,
                                              const std::string& line) {
    if (!client.write_input(line)) return ::testing::AssertionFailure() << "peer input closed";
    std::string got;
    char buffer[256];
    while (got.size() < line.size()) {
      const int n = SSL_read(s, buffer, sizeof buffer);
      if (n <= 0) {
        return ::testing::AssertionFailure() << "SSL_read: " << first_error() << "\n"
                                             << client.output();
      }
      got.append(buffer, static_cast<std::size_t>(n));
    }
    if (got != line) return ::testing::AssertionFailure() << "read " << got;
    const std::string answer = "answer to " + line;
    if (SSL_write(s, answer.data(), static_cast<int>(answer.size())) !=
        static_cast<int>(answer.size())) {
      return ::testing::AssertionFailure() << "SSL_write: " << first_error();
    }
    for (int i = 0; i < 300 && client.output().find(answer) == std::string::npos; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (client.output().find(answer) == std::string::npos) {
      return ::testing::AssertionFailure() << "peer did not show the answer:\n" << client.output();
    }
    return ::testing::AssertionSuccess();
  }

  // The peer's input ends: it sends close_notify, our side reads the end
  // of the data and answers with its own.
  static ::testing::AssertionResult closes(SSL* s, PeerProcess& client) {
    client.close_input();
    char buffer[64];
    const int n = SSL_read(s, buffer, sizeof buffer);
    if (n != 0 || SSL_get_error(s, n) != SSL_ERROR_ZERO_RETURN) {
      return ::testing::AssertionFailure() << "SSL_read " << n << ": " << first_error();
    }
    SSL_shutdown(s);
    if (client.wait(std::chrono::seconds(5)) != 0) {
      return ::testing::AssertionFailure() << "peer failed:\n" << client.output();
    }
    return ::testing::AssertionSuccess();
  }

  static std::string first_error() { return first_queued_error(); }

  std::string folder_;
};

}  // namespace qz_test
