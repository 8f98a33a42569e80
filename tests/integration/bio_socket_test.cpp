// Socket addresses, lookups, socket operations and the socket BIO through
// the interface, over the stand-in's socket library on loopback.
#define __USE_INLINE__
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "integration/socket_application_test.h"
#include "proto/quorza.h"

namespace {

// Fixture for the socket tests, which play both ends of a connection in one thread. A test opens a
// listening socket first, takes the address it really got, and connects a client to that address
// before it accepts. Ports come from the system where possible, so tests need no fixed number.
class BioSocket : public qz_test::SocketApplicationTest {
 protected:
  // A listening socket on a free loopback port.
  int listener(BIO_ADDR* where, int options = 0) {
    const unsigned char loopback[4] = {127, 0, 0, 1};
    // Port 0 lets the system pick a free port. The BIO_sock_info call below then overwrites the
    // record with the bound address, so on return it names the real port and can be handed to
    // BIO_connect. The caller closes the socket.
    BIO_ADDR_rawmake(where, 2, loopback, 4, 0);
    int s = BIO_socket(2, 1, 0, 0);
    EXPECT_GE(s, 0);
    EXPECT_EQ(BIO_listen(s, where, options | BIO_SOCK_REUSEADDR), 1);
    BIO_SOCK_INFO info{where};
    EXPECT_EQ(BIO_sock_info(s, BIO_SOCK_INFO_ADDRESS, &info), 1);
    return s;
  }
};

TEST_F(BioSocket, ParseHostAndService) {
  // The prio column matters only for a text without a colon: "h" with 0 is a host, "s" with 1 is a
  // service. An empty part or "*" gives a null pointer, while a part that the text does not
  // mention leaves the caller's pointer alone.
  struct {
    const char* text;
    int prio;
    int result;
    const char* host;  // "-" untouched
    const char* service;
  } cases[] = {
      {"h:s", 0, 1, "h", "s"},     {"h:", 1, 1, "h", nullptr},  {"h:*", 0, 1, "h", nullptr},
      {":s", 0, 1, nullptr, "s"},  {"*:s", 0, 1, nullptr, "s"}, {"[h]:s", 0, 1, "h", "s"},
      {"[h]", 0, 1, "h", "-"},     {"h", 0, 1, "h", "-"},       {"s", 1, 1, "-", "s"},
      {"*", 0, 1, nullptr, "-"},   {"", 1, 1, "-", nullptr},    {"a:b:c", 0, 0, "-", "-"},
      {"[h]x", 0, 0, "-", "-"},    {"[h", 0, 0, "-", "-"},      {"[h]:a:b", 0, 0, "-", "-"},
  };
  // The address of this array marks a pointer that the parser did not write. Comparing pointers,
  // not texts, decides below what has to be freed, since the array itself must not go to
  // CRYPTO_free.
  char untouched[] = "-";
  for (const auto& c : cases) {
    char* host = untouched;
    char* service = untouched;
    EXPECT_EQ(BIO_parse_hostserv(c.text, &host, &service, c.prio), c.result) << c.text;
    auto same = [](const char* got, const char* want) {
      return want == nullptr ? got == nullptr : got != nullptr && std::strcmp(got, want) == 0;
    };
    EXPECT_TRUE(same(host, c.host)) << c.text;
    EXPECT_TRUE(same(service, c.service)) << c.text;
    if (host != untouched) CRYPTO_free(host, __FILE__, __LINE__);
    if (service != untouched) CRYPTO_free(service, __FILE__, __LINE__);
  }
  // The failing rows of the table left errors behind, and ERR_get_error returns the oldest first.
  // Without this call the check below would read an error of the table and not the one of the next
  // line.
  ERR_clear_error();
  BIO_parse_hostserv("a:b:c", nullptr, nullptr, 0);
  EXPECT_EQ(ERR_get_error(), ERR_PACK(32, BIO_F_BIO_PARSE_HOSTSERV, BIO_R_AMBIGUOUS_HOST_OR_SERVICE));
}

TEST_F(BioSocket, LookupOfHostsAndServices) {
  BIO_ADDRINFO* res = nullptr;
  EXPECT_EQ(BIO_lookup(nullptr, "443", BIO_LOOKUP_CLIENT, 10, 1, &res), 0);
  EXPECT_EQ(ERR_get_error(), ERR_PACK(32, BIO_F_BIO_LOOKUP_EX, BIO_R_UNSUPPORTED_PROTOCOL_FAMILY));

  // With no host, both lookup types give a single entry with the wildcard address. Protocol 6
  // follows from asking for socket type 1; the lookup further down asks for type 2 and gets 17.
  for (int type : {BIO_LOOKUP_CLIENT, BIO_LOOKUP_SERVER}) {
    ASSERT_EQ(BIO_lookup(nullptr, "443", type, 0, 1, &res), 1);
    ASSERT_NE(res, nullptr);
    EXPECT_EQ(BIO_ADDRINFO_next(res), nullptr);
    EXPECT_EQ(BIO_ADDRINFO_protocol(res), 6);
    char* host = BIO_ADDR_hostname_string(BIO_ADDRINFO_address(res), 1);
    char* port = BIO_ADDR_service_string(BIO_ADDRINFO_address(res), 1);
    EXPECT_STREQ(host, "0.0.0.0");
    EXPECT_STREQ(port, "443");
    CRYPTO_free(host, __FILE__, __LINE__);
    CRYPTO_free(port, __FILE__, __LINE__);
    BIO_ADDRINFO_free(res);
  }
  // A numeric service must be digits only and lie in 1 to 65535, so 0 and 65536 fail just outside
  // the two ends.
  for (const char* bad : {"443x", "0", "65536", "-1"}) {
    EXPECT_EQ(BIO_lookup(nullptr, bad, BIO_LOOKUP_CLIENT, 0, 1, &res), 0) << bad;
    EXPECT_EQ(ERR_get_error(), ERR_PACK(32, BIO_F_BIO_LOOKUP_EX, BIO_R_MALFORMED_HOST_OR_SERVICE)) << bad;
  }

  standin_set_host("three.example", {"10.0.0.1", "10.0.0.2", "10.0.0.3"});
  ASSERT_EQ(BIO_lookup("three.example", nullptr, BIO_LOOKUP_CLIENT, 2, 2, &res), 1);
  std::vector<std::string> seen;
  // The entries must come in the order in which the host was registered. Each host string is a
  // separate allocation that the test frees, while the entries go together with the one
  // BIO_ADDRINFO_free on the head.
  for (const BIO_ADDRINFO* e = res; e != nullptr; e = BIO_ADDRINFO_next(e)) {
    char* host = BIO_ADDR_hostname_string(BIO_ADDRINFO_address(e), 1);
    seen.push_back(host);
    CRYPTO_free(host, __FILE__, __LINE__);
    EXPECT_EQ(BIO_ADDRINFO_protocol(e), 17);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"10.0.0.1", "10.0.0.2", "10.0.0.3"}));
  BIO_ADDRINFO_free(res);

  EXPECT_EQ(BIO_lookup("no-such-host.invalid", nullptr, BIO_LOOKUP_CLIENT, 0, 1, &res), 0);
  EXPECT_EQ(ERR_get_error(), ERR_PACK(2, 17, 1000));

  unsigned char ip[4] = {};
  EXPECT_EQ(BIO_get_host_ip("localhost", ip), 1);
  EXPECT_EQ(ip[0], 127);
  EXPECT_EQ(ip[3], 1);
  unsigned short port = 0;
  EXPECT_EQ(BIO_get_port("8443", &port), 1);
  EXPECT_EQ(port, 8443);
  EXPECT_EQ(BIO_get_port(nullptr, &port), 0);
  EXPECT_EQ(ERR_get_error(), ERR_PACK(32, BIO_F_BIO_GET_PORT, BIO_R_NO_PORT_DEFINED));
}

