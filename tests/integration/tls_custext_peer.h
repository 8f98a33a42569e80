// Hello extensions of the application's own against the GnuTLS peer of
// the tests (tests/tls_peers/gnutls_extensions.c), which registers one of
// its own and reports what it receives; gnutls-serv and gnutls-cli send
// none. What our callbacks produce and saw, and the ways to start the peer.
#pragma once

#include "integration/gnutls_peer_test.h"
// The call forms above come first.
#include "support/vector_files.h"

namespace qz_test {

// An unassigned extension type, which neither library handles itself.
constexpr unsigned kOwnType = 64094;
constexpr char kPeerDataHex[] = "c0ffee0042";

// One side's registration: what it sends and answers, what it saw.
struct ExtensionSide {
  std::vector<unsigned char> data = {'q', 'z', 0x00, 0x01};
  int add_result = 1;  // negative: adding fails with `alert`
  int parse_result = 1;
  int alert = 47;  // illegal_parameter
  int adds = 0;
  int frees = 0;
  std::vector<unsigned int> parse_contexts;
  std::string parsed_hex;
  bool parsed = false;
};

inline int add_own(SSL*, unsigned int, unsigned int, const unsigned char** out, size_t* length,
                   X509*, size_t, int* alert, void* arg) {
  auto* side = static_cast<ExtensionSide*>(arg);
  ++side->adds;
  *out = side->data.data();
  *length = side->data.size();
  if (side->add_result < 0) *alert = side->alert;
  return side->add_result;
}

inline void free_own(SSL*, unsigned int, unsigned int, const unsigned char*, void* arg) {
  ++static_cast<ExtensionSide*>(arg)->frees;
}

inline int parse_own(SSL*, unsigned int, unsigned int context, const unsigned char* in,
                     size_t length, X509*, size_t, int* alert, void* arg) {
  auto* side = static_cast<ExtensionSide*>(arg);
  side->parse_contexts.push_back(context);
  side->parsed_hex = hex(in, length);
  side->parsed = true;
  if (side->parse_result <= 0) *alert = side->alert;
  return side->parse_result;
}

inline int add_own_old(SSL* s, unsigned int type, const unsigned char** out, size_t* length,
                       int* alert, void* arg) {
  return add_own(s, type, 0, out, length, nullptr, 0, alert, arg);
}

inline void free_own_old(SSL* s, unsigned int type, const unsigned char* out, void* arg) {
  free_own(s, type, 0, out, arg);
}

inline int parse_own_old(SSL* s, unsigned int type, const unsigned char* in, size_t length,
                         int* alert, void* arg) {
  return parse_own(s, type, 0, in, length, nullptr, 0, alert, arg);
}

class CustomExtensionPeerTest : public GnutlsPeerTest {
 protected:
  void SetUp() override {
    GnutlsPeerTest::SetUp();
#ifndef QZ_GNUTLS_EXTENSIONS
    if (!IsSkipped()) require_own_peer("the GnuTLS extension peer of the tests (libgnutls28-dev)");
#endif
  }

  // The peer as a server on a free port, registering `type` (0: none).
  static bool start_peer_server(PeerProcess& server, int port, const char* priority,
                                unsigned type) {
#ifdef QZ_GNUTLS_EXTENSIONS
    return server.start({QZ_GNUTLS_EXTENSIONS, "server", std::to_string(port), priority, kPskUser,
                         kPskKeyHex, std::to_string(type), kPeerDataHex}) &&
           wait_for_port(port, 2s);
#else
    (void)server, (void)port, (void)priority, (void)type;
    return false;
#endif
  }

  // The peer as a client towards our port, registering `type` (0: none).
  static bool start_peer_client(PeerProcess& client, int port, const char* priority,
                                unsigned type) {
#ifdef QZ_GNUTLS_EXTENSIONS
    return client.start({QZ_GNUTLS_EXTENSIONS, "client", std::to_string(port), priority, kPskUser,
                         kPskKeyHex, std::to_string(type), kPeerDataHex});
#else
    (void)client, (void)port, (void)priority, (void)type;
    return false;
#endif
  }

  // The line the peer reports for a copy of its extension that arrived.
  static std::string peer_received(const std::string& hex) {
    return "- extension " + std::to_string(kOwnType) + ": " + hex + "\n";
  }

  // Our server echoes the peer client's line, then answers its close.
  static void serve_echo(SSL* s, PeerProcess& client) {
    std::string got;
    char buffer[64];
    while (got.find('\n') == std::string::npos) {
      const int n = SSL_read(s, buffer, sizeof buffer);
      ASSERT_GT(n, 0) << first_error() << "\n" << client.output();
      got.append(buffer, static_cast<std::size_t>(n));
    }
    ASSERT_EQ(SSL_write(s, got.data(), static_cast<int>(got.size())), static_cast<int>(got.size()));
    EXPECT_EQ(SSL_read(s, buffer, sizeof buffer), 0) << client.output();
    SSL_shutdown(s);
    EXPECT_EQ(client.wait(5s), 0) << client.output();
    EXPECT_NE(client.output().find("- echo: " + got), std::string::npos) << client.output();
  }
};

}  // namespace qz_test
