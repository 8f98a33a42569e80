// Two GnuTLS sessions, client and server, in one process over a memory
// pipe of our own (push and pull functions on two byte queues), on the same
// pre-shared key as our pair or with the same certificates, which the
// client verifies with the host name: credentials made once per
// configuration, sessions made, run through their handshake and freed per
// call. As with our pair, each side's time can be tallied apart.
#pragma once

#include <gnutls/gnutls.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "bench/tls_pair_ours.h"

namespace tls_bench {

// Plays both ends of a GnuTLS connection in one thread: a session's call runs until the pull
// function finds its queue empty, then connect steps the other side. The gnutls_pair owns what
// outlives a connection (credentials, ticket key, kept session data), and connect only reads it; a
// connection owns two sessions and their queues. Where resumption is wanted, tickets must be on
// and keep_session must run before the connections that should resume. A failed check ends the
// process, so callers get no error codes.
inline void require_gnutls(int rc, const char* what) {
  // GnuTLS errors are negative; zero and positive results pass.
  if (rc >= 0) return;
  std::fprintf(stderr, "%s: %s\n", what, gnutls_strerror(rc));
  std::exit(1);
}

// The bytes one side has sent and the other not yet taken.
struct byte_queue {
  std::vector<unsigned char> bytes;
  // Index of the first byte not yet taken; what lies before it is spent.
  size_t head = 0;
};

// One end of the pipe: what it reads and what it writes.
struct pipe_end {
  // Null until gnutls_init and again after close, so a second close does nothing.
  gnutls_session_t session = nullptr;
  byte_queue* in = nullptr;
  byte_queue* out = nullptr;
};

class gnutls_pair {
 public:
  // The priority string that selects what the row negotiates; with
  // certificates, the server sends the leaf and the client verifies it.
  gnutls_pair(const std::string& priority, bool tickets, const certificates* certs = nullptr)
      : priority_(priority), tickets_(tickets), certs_(certs != nullptr) {
    // Just one kind of credentials is allocated, and certs_ tells the destructor which to free.
    // The caller's certificates are read here and the pointer is not kept.
    if (certs_) {
      certificate_credentials(*certs);
    } else {
      psk_credentials();
    }
    // One key serves all server sessions of the pair: a ticket sealed by one must be opened by a
    // later one, or nothing would resume.
    if (tickets_) require_gnutls(gnutls_session_ticket_key_generate(&ticket_key_), "ticket key");
  }
  // Connections must be closed before their pair goes, since their sessions refer to these
  // credentials.
  ~gnutls_pair() {
    gnutls_free(session_.data);
    gnutls_free(ticket_key_.data);
    if (certs_) {
      gnutls_certificate_free_credentials(client_certs_);
      gnutls_certificate_free_credentials(server_certs_);
    } else {
      gnutls_psk_free_client_credentials(client_cred_);
      gnutls_psk_free_server_credentials(server_cred_);
    }
  }
  gnutls_pair(const gnutls_pair&) = delete;
  gnutls_pair& operator=(const gnutls_pair&) = delete;

  // A joined client and server, through their handshake.
  struct connection {
    byte_queue to_server, to_client;
    // The ends cross over the queues: what one writes, the other reads. They point into this same
    // object, so a copy would use the original's queues and free its sessions again.
    pipe_end client{nullptr, &to_client, &to_server};
    pipe_end server{nullptr, &to_server, &to_client};
    connection() = default;
    connection(const connection&) = delete;
    connection& operator=(const connection&) = delete;
    ~connection() { close(); }
    void close() { close(client), close(server); }
    static void close(pipe_end& end) {
      if (end.session != nullptr) gnutls_deinit(end.session);
      end.session = nullptr;
    }
    // Gives back the pipe's storage, which is no part of a session.
    void release_pipe() {
      for (byte_queue* q : {&to_server, &to_client}) {
        q->bytes.clear();
        // clear() alone keeps the capacity, which a heap measurement would still count.
        q->bytes.shrink_to_fit();
        // Must fall with the bytes, or pull's size minus head would wrap around.
        q->head = 0;
      }
    }
  };

  // Expects a connection without open sessions, because gnutls_init overwrites the pointers.
  void connect(connection& c, side_seconds* sides = nullptr) const {
    timed(client_tally(sides), [&] { return new_client(c.client); });
    timed(server_tally(sides), [&] { return new_server(c.server); });
    bool client_done = false, server_done = false;
    // The bound turns a stalled handshake into an error instead of an endless loop. A full TLS 1.3
    // handshake without a retry needs two rounds: hello and the server's flight, then both
    // Finished messages.
    for (int round = 0; round < 64 && !(client_done && server_done); ++round) {
      for (auto [end, done, tally] : {std::tuple{&c.client, &client_done, client_tally(sides)},
                                      std::tuple{&c.server, &server_done, server_tally(sides)}}) {
        // Another gnutls_handshake on a finished TLS 1.2 session would start a new handshake.
        if (*done) continue;
        const int r = timed(tally, [end] { return gnutls_handshake(end->session); });
        if (r == 0) {
          *done = true;
        } else if (r != GNUTLS_E_AGAIN && r != GNUTLS_E_INTERRUPTED) {
          require_gnutls(r, "gnutls_handshake");
        }
      }
    }
    if (!(client_done && server_done)) require_gnutls(GNUTLS_E_INTERNAL_ERROR, "gnutls_handshake");
  }

