// Our client and our server authenticated by certtool's certificates:
// contexts that send a certificate and trust a CA, the alerts each side
// sent, and handshakes that may pause for a certificate lookup.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crypto/x509/x509_vfy_codes.h"
#include "support/missing_peer.h"
#include "tests/ssl/certtool_credentials.h"
#include "tests/ssl/handshake/pair_fixture.h"
#include "tolvane/x509.h"
#include "tolvane/x509_vfy.h"

namespace cert_test {

using namespace pair_test;
using ssl_test::pkey_ptr;
using ssl_test::x509_ptr;

// The verification result of a chain that verified.
constexpr long kVerified = 0;

// The alert descriptions one connection wrote, in order.
struct SentAlerts {
  std::vector<int> descriptions;
};

inline void note_alert(int write_p, int, int content_type, const void* buf, size_t len, SSL*,
                       void* arg) {
  if (write_p == 0 || content_type != 21 || len != 2) return;
  static_cast<SentAlerts*>(arg)->descriptions.push_back(static_cast<const unsigned char*>(buf)[1]);
}

inline void record_alerts(SSL* s, SentAlerts* alerts) {
  SSL_set_msg_callback(s, note_alert);
  SSL_ctrl(s, SSL_CTRL_SET_MSG_CALLBACK_ARG, 0, alerts);
}

class CertPairTest : public PairTest {
 protected:
  void SetUp() override {
    PairTest::SetUp();
    QZ_REQUIRE_PEER(!x509_test::fixture_dir().empty(), "certtool");
  }

  // A context of the role for the versions from `min` to `max`, without
  // any pre-shared key.
  static ctx_ptr cert_context(bool server, int min, int max = 0, const char* ciphers = nullptr,
                              const char* suites = nullptr) {
    ctx_ptr ctx(SSL_CTX_new(server ? TLS_server_method() : TLS_client_method()));
    EXPECT_NE(ctx, nullptr);
    EXPECT_EQ(SSL_CTX_ctrl(ctx.get(), SSL_CTRL_SET_MIN_PROTO_VERSION, min, nullptr), 1);
    EXPECT_EQ(
        SSL_CTX_ctrl(ctx.get(), SSL_CTRL_SET_MAX_PROTO_VERSION, max == 0 ? min : max, nullptr), 1);
    if (ciphers != nullptr) EXPECT_EQ(SSL_CTX_set_cipher_list(ctx.get(), ciphers), 1);
    if (suites != nullptr) EXPECT_EQ(SSL_CTX_set_ciphersuites(ctx.get(), suites), 1);
    return ctx;
  }

  static void use(SSL_CTX* ctx, const x509_ptr& cert, const pkey_ptr& key) {
    ASSERT_NE(cert, nullptr);
    ASSERT_NE(key, nullptr);
    ASSERT_EQ(SSL_CTX_use_certificate(ctx, cert.get()), 1) << errors();
    ASSERT_EQ(SSL_CTX_use_PrivateKey(ctx, key.get()), 1) << errors();
  }

  // The leaf of a key kind ("rsa", "ecdsa-p384", ...) with its key.
  static void use_kind(SSL_CTX* ctx, const std::string& kind) {
    use(ctx, ssl_test::certtool_cert(kind), ssl_test::certtool_key(kind));
  }

  // A leaf of x509_test::special_leaves() with its key.
  static void use_special(SSL_CTX* ctx, const std::string& name) {
    use(ctx, ssl_test::certtool_special_cert(name), ssl_test::certtool_special_key(name));
  }

  // Verification of the peer against the CA of a key kind.
  static void trust(SSL_CTX* ctx, const std::string& kind, int mode = SSL_VERIFY_PEER) {
    const x509_ptr ca = ssl_test::certtool_cert(kind, "ca");
    ASSERT_NE(ca, nullptr);
    ASSERT_EQ(X509_STORE_add_cert(SSL_CTX_get_cert_store(ctx), ca.get()), 1);
    SSL_CTX_set_verify(ctx, mode, nullptr);
  }

  // The pair, with the client checking the host name of the leaves.
  static Pair host_checked_pair(SSL_CTX* client_ctx, SSL_CTX* server_ctx) {
    Pair p = pair(client_ctx, server_ctx);
    EXPECT_EQ(SSL_set1_host(p.client.get(), x509_test::kLeafHost), 1);
    return p;
  }

  // Both handshakes to their end; a side that asks for a certificate
  // lookup is counted and called again. False when one fails.
  static bool handshake_with_lookups(SSL* client, SSL* server, int* lookups) {
    for (int round = 0; round < 2000; ++round) {
      const int rc = SSL_do_handshake(client);
      const int rs = SSL_do_handshake(server);
      if (rc == 1 && rs == 1) return true;
      for (auto [s, r] : {std::pair{client, rc}, std::pair{server, rs}}) {
        if (r > 0) continue;
        const int e = SSL_get_error(s, r);
        if (e == SSL_ERROR_WANT_X509_LOOKUP) {
          ++*lookups;
        } else if (e != SSL_ERROR_WANT_READ && e != SSL_ERROR_WANT_WRITE) {
          return false;
        }
      }
    }
    return false;
  }

  // Steps both handshakes until one side fails (each call starts with an
  // empty error queue, so the reason is taken at once); that side and the
  // reason of its last error, or null when both completed.
  static SSL* first_failure(SSL* client, SSL* server, int* reason) {
    for (int round = 0; round < 2000; ++round) {
      bool done = true;
      for (SSL* s : {client, server}) {
        const int r = SSL_do_handshake(s);
        if (r == 1) continue;
        done = false;
        const int e = SSL_get_error(s, r);
        if (e != SSL_ERROR_WANT_READ && e != SSL_ERROR_WANT_WRITE) {
          *reason = ERR_GET_REASON(ERR_peek_last_error());
          return s;
        }
      }
      if (done) return nullptr;
    }
    return nullptr;
  }

  // The key kind's NID of the certificate at the top of the peer's view.
  static int peer_key_type(SSL* s) {
    const x509_ptr peer(SSL_get_peer_certificate(s));
    return peer == nullptr ? NID_undef : EVP_PKEY_base_id(X509_get0_pubkey(peer.get()));
  }
};

}  // namespace cert_test