TEST_F(BioSocket, FreshAddressRecord) {
  BIO_ADDR* ap = BIO_ADDR_new();
  ASSERT_NE(ap, nullptr);
  EXPECT_EQ(BIO_ADDR_family(ap), 0);
  char* host = BIO_ADDR_hostname_string(ap, 0);
  EXPECT_STREQ(host, "0.0.0.0");
  CRYPTO_free(host, __FILE__, __LINE__);
  EXPECT_EQ(BIO_ADDR_rawaddress(ap, nullptr, nullptr), 0);
  EXPECT_EQ(BIO_ADDR_rawport(ap), 0);
  EXPECT_EQ(BIO_ADDR_path_string(ap), nullptr);
  const unsigned char a[4] = {1, 2, 3, 4};
  EXPECT_EQ(BIO_ADDR_rawmake(ap, 2, a, 3, 0), 0);
  EXPECT_EQ(BIO_ADDR_rawmake(ap, 2, a, 4, 0x1234), 1);
  unsigned char out[4];
  size_t len = 0;
  EXPECT_EQ(BIO_ADDR_rawaddress(ap, out, &len), 1);
  EXPECT_EQ(len, 4u);
  EXPECT_EQ(std::memcmp(out, a, 4), 0);
  EXPECT_EQ(BIO_ADDR_rawport(ap), 0x1234);
  BIO_ADDR_free(ap);
}