  // As our pair's: the client closes with its close_notify.
  void handshake_once(side_seconds* sides = nullptr) const {
    connection c;
    connect(c, sides);
    timed(client_tally(sides), [&c] {
      // GNUTLS_SHUT_WR sends the close_notify without waiting for the server's, which never comes
      // here.
      require_gnutls(gnutls_bye(c.client.session, GNUTLS_SHUT_WR), "gnutls_bye");
      connection::close(c.client);
      // timed stores the result of what it runs, so the lambda has to return a value.
      return 0;
    });
    timed(server_tally(sides), [&c] {
      connection::close(c.server);
      return 0;
    });
  }

  // Keeps the session of a first connection (the client reads the server's
  // ticket first) for the resumed handshakes that follow.
  void keep_session() {
    {
      connection c;
      connect(c);
      char byte;
      // No application data was sent, so after taking in any ticket the read should find the pipe
      // empty and give GNUTLS_E_AGAIN. A result of 0 or 1 would pass require_gnutls and is turned
      // into an error.
      const int r = gnutls_record_recv(c.client.session, &byte, 1);
      if (r != GNUTLS_E_AGAIN) require_gnutls(r < 0 ? r : GNUTLS_E_INTERNAL_ERROR, "ticket");
      require_gnutls(gnutls_session_get_data2(c.client.session, &session_), "session data");
    }
    connection again;
    connect(again);
    // Proves on a second connection that the kept data really resumes, before any timing relies on
    // it.
    if (!gnutls_session_is_resumed(again.client.session)) {
      require_gnutls(GNUTLS_E_INTERNAL_ERROR, "resumption");
    }
  }

  static void transfer(pipe_end& from, pipe_end& to, const unsigned char* data, unsigned char* out,
                       size_t size) {
    // One call sends at most one record, by default 16384 bytes; a larger size comes back short
    // and ends the run.
    if (gnutls_record_send(from.session, data, size) != static_cast<ssize_t>(size)) {
      require_gnutls(GNUTLS_E_INTERNAL_ERROR, "gnutls_record_send");
    }
    for (size_t got = 0; got < size;) {
      const ssize_t n = gnutls_record_recv(to.session, out + got, size - got);
      // Zero means the peer closed; it is no error code, so it is replaced by one.
      if (n <= 0) require_gnutls(n < 0 ? static_cast<int>(n) : GNUTLS_E_INTERNAL_ERROR, "recv");
      got += static_cast<size_t>(n);
    }
  }

  static std::string negotiated(gnutls_session_t s) {
    char* text = gnutls_session_get_desc(s);
    // The description is allocated for the caller, so it is copied before being freed.
    std::string desc = text;
    gnutls_free(text);
    const char* group = gnutls_group_get_name(gnutls_group_get(s));
    return desc + " " + (group != nullptr ? group : "no group");
  }

 private:
  void psk_credentials() {
    require_gnutls(gnutls_psk_allocate_client_credentials(&client_cred_), "client credentials");
    const gnutls_datum_t key = {const_cast<unsigned char*>(psk_key), sizeof psk_key};
    require_gnutls(
        gnutls_psk_set_client_credentials(client_cred_, psk_identity, &key, GNUTLS_PSK_KEY_RAW),
        "client key");
    require_gnutls(gnutls_psk_allocate_server_credentials(&server_cred_), "server credentials");
    gnutls_psk_set_server_credentials_function(server_cred_, server_psk);
  }

  void certificate_credentials(const certificates& c) {
    auto datum = [](const std::vector<unsigned char>& der) {
      return gnutls_datum_t{const_cast<unsigned char*>(der.data()),
                            static_cast<unsigned>(der.size())};
    };
    const gnutls_datum_t ca = datum(c.ca), leaf = datum(c.leaf), key = datum(c.leaf_key);
    require_gnutls(gnutls_certificate_allocate_credentials(&server_certs_), "server credentials");
    require_gnutls(gnutls_certificate_set_x509_key_mem2(server_certs_, &leaf, &key,
                                                        GNUTLS_X509_FMT_DER, nullptr, 0),
                   "the server's certificate");
    require_gnutls(gnutls_certificate_allocate_credentials(&client_certs_), "client credentials");
    // Returns the number of certificates loaded; 0 would look like success to require_gnutls.
    if (gnutls_certificate_set_x509_trust_mem(client_certs_, &ca, GNUTLS_X509_FMT_DER) != 1) {
      require_gnutls(GNUTLS_E_INTERNAL_ERROR, "the trusted CA");
    }
  }

