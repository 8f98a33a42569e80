// Our client and our server in one process over a BIO pair (or the
// caller's pair of BIOs), on an external pre-shared key or with the
// server's certificate, which the client verifies with its host name:
// contexts made once per configuration, connections made, run through
// their handshake and freed per call, over TLS or DTLS. The time each side
// spends in its own calls can be tallied apart.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <tuple>
#include <utility>
#include <vector>

#include "tolvane/bio.h"
#include "tolvane/err.h"
#include "tolvane/ssl.h"
#include "tolvane/x509.h"
#include "tolvane/x509_vfy.h"

namespace tls_bench {

inline constexpr unsigned char psk_key[16] = {0x1a, 0x2b, 0x3c, 0x4d, 0x5e, 0x6f, 0x70, 0x81,
                                              0x92, 0xa3, 0xb4, 0xc5, 0xd6, 0xe7, 0xf8, 0x09};
inline constexpr char psk_identity[] = "client1";

// Room for a whole record of 16 KiB in each direction of the pair.
inline constexpr size_t pair_buffer = 64 * 1024;

inline void require(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "%s failed\n", what);
  while (unsigned long e = ERR_get_error())
    std::fprintf(stderr, "  %s\n", ERR_error_string(e, nullptr));
  std::exit(1);
}

// The server's leaf and key and the CA that the client trusts, as DER.
struct certificates {
  std::vector<unsigned char> ca, leaf, leaf_key;
};

// The name in the leaves, which the client checks.
inline constexpr char server_host[] = "leaf.example";

// What a row negotiates: the version, the suite (TLS 1.2 cipher list or
// TLS 1.3 suite) and whether the server issues tickets; without
// certificates, the pre-shared key authenticates, with them the server's
// signature of the one algorithm named. The first of the groups is the key
// exchange's; below TLS 1.3 an ECDSA leaf's curve must be among them too.
// A datagram configuration runs DTLS at the given link MTU.
struct tls_config {
  int version;
  const char* suite;
  bool tickets;
  const certificates* certs = nullptr;
  const char* sigalg = nullptr;
  const char* groups = "X25519";
  bool datagram = false;
  long mtu = 1200;
};

// Seconds each side spent in its own calls: making, handshake steps,
// closing and freeing its connection (the transport counts to neither).
struct side_seconds {
  double client = 0, server = 0;
};
inline double* client_tally(side_seconds* sides) {
  return sides != nullptr ? &sides->client : nullptr;
}
inline double* server_tally(side_seconds* sides) {
  return sides != nullptr ? &sides->server : nullptr;
}

// f(), its time added to *tally when there is one.
template <class F>
auto timed(double* tally, const F& f) {
  if (tally == nullptr) return f();
  const auto start = std::chrono::steady_clock::now();
  auto result = f();
  *tally += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return result;
}

class ours_pair {
 public:
  explicit ours_pair(const tls_config& c) : config_(c) {
    client_ctx_ = context(false);
    server_ctx_ = context(true);
  }
  ~ours_pair() {
    SSL_SESSION_free(session_);
    SSL_CTX_free(client_ctx_);
    SSL_CTX_free(server_ctx_);
  }
  ours_pair(const ours_pair&) = delete;
  ours_pair& operator=(const ours_pair&) = delete;

  // A joined client and server over a BIO pair, through their handshake;
  // the client resumes the kept session when there is one.
  std::pair<SSL*, SSL*> connect(side_seconds* sides = nullptr) const {
    BIO* a = nullptr;
    BIO* b = nullptr;
    require(BIO_new_bio_pair(&a, pair_buffer, &b, pair_buffer) == 1, "BIO_new_bio_pair");
    return connect(a, b, sides);
  }

  // The same over the caller's BIOs, which the connections take over.
  std::pair<SSL*, SSL*> connect(BIO* client_bio, BIO* server_bio,
                                side_seconds* sides = nullptr) const {
    SSL* client = timed(client_tally(sides), [this] { return new_client(); });
    SSL* server = timed(server_tally(sides), [this] { return SSL_new(server_ctx_); });
    require(server != nullptr, "SSL_new");
    SSL_set_bio(client, client_bio, client_bio);
    SSL_set_bio(server, server_bio, server_bio);
    if (config_.datagram) {
      for (SSL* s : {client, server}) {
        SSL_set_options(s, SSL_OP_NO_QUERY_MTU);
        require(DTLS_set_link_mtu(s, config_.mtu) == 1, "the link MTU");
      }
    }
    SSL_set_connect_state(client);
    SSL_set_accept_state(server);
    require(handshake(client, server, sides), "our handshake");
    if (config_.certs != nullptr) require(SSL_get_verify_result(client) == 0, "verification");
    return {client, server};
  }

