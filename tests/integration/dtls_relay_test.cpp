// Our DTLS pair over loopback UDP through a relay that loses, repeats and
// reorders datagrams by their index in each direction: the handshake and
// the data after it come through as the retransmission and the record
// queues promise. Timers run at millisecond intervals.
#include <arpa/inet.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "integration/gnutls_peer_test.h"

namespace {

using qz_test::client_psk;
using qz_test::server_psk;
struct CtxFree {
  void operator()(SSL_CTX* ctx) const { SSL_CTX_free(ctx); }
};
struct SslFree {
  void operator()(SSL* s) const { SSL_free(s); }
};
using ctx_ptr = std::unique_ptr<SSL_CTX, CtxFree>;
using ssl_ptr = std::unique_ptr<SSL, SslFree>;

// Every queued error, one per line.
std::string errors() {
  std::string text;
  while (unsigned long e = ERR_get_error())
    text += std::string(ERR_error_string(e, nullptr)) + "\n";
  return text;
}

// What the relay does with one direction's datagrams, by index.
struct Direction {
  std::vector<int> drop;
  std::vector<int> duplicate_at_end;  // forwarded, and again once the test ends
  std::map<int, int> hold_until;      // held until the other index went through
};

BIO_ADDR* loopback(unsigned short port) {
  const unsigned char address[4] = {127, 0, 0, 1};
  BIO_ADDR* where = BIO_ADDR_new();
  BIO_ADDR_rawmake(where, 2, address, 4, htons(port));
  return where;
}

// A UDP socket on 127.0.0.1 at a free port.
int bound_socket(unsigned short* port) {
  const int fd = BIO_socket(2, 2, 0, 0);
  if (fd < 0) return -1;
  BIO_ADDR* where = loopback(0);
  BIO_SOCK_INFO info{where};
  const bool ok =
      BIO_bind(fd, where, 0) == 1 && BIO_sock_info(fd, BIO_SOCK_INFO_ADDRESS, &info) == 1;
  *port = ntohs(BIO_ADDR_rawport(where));
  BIO_ADDR_free(where);
  if (!ok) {
    BIO_closesocket(fd);
    return -1;
  }
  return fd;
}

// Connected, it reads and writes without blocking.
bool connect_to(int fd, unsigned short port) {
  BIO_ADDR* where = loopback(port);
  const bool ok = BIO_connect(fd, where, BIO_SOCK_NONBLOCK) == 1;
  BIO_ADDR_free(where);
  return ok;
}

// A datagram BIO on the connected socket that knows its peer.
BIO* connected_dgram(int fd, unsigned short peer_port) {
  BIO* dgram = BIO_new_dgram(fd, BIO_NOCLOSE);
  BIO_ADDR* peer = loopback(peer_port);
  BIO_ctrl(dgram, BIO_CTRL_DGRAM_SET_CONNECTED, 0, peer);
  BIO_ADDR_free(peer);
  return dgram;
}

// One leg of the relay: datagrams read on `from` go out on `to`.
struct Leg {
  BIO* from = nullptr;
  BIO* to = nullptr;
  Direction rule;
  int index = 0;
  struct Held {
    int until;
    int index;
    std::string datagram;
  };
  std::vector<Held> held;
  std::vector<std::string> repeats;

  void send(const std::string& d) { BIO_write(to, d.data(), static_cast<int>(d.size())); }

  // Sends datagram i, then those held until it went through.
  void forward(int i, const std::string& datagram) {
    send(datagram);
    if (std::find(rule.duplicate_at_end.begin(), rule.duplicate_at_end.end(), i) !=
        rule.duplicate_at_end.end()) {
      repeats.push_back(datagram);
    }
    for (std::size_t k = 0; k < held.size();) {
      if (held[k].until == i) {
        const Held h = held[k];
        held.erase(held.begin() + static_cast<std::ptrdiff_t>(k));
        forward(h.index, h.datagram);
        k = 0;
      } else {
        ++k;
      }
    }
  }