TEST_F(BioSocket, ConnectAcceptAndTransfer) {
  BIO_ADDR where;
  int listening = listener(&where, BIO_SOCK_NONBLOCK);
  // The listener does not block and nobody has connected yet. That is reported as -2, distinct
  // from a failure, and must leave the error queue empty.
  EXPECT_EQ(BIO_accept(listening, nullptr), -2);
  EXPECT_EQ(ERR_peek_error(), 0u);

  int client = BIO_socket(2, 1, 0, 0);
  int connected = BIO_connect(client, &where, BIO_SOCK_NODELAY | BIO_SOCK_KEEPALIVE);
  EXPECT_EQ(connected, 1);
  EXPECT_EQ(ERR_peek_error(), 0u);
  char* peer = nullptr;
  int server = -2;
  // The listener may still answer -2 just after the connect, so the accept is repeated. The limit
  // of 500 rounds turns a connection that never arrives into a failed test instead of a hang.
  for (int i = 0; i < 500 && server == -2; ++i) server = BIO_accept(listening, &peer);
  ASSERT_GE(server, 0);
  ASSERT_NE(peer, nullptr);
  // Only the prefix is compared, because the system chose the client's port.
  EXPECT_EQ(std::string(peer).rfind("127.0.0.1:", 0), 0u) << peer;
  CRYPTO_free(peer, __FILE__, __LINE__);

  BIO* out = BIO_new_socket(client, BIO_CLOSE);
  BIO* in = BIO_new_socket(server, BIO_CLOSE);
  EXPECT_EQ(BIO_get_fd(in, nullptr), server);
  EXPECT_EQ(BIO_write(out, "ping", 4), 4);
  EXPECT_EQ(BIO_puts(out, "!"), 1);
  char buf[8] = {};
  int got = 0;
  // TCP keeps no message borders: "ping" and "!" may arrive in one read or in two, so the loop
  // collects until all 5 bytes are there.
  while (got < 5) {
    int n = BIO_read(in, buf + got, 5 - got);
    ASSERT_GT(n, 0);
    got += n;
  }
  EXPECT_EQ(std::string(buf, 5), "ping!");
  BIO_free(out);  // closes the client's end
  EXPECT_EQ(BIO_read(in, buf, 5), 0);
  EXPECT_EQ(BIO_test_flags(in, BIO_FLAGS_IN_EOF), BIO_FLAGS_IN_EOF);
  EXPECT_EQ(BIO_eof(in), 1);
  BIO_free(in);
  EXPECT_EQ(BIO_closesocket(listening), 1);
  EXPECT_EQ(ERR_peek_error(), 0u);
}

TEST_F(BioSocket, NonBlockingReadAsksForRetry) {
  BIO_ADDR where;
  int listening = listener(&where);
  int client = BIO_socket(2, 1, 0, 0);
  ASSERT_EQ(BIO_connect(client, &where, 0), 1);
  // The non-blocking option is given for the accepted socket; the listener itself blocks. A read
  // with no data then returns -1 with the read and retry flags set, and without an error in the
  // queue.
  int server = BIO_accept_ex(listening, nullptr, BIO_SOCK_NONBLOCK);
  ASSERT_GE(server, 0);
  BIO* in = BIO_new_socket(server, BIO_CLOSE);
  char buf[4];
  EXPECT_EQ(BIO_read(in, buf, 4), -1);
  EXPECT_EQ(BIO_get_retry_flags(in), BIO_FLAGS_READ | BIO_FLAGS_SHOULD_RETRY);
  EXPECT_EQ(ERR_peek_error(), 0u);
  BIO_free(in);
  // Without the close flag the socket stays open.
  BIO* keep = BIO_new_socket(client, BIO_NOCLOSE);
  BIO_free(keep);
  EXPECT_EQ(BIO_closesocket(client), 1);
  BIO_closesocket(listening);
}