  // One handshake, the connections freed after it.
  void handshake_once(side_seconds* sides = nullptr) const {
    auto [client, server] = connect(sides);
    close(client, server, sides);
  }

  // Over TLS the client closes with its close_notify: a connection freed
  // without one takes its session out of resumption. Over DTLS the
  // connections are freed without one, so that no datagram is left for the
  // next connection on the same sockets.
  void close(SSL* client, SSL* server, side_seconds* sides = nullptr) const {
    timed(client_tally(sides), [this, client] {
      if (!config_.datagram) require(SSL_shutdown(client) >= 0, "SSL_shutdown");
      SSL_free(client);
      return 0;
    });
    timed(server_tally(sides), [server] {
      SSL_free(server);
      return 0;
    });
  }

  // One side alone over the caller's blocking BIO, which it takes over,
  // through its handshake with a peer elsewhere (the client verifying the
  // server as in a pair); null when the handshake fails.
  SSL* client_over(BIO* bio) const {
    SSL* client = new_client();
    SSL_set_bio(client, bio, bio);
    if (SSL_connect(client) == 1 &&
        (config_.certs == nullptr || SSL_get_verify_result(client) == 0)) {
      return client;
    }
    SSL_free(client);
    return nullptr;
  }
  SSL* server_over(BIO* bio) const {
    SSL* server = SSL_new(server_ctx_);
    require(server != nullptr, "SSL_new");
    SSL_set_bio(server, bio, bio);
    if (SSL_accept(server) == 1) return server;
    SSL_free(server);
    return nullptr;
  }

  // From now on the client resumes this client's session.
  void keep_session_of(SSL* client) {
    SSL_SESSION_free(session_);
    session_ = SSL_get1_session(client);
    require(session_ != nullptr, "SSL_get1_session");
  }

  // Keeps the session of a first connection (the client reads the server's
  // tickets first) for the resumed handshakes that follow.
  void keep_session() {
    auto [client, server] = connect();
    char byte;
    require(SSL_read(client, &byte, 1) <= 0 && SSL_get_error(client, -1) == SSL_ERROR_WANT_READ,
            "reading the tickets");
    ERR_clear_error();
    session_ = SSL_get1_session(client);
    require(session_ != nullptr, "SSL_get1_session");
    close(client, server);
    auto [again, again_server] = connect();
    require(SSL_session_reused(again) == 1 && SSL_session_reused(again_server) == 1, "resumption");
    close(again, again_server);
  }

  static void transfer(SSL* from, SSL* to, const unsigned char* data, unsigned char* out,
                       int size) {
    require(SSL_write(from, data, size) == size, "SSL_write");
    for (int got = 0; got < size;) {
      const int n = SSL_read(to, out + got, size - got);
      require(n > 0, "SSL_read");
      got += n;
    }
  }

  const char* negotiated(SSL* s) const { return SSL_CIPHER_get_name(SSL_get_current_cipher(s)); }

 private:
  static unsigned int client_psk(SSL*, const char*, char* identity, unsigned int max_identity,
                                 unsigned char* psk, unsigned int max_psk) {
    if (max_identity < sizeof psk_identity || max_psk < sizeof psk_key) return 0;
    std::memcpy(identity, psk_identity, sizeof psk_identity);
    std::memcpy(psk, psk_key, sizeof psk_key);
    return sizeof psk_key;
  }
  static unsigned int server_psk(SSL*, const char* identity, unsigned char* psk,
                                 unsigned int max_psk) {
    if (std::strcmp(identity, psk_identity) != 0 || max_psk < sizeof psk_key) return 0;
    std::memcpy(psk, psk_key, sizeof psk_key);
    return sizeof psk_key;
  }

  SSL* new_client() const {
    SSL* client = SSL_new(client_ctx_);
    require(client != nullptr, "SSL_new");
    if (session_ != nullptr) require(SSL_set_session(client, session_) == 1, "SSL_set_session");
    if (config_.certs != nullptr) require(SSL_set1_host(client, server_host) == 1, "SSL_set1_host");
    return client;
  }