  void pump() {
    char buf[4096];
    int n;
    while ((n = BIO_read(from, buf, sizeof buf)) > 0) {
      const int i = index++;
      const std::string datagram(buf, n);
      if (std::find(rule.drop.begin(), rule.drop.end(), i) != rule.drop.end()) continue;
      if (auto h = rule.hold_until.find(i); h != rule.hold_until.end()) {
        held.push_back({h->second, i, datagram});
        continue;
      }
      forward(i, datagram);
    }
  }
};

// Less than 15 ms left counts as expired: the intervals start well above
// that, so that no end under an emulator times out before its peer's
// datagrams of the same round have come (the cases count datagrams).
unsigned int millisecond_timer(SSL*, unsigned int previous_us) {
  return previous_us == 0 ? 60000 : std::min(previous_us * 2, 240000u);
}

class DtlsRelayTest : public qz_test::SocketApplicationTest {
 protected:
  void SetUp() override {
    SocketApplicationTest::SetUp();
    unsigned short client_port, server_port, near_client, near_server;
    client_fd_ = bound_socket(&client_port);
    server_fd_ = bound_socket(&server_port);
    relay_client_fd_ = bound_socket(&near_client);
    relay_server_fd_ = bound_socket(&near_server);
    ASSERT_GE(std::min({client_fd_, server_fd_, relay_client_fd_, relay_server_fd_}), 0);
    ASSERT_TRUE(connect_to(client_fd_, near_client) && connect_to(relay_client_fd_, client_port) &&
                connect_to(server_fd_, near_server) && connect_to(relay_server_fd_, server_port));
    relay_client_ = connected_dgram(relay_client_fd_, client_port);
    relay_server_ = connected_dgram(relay_server_fd_, server_port);
    near_client_ = near_client;
    near_server_ = near_server;
    to_server_.from = to_client_.to = relay_client_;
    to_server_.to = to_client_.from = relay_server_;
  }

  void TearDown() override {
    BIO_free(relay_client_);
    BIO_free(relay_server_);
    for (int fd : {client_fd_, server_fd_, relay_client_fd_, relay_server_fd_}) {
      if (fd >= 0) BIO_closesocket(fd);
    }
    SocketApplicationTest::TearDown();
  }

  ssl_ptr endpoint(SSL_CTX* ctx, int fd, bool server) {
    ssl_ptr s(SSL_new(ctx));
    BIO* dgram = connected_dgram(fd, server ? near_server_ : near_client_);
    SSL_set_bio(s.get(), dgram, dgram);
    if (server) {
      SSL_set_accept_state(s.get());
    } else {
      SSL_set_connect_state(s.get());
    }
    DTLS_set_timer_cb(s.get(), millisecond_timer);
    return s;
  }

  static ctx_ptr dtls_context(bool server) {
    ctx_ptr ctx(SSL_CTX_new(server ? DTLS_server_method() : DTLS_client_method()));
    EXPECT_EQ(SSL_CTX_set_cipher_list(ctx.get(), "PSK-AES128-GCM-SHA256"), 1);
    if (server) {
      SSL_CTX_set_psk_server_callback(ctx.get(), server_psk);
    } else {
      SSL_CTX_set_psk_client_callback(ctx.get(), client_psk);
    }
    return ctx;
  }

  // Moves datagrams both ways and takes the expired timers of both ends.
  void step(SSL* client, SSL* server) {
    to_server_.pump();
    to_client_.pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    for (SSL* s : {client, server}) {
      if (DTLSv1_handle_timeout(s) < 0) ADD_FAILURE() << errors();
    }
  }

  // Both handshakes driven through the relay until both are done; the
  // server goes on reading, as it must to answer a repeated flight.
  bool handshake_through_relay(SSL* client, SSL* server) {
    bool client_done = false, server_done = false;
    for (int round = 0; round < 400 && !client_done; ++round) {
      client_done = SSL_do_handshake(client) == 1;
      if (!server_done) {
        server_done = SSL_do_handshake(server) == 1;
      } else {
        char none[16];
        SSL_read(server, none, sizeof none);
      }
      step(client, server);
    }
    return client_done && server_done;
  }

  // `message` written by `from`, read by `to` while the relay runs.
  std::string carried(SSL* from, SSL* to, const std::string& message) {
    EXPECT_EQ(SSL_write(from, message.data(), static_cast<int>(message.size())),
              static_cast<int>(message.size()));
    char buf[256];
    for (int round = 0; round < 400; ++round) {
      step(from, to);
      const int n = SSL_read(to, buf, sizeof buf);
      if (n > 0) return std::string(buf, n);
      char none[16];
      SSL_read(from, none, sizeof none);  // answers repeated flights
    }
    return {};
  }