TEST_F(BioSocket, FailuresReportTheCallAndTheReason) {
  BIO_ADDR where;
  EXPECT_EQ(BIO_connect(-1, &where, 0), 0);
  EXPECT_EQ(ERR_get_error(), ERR_PACK(32, BIO_F_BIO_CONNECT, BIO_R_INVALID_SOCKET));
  // Opening and closing a listener yields an address with a port that was just given up, so that
  // the connect below is refused.
  int listening = listener(&where);
  BIO_closesocket(listening);
  int client = BIO_socket(2, 1, 0, 0);
  EXPECT_EQ(BIO_connect(client, &where, 0), 0);
  // One failed connect leaves two errors, and the oldest comes out first: the system's own under
  // library 2, then the BIO library's reason.
  EXPECT_EQ(ERR_GET_LIB(ERR_get_error()), 2);
  EXPECT_EQ(ERR_get_error(), ERR_PACK(32, BIO_F_BIO_CONNECT, BIO_R_CONNECT_ERROR));
  BIO_closesocket(client);
  EXPECT_EQ(BIO_sock_info(0, 1, nullptr), 0);
  EXPECT_EQ(ERR_get_error(), ERR_PACK(32, BIO_F_BIO_SOCK_INFO, BIO_R_UNKNOWN_INFO_TYPE));
}

}  // namespace