  SSL_CTX* context(bool server) const {
    SSL_CTX* ctx =
        SSL_CTX_new(config_.datagram ? (server ? DTLS_server_method() : DTLS_client_method())
                                     : (server ? TLS_server_method() : TLS_client_method()));
    require(ctx != nullptr, "SSL_CTX_new");
    require(SSL_CTX_ctrl(ctx, SSL_CTRL_SET_MIN_PROTO_VERSION, config_.version, nullptr) == 1 &&
                SSL_CTX_ctrl(ctx, SSL_CTRL_SET_MAX_PROTO_VERSION, config_.version, nullptr) == 1,
            "version");
    const bool tls13 = config_.version == 0x0304;
    require((tls13 ? SSL_CTX_set_ciphersuites(ctx, config_.suite)
                   : SSL_CTX_set_cipher_list(ctx, config_.suite)) == 1,
            "suite");
    require(SSL_CTX_ctrl(ctx, SSL_CTRL_SET_GROUPS_LIST, 0, const_cast<char*>(config_.groups)) == 1,
            "groups");
    if (config_.certs != nullptr) {
      certificate_side(ctx, server);
    } else if (server) {
      SSL_CTX_set_psk_server_callback(ctx, server_psk);
    } else {
      SSL_CTX_set_psk_client_callback(ctx, client_psk);
    }
    if (server) {
      require(SSL_CTX_set_num_tickets(ctx, config_.tickets ? 1 : 0) == 1, "num_tickets");
      if (!config_.tickets) SSL_CTX_set_options(ctx, SSL_OP_NO_TICKET);
    }
    return ctx;
  }

  // The server sends its leaf and signs with the row's algorithm; the
  // client accepts only that algorithm and verifies the leaf under the CA.
  void certificate_side(SSL_CTX* ctx, bool server) const {
    const certificates& c = *config_.certs;
    require(SSL_CTX_ctrl(ctx, SSL_CTRL_SET_SIGALGS_LIST, 0, const_cast<char*>(config_.sigalg)) == 1,
            "signature algorithm");
    if (server) {
      const unsigned char* p = c.leaf.data();
      X509* leaf = d2i_X509(nullptr, &p, static_cast<long>(c.leaf.size()));
      p = c.leaf_key.data();
      EVP_PKEY* key = d2i_AutoPrivateKey(nullptr, &p, static_cast<long>(c.leaf_key.size()));
      require(leaf != nullptr && key != nullptr && SSL_CTX_use_certificate(ctx, leaf) == 1 &&
                  SSL_CTX_use_PrivateKey(ctx, key) == 1,
              "the server's certificate");
      X509_free(leaf);
      EVP_PKEY_free(key);
    } else {
      const unsigned char* p = c.ca.data();
      X509* ca = d2i_X509(nullptr, &p, static_cast<long>(c.ca.size()));
      require(ca != nullptr && X509_STORE_add_cert(SSL_CTX_get_cert_store(ctx), ca) == 1,
              "the trusted CA");
      X509_free(ca);
      SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
    }
  }

  // Rounds enough for a peer on non-blocking UDP sockets, whose datagrams
  // may not have come in yet when it is stepped.
  static bool handshake(SSL* client, SSL* server, side_seconds* sides) {
    bool client_done = false, server_done = false;
    for (int round = 0; round < 10000 && !(client_done && server_done); ++round) {
      for (auto [s, done, tally] : {std::tuple{client, &client_done, client_tally(sides)},
                                    std::tuple{server, &server_done, server_tally(sides)}}) {
        if (*done) continue;
        const int r = timed(tally, [s] { return SSL_do_handshake(s); });
        if (r == 1) {
          *done = true;
        } else if (const int e = SSL_get_error(s, r);
                   e != SSL_ERROR_WANT_READ && e != SSL_ERROR_WANT_WRITE) {
          return false;
        }
      }
    }
    return client_done && server_done;
  }

  tls_config config_;
  SSL_CTX* client_ctx_ = nullptr;
  SSL_CTX* server_ctx_ = nullptr;
  SSL_SESSION* session_ = nullptr;
};

}  // namespace tls_bench