  int client_fd_ = -1, server_fd_ = -1, relay_client_fd_ = -1, relay_server_fd_ = -1;
  unsigned short near_client_ = 0, near_server_ = 0;
  BIO* relay_client_ = nullptr;
  BIO* relay_server_ = nullptr;
  Leg to_server_, to_client_;
};

// The server's last flight (NewSessionTicket, ChangeCipherSpec, Finished)
// is lost: the client's timer resends its own, and the repeated Finished
// makes the server send its last flight again.
TEST_F(DtlsRelayTest, LostLastFlightIsResentAfterTheRepeatedFinished) {
  ctx_ptr client_ctx = dtls_context(false), server_ctx = dtls_context(true);
  ssl_ptr client = endpoint(client_ctx.get(), client_fd_, false);
  ssl_ptr server = endpoint(server_ctx.get(), server_fd_, true);
  to_client_.rule.drop = {1};
  ASSERT_TRUE(handshake_through_relay(client.get(), server.get()))
      << errors() << to_server_.index << " datagrams to the server, " << to_client_.index
      << " to the client";
  EXPECT_GE(to_server_.index, 3);  // the client's last flight went twice
  EXPECT_GE(to_client_.index, 3);  // and so did the server's
  EXPECT_EQ(carried(client.get(), server.get(), "after the loss"), "after the loss");
}

// The server's datagrams: 0 ServerHello and ServerHelloDone, 1
// NewSessionTicket, 2 ChangeCipherSpec and Finished (lost here), 3 its first
// data; the repeated flight comes a message a datagram: 4 NewSessionTicket,
// 5 ChangeCipherSpec, 6 Finished. Held back, the data comes between the
// ChangeCipherSpec and the Finished and is delivered after the Finished; a
// Finished ahead of the ChangeCipherSpec waits as a next-epoch record.
TEST_F(DtlsRelayTest, RecordsAheadOfTheEpochChangeAreDeliveredAfterIt) {
  struct Case {
    const char* what;
    std::map<int, int> hold;
  };
  const Case cases[] = {{"data overtaking the Finished", {{3, 5}}},
                        {"Finished overtaking the ChangeCipherSpec", {{5, 6}, {3, 5}}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    to_client_ = Leg{relay_server_, relay_client_};
    to_server_ = Leg{relay_client_, relay_server_};
    ctx_ptr client_ctx = dtls_context(false), server_ctx = dtls_context(true);
    ssl_ptr client = endpoint(client_ctx.get(), client_fd_, false);
    ssl_ptr server = endpoint(server_ctx.get(), server_fd_, true);
    to_client_.rule.drop = {2};
    to_client_.rule.hold_until = c.hold;
    bool server_done = false;
    for (int round = 0; round < 400 && !server_done; ++round) {
      SSL_do_handshake(client.get());
      server_done = SSL_do_handshake(server.get()) == 1;
      step(client.get(), server.get());
    }
    ASSERT_TRUE(server_done) << errors();
    const std::string early = "sent before the client had the Finished";
    ASSERT_EQ(SSL_write(server.get(), early.data(), static_cast<int>(early.size())),
              static_cast<int>(early.size()));
    char buf[64];
    int n = -1;
    for (int round = 0; round < 400 && n <= 0; ++round) {
      n = SSL_read(client.get(), buf, sizeof buf);
      SSL_read(server.get(), buf, sizeof buf);  // answers the repeated flight
      step(client.get(), server.get());
    }
    EXPECT_EQ(std::string(buf, n > 0 ? n : 0), early) << errors();
    EXPECT_EQ(to_client_.index, 7);
    EXPECT_EQ(carried(client.get(), server.get(), "and back"), "and back");
  }
}

// Each side's flight with its Finished comes again once the connection
// carries data: the stale Finished is dropped and the data goes on both ways.
TEST_F(DtlsRelayTest, StaleFinishedIsDropped) {
  ctx_ptr client_ctx = dtls_context(false), server_ctx = dtls_context(true);
  ssl_ptr client = endpoint(client_ctx.get(), client_fd_, false);
  ssl_ptr server = endpoint(server_ctx.get(), server_fd_, true);
  to_server_.rule.duplicate_at_end = {1};
  to_client_.rule.duplicate_at_end = {2};
  ASSERT_TRUE(handshake_through_relay(client.get(), server.get()))
      << errors() << to_server_.index << " datagrams to the server, " << to_client_.index
      << " to the client";
  EXPECT_EQ(carried(client.get(), server.get(), "first"), "first");
  for (Leg* leg : {&to_server_, &to_client_}) {
    for (const std::string& d : leg->repeats) leg->send(d);
  }
  EXPECT_EQ(carried(server.get(), client.get(), "second"), "second");
  EXPECT_EQ(carried(client.get(), server.get(), "third"), "third");
  EXPECT_EQ(ERR_peek_error(), 0u) << errors();
}

}  // namespace