namespace {

std::vector<int> states_seen;
// Records each state the connect BIO reports and passes its result through, except in state 3,
// where returning 0 stops the connect. The list is shared by the whole file, so a test clears it
// before use.
int stop_before_socket(BIO*, int state, int res) {
  states_seen.push_back(state);
  return state == 3 ? 0 : res;
}

// The first address refuses and the second accepts. The connect must succeed with an empty error
// queue, so the errors of the failed first attempt may not remain.
TEST_F(BioSocket, ConnectTriesEachAddress) {
  BIO_ADDR where;
  int listening = listener(&where);
  char* port = BIO_ADDR_service_string(&where, 1);
  // 127.0.0.2 reaches the loopback too, where nothing listens on that port.
  standin_set_host("two.example", {"127.0.0.2", "127.0.0.1"});
  BIO* b = BIO_new_connect("two.example");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(BIO_set_conn_port(b, port), 1);
  EXPECT_STREQ(BIO_get_conn_hostname(b), "two.example");
  EXPECT_EQ(BIO_do_connect(b), 1);
  EXPECT_EQ(ERR_peek_error(), 0u);
  EXPECT_EQ(BIO_get_conn_ip_family(b), BIO_FAMILY_IPV4);
  int server = BIO_accept_ex(listening, nullptr, 0);
  ASSERT_GE(server, 0);
  EXPECT_EQ(BIO_write(b, "hi", 2), 2);
  char buf[4];
  BIO* in = BIO_new_socket(server, BIO_CLOSE);
  EXPECT_EQ(BIO_read(in, buf, 2), 2);
  // Closing the server's end makes the next read on the connect BIO return 0 and report the end of
  // the stream.
  BIO_free(in);
  EXPECT_EQ(BIO_read(b, buf, 2), 0);
  EXPECT_EQ(BIO_eof(b), 1);
  BIO_free(b);
  CRYPTO_free(port, __FILE__, __LINE__);
  BIO_closesocket(listening);
}

TEST_F(BioSocket, NonBlockingConnectStepByStep) {
  BIO_ADDR where;
  int listening = listener(&where);
  BIO* b = BIO_new(BIO_s_connect());
  EXPECT_EQ(BIO_set_conn_address(b, &where), 1);
  EXPECT_EQ(BIO_set_nbio(b, 1), 1);
  long ret = BIO_do_connect(b);
  // A return of 0 means that the connect is still under way, and each such round must carry the
  // special retry flag and the connect reason. The loop may also run zero times, as a loopback
  // connect can finish at once.
  for (int i = 0; i < 1000 && ret == 0; ++i) {
    EXPECT_EQ(BIO_get_retry_flags(b), BIO_FLAGS_IO_SPECIAL | BIO_FLAGS_SHOULD_RETRY);
    EXPECT_EQ(BIO_get_retry_reason(b), BIO_RR_CONNECT);
    EXPECT_EQ(ERR_peek_error(), 0u);
    ret = BIO_do_connect(b);
  }
  EXPECT_EQ(ret, 1);
  int fd = -1;
  long got = BIO_get_fd(b, &fd);
  EXPECT_GE(got, 0);
  EXPECT_EQ(got, fd);
  // The descriptor was fetched before the BIO is freed, because after this the test is its only
  // owner and must close it.
  BIO_set_close(b, BIO_NOCLOSE);
  BIO_free(b);
  EXPECT_EQ(BIO_closesocket(fd), 1);  // left open by the BIO
  BIO_closesocket(listening);
}

TEST_F(BioSocket, ConnectSettingsAndFailures) {
  BIO* b = BIO_new_connect("example.host:443");
  EXPECT_STREQ(BIO_get_conn_hostname(b), "example.host");
  EXPECT_STREQ(BIO_get_conn_port(b), "443");
  // A name without a colon replaces the host alone; the port 443 from the first text stays.
  BIO_set_conn_hostname(b, "other.host");
  EXPECT_STREQ(BIO_get_conn_hostname(b), "other.host");
  EXPECT_STREQ(BIO_get_conn_port(b), "443");
  // Command 123 number 3 answers only with a pointer to answer through.
  EXPECT_EQ(BIO_ctrl(b, BIO_C_GET_CONNECT, 3, nullptr), 0);
  for (int family : {BIO_FAMILY_IPV6, BIO_FAMILY_IPANY}) {
    BIO_set_conn_ip_family(b, family);
    EXPECT_EQ(BIO_get_conn_ip_family(b), family);
  }
  EXPECT_EQ(BIO_ctrl(b, BIO_C_GET_CONNECT, 3, nullptr), 0);
  // Both families fail at connect time, not when they are set, and with different reasons: 6 is
  // known but unavailable, 5 is not supported at all.
  for (int family : {6, 5}) {
    BIO_set_conn_ip_family(b, family);
    EXPECT_EQ(BIO_do_connect(b), -1);
    EXPECT_EQ(ERR_get_error(), ERR_PACK(32, BIO_F_CONN_STATE,
                                        family == 6 ? BIO_R_UNAVAILABLE_IP_FAMILY : BIO_R_UNSUPPORTED_IP_FAMILY));
  }
  BIO_free(b);

  b = BIO_new(BIO_s_connect());
  // With neither host nor service the connect fails, and the error's data text shows both as
  // <NULL>.
  EXPECT_EQ(BIO_do_connect(b), -1);
  const char* data = nullptr;
  int flags = 0;
  EXPECT_EQ(ERR_get_error_line_data(nullptr, nullptr, &data, &flags),
            ERR_PACK(32, BIO_F_CONN_STATE, BIO_R_NO_HOSTNAME_OR_SERVICE_SPECIFIED));
  EXPECT_STREQ(data, "hostname=<NULL> service=<NULL>");
  BIO_free(b);

  BIO_ADDR where;
  int listening = listener(&where);
  b = BIO_new(BIO_s_connect());
  BIO_set_conn_address(b, &where);
  states_seen.clear();
  BIO_callback_ctrl(b, BIO_CTRL_SET_CALLBACK, stop_before_socket);
  EXPECT_EQ(BIO_do_connect(b), 0);
  // State 3 is reported before a socket exists: stopping there leaves the descriptor at -1.
  EXPECT_EQ(states_seen, (std::vector<int>{2, 3}));
  EXPECT_EQ(BIO_get_fd(b, nullptr), -1);
  BIO_free(b);
  BIO_closesocket(listening);

  // Nothing listens there any more: a final connect error.
  b = BIO_new(BIO_s_connect());
  BIO_set_conn_address(b, &where);
  EXPECT_EQ(BIO_do_connect(b), 0);
  // The queue holds four errors, oldest first: a system error and the connect call's reason, then
  // a system error again and the state machine's reason. All four are taken out here, so that the
  // repeated call below is checked against an empty queue.
  EXPECT_EQ(ERR_GET_LIB(ERR_get_error()), 2);
  EXPECT_EQ(ERR_get_error(), ERR_PACK(32, BIO_F_BIO_CONNECT, BIO_R_CONNECT_ERROR));
  EXPECT_EQ(ERR_GET_LIB(ERR_get_error()), 2);
  EXPECT_EQ(ERR_get_error(), ERR_PACK(32, BIO_F_CONN_STATE, BIO_R_CONNECT_ERROR));
  // The state stays where it failed: the next call repeats the error.
  EXPECT_EQ(BIO_do_connect(b), 0);
  EXPECT_EQ(ERR_get_error(), ERR_PACK(32, BIO_F_CONN_STATE, BIO_R_CONNECT_ERROR));
  BIO_free(b);
}

}  // namespace

