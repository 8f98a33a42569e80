// Our client and our server in one process over a BIO pair, on an external
// pre-shared key (no certificates): contexts made once per configuration,
// connections made, run through their handshake and freed per call.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "tolvane/bio.h"
#include "tolvane/err.h"
#include "tolvane/ssl.h"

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

// What a row negotiates: the version, the suite (TLS 1.2 cipher list or
// TLS 1.3 suite) and whether the server issues tickets.
struct tls_config {
  int version;
  const char* suite;
  bool tickets;
};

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

  // A joined client and server, through their handshake; the client
  // resumes the kept session when there is one.
  std::pair<SSL*, SSL*> connect() const {
    SSL* client = SSL_new(client_ctx_);
    SSL* server = SSL_new(server_ctx_);
    require(client != nullptr && server != nullptr, "SSL_new");
    if (session_ != nullptr) require(SSL_set_session(client, session_) == 1, "SSL_set_session");
    BIO* a = nullptr;
    BIO* b = nullptr;
    require(BIO_new_bio_pair(&a, pair_buffer, &b, pair_buffer) == 1, "BIO_new_bio_pair");
    SSL_set_bio(client, a, a);
    SSL_set_bio(server, b, b);
    SSL_set_connect_state(client);
    SSL_set_accept_state(server);
    require(handshake(client, server), "our handshake");
    return {client, server};
  }

  // One handshake, the connections freed after it. The client closes with
  // its close_notify: a connection freed without one takes its session out
  // of resumption.
  void handshake_once() const {
    auto [client, server] = connect();
    close(client, server);
  }

  static void close(SSL* client, SSL* server) {
    require(SSL_shutdown(client) >= 0, "SSL_shutdown");
    SSL_free(client);
    SSL_free(server);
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

  SSL_CTX* context(bool server) const {
    SSL_CTX* ctx = SSL_CTX_new(server ? TLS_server_method() : TLS_client_method());
    require(ctx != nullptr, "SSL_CTX_new");
    require(SSL_CTX_ctrl(ctx, SSL_CTRL_SET_MIN_PROTO_VERSION, config_.version, nullptr) == 1 &&
                SSL_CTX_ctrl(ctx, SSL_CTRL_SET_MAX_PROTO_VERSION, config_.version, nullptr) == 1,
            "version");
    const bool tls13 = config_.version == 0x0304;
    require((tls13 ? SSL_CTX_set_ciphersuites(ctx, config_.suite)
                   : SSL_CTX_set_cipher_list(ctx, config_.suite)) == 1,
            "suite");
    char groups[] = "X25519";
    require(SSL_CTX_ctrl(ctx, SSL_CTRL_SET_GROUPS_LIST, 0, groups) == 1, "groups");
    if (server) {
      SSL_CTX_set_psk_server_callback(ctx, server_psk);
      require(SSL_CTX_set_num_tickets(ctx, config_.tickets ? 1 : 0) == 1, "num_tickets");
      if (!config_.tickets) SSL_CTX_set_options(ctx, SSL_OP_NO_TICKET);
    } else {
      SSL_CTX_set_psk_client_callback(ctx, client_psk);
    }
    return ctx;
  }

  static bool handshake(SSL* client, SSL* server) {
    bool client_done = false, server_done = false;
    for (int round = 0; round < 64 && !(client_done && server_done); ++round) {
      for (auto [s, done] : {std::pair{client, &client_done}, std::pair{server, &server_done}}) {
        if (*done) continue;
        const int r = SSL_do_handshake(s);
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