  void configure(pipe_end& end) const {
    require_gnutls(gnutls_priority_set_direct(end.session, priority_.c_str(), nullptr), "priority");
    // GnuTLS keeps this address and hands it to push and pull, so the pipe_end must stay in place
    // while the session lives.
    gnutls_transport_set_ptr(end.session, &end);
    gnutls_transport_set_push_function(end.session, push);
    gnutls_transport_set_pull_function(end.session, pull);
  }

  int new_client(pipe_end& end) const {
    const unsigned no_tickets = tickets_ ? 0 : GNUTLS_NO_TICKETS;
    require_gnutls(gnutls_init(&end.session, GNUTLS_CLIENT | GNUTLS_NONBLOCK | no_tickets),
                   "gnutls_init");
    configure(end);
    if (certs_) {
      require_gnutls(gnutls_credentials_set(end.session, GNUTLS_CRD_CERTIFICATE, client_certs_),
                     "client credentials");
      // Makes the handshake itself fail on a bad chain or name, so connect needs no check
      // afterwards. The name is not copied and must outlive the session.
      gnutls_session_set_verify_cert(end.session, server_host, 0);
    } else {
      require_gnutls(gnutls_credentials_set(end.session, GNUTLS_CRD_PSK, client_cred_),
                     "client credentials");
    }
    // Null until keep_session has run, which means full handshakes; it has to be set before the
    // client hello that offers it.
    if (session_.data != nullptr) {
      require_gnutls(gnutls_session_set_data(end.session, session_.data, session_.size),
                     "gnutls_session_set_data");
    }
    return 0;
  }

  int new_server(pipe_end& end) const {
    const unsigned no_tickets = tickets_ ? 0 : GNUTLS_NO_TICKETS;
    require_gnutls(gnutls_init(&end.session, GNUTLS_SERVER | GNUTLS_NONBLOCK | no_tickets),
                   "gnutls_init");
    configure(end);
    require_gnutls(certs_
                       ? gnutls_credentials_set(end.session, GNUTLS_CRD_CERTIFICATE, server_certs_)
                       : gnutls_credentials_set(end.session, GNUTLS_CRD_PSK, server_cred_),
                   "server credentials");
    if (tickets_) {
      require_gnutls(gnutls_session_ticket_enable_server(end.session, &ticket_key_), "ticket key");
    }
    return 0;
  }

  static int server_psk(gnutls_session_t, const char* identity, gnutls_datum_t* key) {
    if (std::strcmp(identity, psk_identity) != 0) return -1;
    // GnuTLS frees the key itself, so it must come from gnutls_malloc.
    key->data = static_cast<unsigned char*>(gnutls_malloc(sizeof psk_key));
    if (key->data == nullptr) return -1;
    std::memcpy(key->data, psk_key, sizeof psk_key);
    key->size = sizeof psk_key;
    return 0;
  }

  // Takes everything offered, so a send never has to wait; the queue grows as needed.
  static ssize_t push(gnutls_transport_ptr_t p, const void* data, size_t size) {
    byte_queue& q = *static_cast<pipe_end*>(p)->out;
    const auto* bytes = static_cast<const unsigned char*>(data);
    q.bytes.insert(q.bytes.end(), bytes, bytes + size);
    return static_cast<ssize_t>(size);
  }

  static ssize_t pull(gnutls_transport_ptr_t p, void* data, size_t size) {
    pipe_end& end = *static_cast<pipe_end*>(p);
    byte_queue& q = *end.in;
    const size_t available = q.bytes.size() - q.head;
    if (available == 0) {
      // Surfaces as GNUTLS_E_AGAIN, the signal to step the other side. Returning 0 would mean end
      // of stream.
      gnutls_transport_set_errno(end.session, EAGAIN);
      return -1;
    }
    // With 100 bytes queued, a request for 5 moves head to 5; a following request for 200 gets the
    // remaining 95 and resets the queue.
    const size_t n = available < size ? available : size;
    std::memcpy(data, q.bytes.data() + q.head, n);
    q.head += n;
    if (q.head == q.bytes.size()) {
      // Keeps the capacity, so the next flight reuses the storage.
      q.bytes.clear();
      q.head = 0;
    }
    return static_cast<ssize_t>(n);
  }

  std::string priority_;
  bool tickets_;
  bool certs_;
  gnutls_certificate_credentials_t client_certs_ = nullptr;
  gnutls_certificate_credentials_t server_certs_ = nullptr;
  gnutls_psk_client_credentials_t client_cred_ = nullptr;
  gnutls_psk_server_credentials_t server_cred_ = nullptr;
  gnutls_datum_t ticket_key_ = {nullptr, 0};
  // The client's session data, allocated by GnuTLS and freed with the pair.
  gnutls_datum_t session_ = {nullptr, 0};
};

}  // namespace tls_bench