namespace {

// Needs a listening socket at the address, but no accept yet: the system completes the connection
// from the listener's backlog, so one thread can connect first and accept afterwards.
int client_to(const BIO_ADDR& where) {
  int s = BIO_socket(2, 1, 0, 0);
  EXPECT_EQ(BIO_connect(s, &where, 0), 1);
  return s;
}

// The first BIO_do_accept only binds and listens; later calls take a connection. The accepted
// connection hangs below the acceptor as its next BIO, so reads and writes on the acceptor reach
// the client. For process 45123 the port is 20000 + 5123 = 25123.
TEST_F(BioSocket, AcceptBioListensAndAttachesConnections) {
  // A port of this process's own, so that parallel runs do not meet.
  std::string port = std::to_string(20000 + getpid() % 20000);
  BIO* acceptor = BIO_new_accept(("127.0.0.1:" + port).c_str());
  ASSERT_NE(acceptor, nullptr);
  BIO_set_bind_mode(acceptor, BIO_BIND_REUSEADDR);
  BIO_set_nbio_accept(acceptor, 1);
  EXPECT_EQ(BIO_do_accept(acceptor), 1);  // listens
  EXPECT_STREQ(BIO_get_accept_port(acceptor), port.c_str());
  EXPECT_STREQ(BIO_get_accept_name(acceptor), "127.0.0.1");
  EXPECT_EQ(BIO_do_accept(acceptor), -1);  // nothing pending
  EXPECT_EQ(BIO_get_retry_flags(acceptor), BIO_FLAGS_IO_SPECIAL | BIO_FLAGS_SHOULD_RETRY);
  EXPECT_EQ(BIO_get_retry_reason(acceptor), BIO_RR_ACCEPT);
  EXPECT_EQ(ERR_peek_error(), 0u);

  BIO_ADDR where;
  BIO_SOCK_INFO info{&where};
  ASSERT_EQ(BIO_sock_info(static_cast<int>(BIO_get_fd(acceptor, nullptr)), BIO_SOCK_INFO_ADDRESS, &info), 1);
  BIO* client = BIO_new_socket(client_to(where), BIO_CLOSE);
  long ret = -1;
  for (int i = 0; i < 1000 && ret != 1; ++i) ret = BIO_do_accept(acceptor);
  ASSERT_EQ(ret, 1);
  ASSERT_NE(BIO_next(acceptor), nullptr);
  EXPECT_STREQ(BIO_get_peer_name(acceptor), "127.0.0.1");
  EXPECT_EQ(BIO_write(client, "abc", 3), 3);
  char buf[4] = {};
  EXPECT_EQ(BIO_read(acceptor, buf, 3), 3);
  EXPECT_EQ(std::string(buf, 3), "abc");
  EXPECT_EQ(BIO_write(acceptor, "xy", 2), 2);
  EXPECT_EQ(BIO_read(client, buf, 2), 2);
  // Popping the acceptor leaves the connection as a chain of its own, which is freed apart from
  // the acceptor.
  BIO_free_all(BIO_pop(acceptor));
  BIO_free(client);
  BIO_free(acceptor);
}

TEST_F(BioSocket, AcceptBioCopiesTheChainTemplate) {
  BIO_ADDR where;
  int listening = listener(&where);
  BIO* acceptor = BIO_new(BIO_s_accept());
  BIO_set_fd(acceptor, listening, BIO_CLOSE);
  // The null BIO is a template: each accepted connection gets its own copy above its socket BIO.
  // Two rounds show that the template outlasts the freeing of the first copy.
  BIO_set_accept_bios(acceptor, BIO_new(BIO_s_null()));
  BIO_set_nbio(acceptor, 1);
  BIO* clients[2];
  for (BIO*& client : clients) {
    client = BIO_new_socket(client_to(where), BIO_CLOSE);
    BIO_write(client, "z", 1);
    char c;
    // The first read both accepts and reads: the filter template swallows it.
    EXPECT_EQ(BIO_read(acceptor, &c, 1), 0);
    // The attached chain has to come off before the next round, since a read with a connection
    // still attached would go to that one instead of accepting the second client.
    BIO* attached = BIO_pop(acceptor);
    ASSERT_NE(attached, nullptr);
    EXPECT_EQ(BIO_method_type(attached), BIO_TYPE_NULL);
    ASSERT_NE(BIO_next(attached), nullptr);
    EXPECT_EQ(BIO_method_type(BIO_next(attached)), BIO_TYPE_SOCKET);
    BIO_free_all(attached);
  }
  for (BIO* client : clients) BIO_free(client);
  // BIO_set_fd above handed the socket over with BIO_CLOSE; this takes it back before the free.
  BIO_set_close(acceptor, BIO_NOCLOSE);
  BIO_free(acceptor);
  EXPECT_EQ(BIO_closesocket(listening), 1);  // left open
}

TEST_F(BioSocket, AcceptBioFailures) {
  // Creating the acceptor only stores the text, so the bad port 0 shows up at the first
  // BIO_do_accept.
  BIO* acceptor = BIO_new_accept("0");
  ASSERT_NE(acceptor, nullptr);
  EXPECT_EQ(BIO_do_accept(acceptor), -1);
  EXPECT_EQ(ERR_get_error(), ERR_PACK(32, BIO_F_BIO_LOOKUP_EX, BIO_R_MALFORMED_HOST_OR_SERVICE));
  BIO_set_accept_ip_family(acceptor, 6);
  // A valid port replaces the bad one, so that the family is the only thing left to fail.
  BIO_set_accept_port(acceptor, "4433");
  EXPECT_EQ(BIO_do_accept(acceptor), -1);
  EXPECT_EQ(ERR_get_error(), ERR_PACK(32, BIO_F_ACPT_STATE, BIO_R_UNAVAILABLE_IP_FAMILY));
  BIO_free(acceptor);
  // A host that is known but has no addresses is a case of its own: the lookup itself does not
  // fail, and the acceptor reports the empty result.
  standin_set_host("empty.example", {});
  acceptor = BIO_new_accept("empty.example:4433");
  EXPECT_EQ(BIO_do_accept(acceptor), -1);
  EXPECT_EQ(ERR_get_error(), ERR_PACK(32, BIO_F_ACPT_STATE, BIO_R_LOOKUP_RETURNED_NOTHING));
  BIO_free(acceptor);
}

}  // namespace

namespace {

// A UDP socket bound to a free loopback port, its address in where.
int udp_socket(BIO_ADDR* where) {
  const unsigned char loopback[4] = {127, 0, 0, 1};
  BIO_ADDR_rawmake(where, 2, loopback, 4, 0);
  int s = BIO_socket(2, 2, 0, 0);
  EXPECT_EQ(BIO_bind(s, where, 0), 1);
  // Replaces port 0 in the record with the port that the bind really got, so that other sockets
  // can send to it.
  BIO_SOCK_INFO info{where};
  EXPECT_EQ(BIO_sock_info(s, BIO_SOCK_INFO_ADDRESS, &info), 1);
  return s;
}

TEST_F(BioSocket, DatagramsLearnThePeer) {
  BIO_ADDR a_addr, b_addr;
  BIO* a = BIO_new_dgram(udp_socket(&a_addr), BIO_CLOSE);
  BIO* b = BIO_new_dgram(udp_socket(&b_addr), BIO_CLOSE);
  EXPECT_EQ(BIO_dgram_set_peer(a, &b_addr), 1);
  EXPECT_EQ(BIO_write(a, "ping", 4), 4);
  // In peek mode a read leaves the datagram queued. The second read, with the mode off, gets the
  // same 4 bytes and removes them.
  EXPECT_EQ(BIO_ctrl(b, BIO_CTRL_DGRAM_SET_PEEK_MODE_ALT, 1, nullptr), 1);
  char buf[16];
  EXPECT_EQ(BIO_read(b, buf, sizeof(buf)), 4);
  BIO_ctrl(b, BIO_CTRL_DGRAM_SET_PEEK_MODE, 0, nullptr);
  EXPECT_EQ(BIO_read(b, buf, sizeof(buf)), 4);  // the same datagram again
  EXPECT_EQ(std::string(buf, 4), "ping");
  BIO_ADDR learnt;
  EXPECT_EQ(BIO_dgram_get_peer(b, &learnt), 16);
  EXPECT_EQ(BIO_ADDR_rawport(&learnt), BIO_ADDR_rawport(&a_addr));
  // No peer was ever set on this BIO: the reply goes to the sender learnt from the last read.
  EXPECT_EQ(BIO_puts(b, "pong"), 4);
  EXPECT_EQ(BIO_read(a, buf, sizeof(buf)), 4);

  // Connected: the peer no longer follows the sender.
  BIO_ADDR other;
  BIO* c = BIO_new_dgram(udp_socket(&other), BIO_CLOSE);
  // From here the peer is pinned to the first socket. The datagram from the third socket is still
  // delivered, but the peer's port must stay the first one's; the two ports differ, as both
  // sockets are open on the same address.
  EXPECT_EQ(BIO_ctrl(b, BIO_CTRL_DGRAM_SET_CONNECTED, 0, &a_addr), 1);
  BIO_dgram_set_peer(c, &b_addr);
  BIO_write(c, "x", 1);
  EXPECT_EQ(BIO_read(b, buf, sizeof(buf)), 1);
  BIO_dgram_get_peer(b, &learnt);
  EXPECT_EQ(BIO_ADDR_rawport(&learnt), BIO_ADDR_rawport(&a_addr));

  // The overhead of 28 is an IPv4 header of 20 bytes plus a UDP header of 8, and 576 - 28 = 548.
  // The MTU itself reads 0 until it is set.
  EXPECT_EQ(BIO_ctrl(a, BIO_CTRL_DGRAM_GET_FALLBACK_MTU, 0, nullptr), 548);
  EXPECT_EQ(BIO_ctrl(a, BIO_CTRL_DGRAM_GET_MTU_OVERHEAD, 0, nullptr), 28);
  EXPECT_EQ(BIO_ctrl(a, BIO_CTRL_DGRAM_GET_MTU, 0, nullptr), 0);
  EXPECT_EQ(BIO_ctrl(a, BIO_CTRL_DGRAM_SET_MTU, 1400, nullptr), 1400);
  EXPECT_EQ(BIO_ctrl(a, BIO_CTRL_DGRAM_GET_MTU, 0, nullptr), 1400);
  EXPECT_EQ(BIO_ctrl(a, BIO_CTRL_DGRAM_MTU_DISCOVER, 0, nullptr), -1);
  BIO_free(a);
  BIO_free(b);
  BIO_free(c);
}

TEST_F(BioSocket, DatagramReadEndsWithTheTimer) {
  BIO_ADDR where;
  BIO* b = BIO_new_dgram(udp_socket(&where), BIO_CLOSE);
  // The socket's own limit is 5 seconds and the timer set below ends after 0.3. The bound of 3
  // seconds on the wait lies between them, so it fails if the timer is ignored.
  TimeVal own{5, 0};
  EXPECT_EQ(BIO_ctrl(b, BIO_CTRL_DGRAM_SET_RECV_TIMEOUT, 0, &own), 1);
  struct timeval now;
  gettimeofday(&now, nullptr);
  TimeVal next{static_cast<uint32>(now.tv_sec), static_cast<uint32>(now.tv_usec) + 300000};
  // The timer is a moment on the clock, not a duration, and its microseconds must stay below a
  // million: 800000 + 300000 = 1100000 becomes 100000 and one second more.
  if (next.tv_usec >= 1000000) {
    next.tv_usec -= 1000000;
    next.tv_sec += 1;
  }
  BIO_ctrl(b, BIO_CTRL_DGRAM_SET_NEXT_TIMEOUT, 0, &next);
  char buf[4];
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(BIO_read(b, buf, sizeof(buf)), -1);
  auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_LT(waited, std::chrono::seconds(3));
  EXPECT_TRUE(BIO_should_retry(b));
  EXPECT_EQ(BIO_ctrl(b, BIO_CTRL_DGRAM_GET_RECV_TIMER_EXP, 0, nullptr), 1);
  // Asking whether the timer expired also clears the answer, so the second query gives 0.
  EXPECT_EQ(BIO_ctrl(b, BIO_CTRL_DGRAM_GET_RECV_TIMER_EXP, 0, nullptr), 0);
  TimeVal after{};
  // The shortened wait was for that read only: afterwards the socket has its own 5 seconds back.
  // The 8 returned is the size of the two 32-bit fields.
  EXPECT_EQ(BIO_ctrl(b, BIO_CTRL_DGRAM_GET_RECV_TIMEOUT, 0, &after), 8);
  EXPECT_EQ(after.tv_sec, 5u);

  // A timer already past: the read returns at once.
  TimeVal past{static_cast<uint32>(now.tv_sec) - 10, 0};
  BIO_ctrl(b, BIO_CTRL_DGRAM_SET_NEXT_TIMEOUT, 0, &past);
  start = std::chrono::steady_clock::now();
  EXPECT_EQ(BIO_read(b, buf, sizeof(buf)), -1);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  BIO_free(b);
}

}  // namespace
