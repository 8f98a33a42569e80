// Handshakes per second over loopback TCP against peers in processes of
// their own that run for the whole row, on certtool's chains and the four
// certificate rows of bench/tls_cert_handshakes.cpp (bench/tls_pair_rows.h):
//  - client/: our client beside a GnuTLS client in this program, both
//    against the same gnutls-serv;
//  - server/: the same GnuTLS client against our server (a child process
//    of this program, accepting on our sockets) beside gnutls-serv.
// Full handshakes (no tickets anywhere) and resumed ones (each client
// resumes the session of its first connection, by ticket). Each connection
// is a new TCP connection, closed by the client with its close_notify.
// Rows interleave batches of the two (bench/interleaved.h): vs_gnutls is
// the median ratio of the handshake times with its lowest and highest
// repeat; vs_gnutls_cpu the same for the processor time of the side that
// differs (this program's on client/, the server process's on server/).
// GnuTLS, gnutls-serv too, runs a second time on its portable path, as in
// bench/tls_cert_handshakes.cpp.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <gnutls/gnutls.h>
#include <gnutls/x509.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench/opener.h"
#include "bench/ratio_legend.h"
#include "bench/tls_pair_certs.h"
#include "bench/tls_pair_gnutls.h"
#include "bench/tls_pair_heap.h"
#include "bench/tls_pair_ours.h"
#include "bench/tls_pair_rows.h"
#include "bench/tls_pair_sockets.h"
#include "support/peer_process.h"
#include "tests/crypto/x509/certtool_fixtures.h"

namespace {

using tls_bench::certificates;
using tls_bench::ours_pair;
using tls_bench::require;
using tls_bench::require_gnutls;
using tls_bench::row;

// Longer than any row takes: a server left behind ends by itself.
constexpr unsigned kServerSeconds = 300;
// A line: gnutls-serv echoes whole lines.
const unsigned char kPing[] = {'p', 'i', 'n', 'g', '\n'};

// A server process of its own for one row: forked from this program and
// ended with it, at the latest after kServerSeconds.
class server_process {
 public:
  explicit server_process(const std::function<void()>& serve) {
    pid_ = ::fork();
    require(pid_ >= 0, "fork");
    if (pid_ == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      ::alarm(kServerSeconds);
      serve();
      ::_exit(0);
    }
  }
  ~server_process() {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  server_process(const server_process&) = delete;
  server_process& operator=(const server_process&) = delete;

  // The processor time it has used so far.
  double cpu_seconds() const {
    std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // After the name in parentheses: state and 10 more fields, then the
    // user and system times in clock ticks.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    for (int i = 0; i < 11; ++i) fields >> field;
    double user = 0, system = 0;
    fields >> user >> system;
    return (user + system) / static_cast<double>(::sysconf(_SC_CLK_TCK));
  }

 private:
  pid_t pid_ = 0;
};

double own_cpu_seconds() {
  timespec t{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// gnutls-serv with the row's leaf and priority, echoing, asking for no
// client certificate; with tickets only for the resumed rows.
void run_gnutls_serv(const row& r, bool resumed, int port) {
  const std::string d = x509_test::fixture_dir() + r.kind;
  std::vector<std::string> arguments = {"gnutls-serv",
                                        "--port=" + std::to_string(port),
                                        "--echo",
                                        "--quiet",
                                        "--disable-client-cert",
                                        "--x509certfile=" + d + "-leaf.pem",
                                        "--x509keyfile=" + d + "-leaf-key.pem",
                                        "--priority=" + r.gnutls};
  if (!resumed) arguments.push_back("--noticket");
  std::vector<char*> argv;
  for (std::string& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  const int quiet = ::open("/dev/null", O_WRONLY);
  ::dup2(quiet, 1);
  ::dup2(quiet, 2);
  ::setenv("GNUTLS_SYSTEM_PRIORITY_FILE", "/dev/null", 1);
  ::execvp("gnutls-serv", argv.data());
  ::_exit(127);
}

// Our server on the listening socket: each accepted connection through
// its handshake, echoing until the client closes.
void run_our_server(const ours_pair& ours, int listener) {
  for (;;) {
    const int fd = BIO_accept_ex(listener, nullptr, 0);
    if (fd < 0) continue;
    SSL* server = ours.server_over(BIO_new_socket(fd, BIO_CLOSE));
    if (server == nullptr) {
      ERR_clear_error();
      continue;
    }
    unsigned char buf[64];
    int n = 0;
    while ((n = SSL_read(server, buf, sizeof buf)) > 0) SSL_write(server, buf, n);
    ERR_clear_error();
    SSL_free(server);
  }
}

// Our listening socket on a free port of 127.0.0.1.
int our_listener(int* port) {
  const unsigned char loopback[4] = {127, 0, 0, 1};
  BIO_ADDR* where = BIO_ADDR_new();
  BIO_ADDR_rawmake(where, 2, loopback, 4, 0);
  BIO_SOCK_INFO info{where};
  const int listener = BIO_socket(2, 1, 0, 0);
  require(listener >= 0 && BIO_listen(listener, where, BIO_SOCK_REUSEADDR) == 1 &&
              BIO_sock_info(listener, BIO_SOCK_INFO_ADDRESS, &info) == 1,
          "our listening socket");
  *port = ntohs(BIO_ADDR_rawport(where));
  BIO_ADDR_free(where);
  return listener;
}

// Our client: one connection through our sockets, its handshake, a ping
// echoed when asked (a TLS 1.3 server's ticket comes before the echo), and
// the close.
class our_client {
 public:
  our_client(const row& r, bool resumed, int port)
      : ours_(tls_bench::config_of(r, resumed)), port_(port) {
    if (resumed) ours_.keep_session_of(connect(true));
  }

  void handshake_once() const { close(connect(false)); }

  std::string negotiated() const {
    SSL* client = connect(false);
    std::string text = std::string(SSL_get_version(client)) + " " + ours_.negotiated(client) +
                       (SSL_session_reused(client) == 1 ? ", resumed" : "");
    close(client);
    return text;
  }

 private:
  SSL* connect(bool ping) const {
    const unsigned char loopback[4] = {127, 0, 0, 1};
    BIO_ADDR* where = BIO_ADDR_new();
    BIO_ADDR_rawmake(where, 2, loopback, 4, htons(static_cast<uint16_t>(port_)));
    const int fd = BIO_socket(2, 1, 0, 0);
    require(fd >= 0 && BIO_connect(fd, where, 0) == 1, "our connection");
    BIO_ADDR_free(where);
    SSL* client = ours_.client_over(BIO_new_socket(fd, BIO_CLOSE));
    require(client != nullptr, "our client's handshake");
    if (ping) {
      unsigned char out[sizeof kPing];
      require(SSL_write(client, kPing, sizeof kPing) == sizeof kPing, "SSL_write");
      require(SSL_read(client, out, sizeof out) > 0, "the echo");
    }
    return client;
  }
  static void close(SSL* client) {
    require(SSL_shutdown(client) >= 0, "SSL_shutdown");
    SSL_free(client);
  }

  ours_pair ours_;
  int port_;
};

// The GnuTLS client on the host's sockets, the same way.
class gnutls_client {
 public:
  gnutls_client(const row& r, bool resumed, int port)
      : priority_(r.gnutls), tickets_(resumed), port_(port) {
    const certificates& c = tls_bench::chains().at(r.kind);
    const gnutls_datum_t ca = {const_cast<unsigned char*>(c.ca.data()),
                               static_cast<unsigned>(c.ca.size())};
    require_gnutls(gnutls_certificate_allocate_credentials(&certs_), "credentials");
    require(gnutls_certificate_set_x509_trust_mem(certs_, &ca, GNUTLS_X509_FMT_DER) == 1,
            "the trusted CA");
    if (resumed) {
      connection first = connect(true);
      require_gnutls(gnutls_session_get_data2(first.session, &session_), "session data");
      close(first);
    }
  }
  ~gnutls_client() {
    gnutls_free(session_.data);
    gnutls_certificate_free_credentials(certs_);
  }
  gnutls_client(const gnutls_client&) = delete;
  gnutls_client& operator=(const gnutls_client&) = delete;

  void handshake_once() const { close(connect(false)); }

  std::string negotiated() const {
    connection c = connect(false);
    std::string text = tls_bench::gnutls_pair::negotiated(c.session) +
                       (gnutls_session_is_resumed(c.session) ? ", resumed" : "");
    close(c);
    return text;
  }

 private:
  struct connection {
    int fd;
    gnutls_session_t session;
  };

  connection connect(bool ping) const {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port_));
    require(fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0,
            "GnuTLS's connection");
    gnutls_session_t s = nullptr;
    require_gnutls(gnutls_init(&s, GNUTLS_CLIENT | (tickets_ ? 0 : GNUTLS_NO_TICKETS)),
                   "gnutls_init");
    require_gnutls(gnutls_priority_set_direct(s, priority_.c_str(), nullptr), "priority");
    require_gnutls(gnutls_credentials_set(s, GNUTLS_CRD_CERTIFICATE, certs_), "credentials");
    gnutls_session_set_verify_cert(s, tls_bench::server_host, 0);
    if (session_.data != nullptr) {
      require_gnutls(gnutls_session_set_data(s, session_.data, session_.size), "session data");
    }
    gnutls_transport_set_int(s, fd);
    int r = 0;
    do {
      r = gnutls_handshake(s);
    } while (r < 0 && gnutls_error_is_fatal(r) == 0);
    require_gnutls(r, "GnuTLS's handshake");
    if (ping) {
      char out[sizeof kPing];
      require(gnutls_record_send(s, kPing, sizeof kPing) == sizeof kPing, "gnutls_record_send");
      // A TLS 1.3 ticket ahead of the echo comes back as "again".
      ssize_t n = 0;
      do {
        n = gnutls_record_recv(s, out, sizeof out);
      } while (n == GNUTLS_E_AGAIN || n == GNUTLS_E_INTERRUPTED);
      if (n <= 0) require_gnutls(n < 0 ? static_cast<int>(n) : GNUTLS_E_INTERNAL_ERROR, "the echo");
    }
    return {fd, s};
  }
  static void close(const connection& c) {
    require_gnutls(gnutls_bye(c.session, GNUTLS_SHUT_WR), "gnutls_bye");
    gnutls_deinit(c.session);
    ::close(c.fd);
  }

  std::string priority_;
  bool tickets_;
  int port_;
  gnutls_certificate_credentials_t certs_ = nullptr;
  gnutls_datum_t session_ = {nullptr, 0};
};

// A batch of calls: seconds of wall time and of the given processor clock.
struct batch_seconds {
  double wall = 0, cpu = 0;
};

template <class F, class Cpu>
batch_seconds time_batch(const F& f, const Cpu& cpu, int batch) {
  const double cpu_start = cpu();
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < batch; ++i) f();
  return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
          cpu() - cpu_start};
}

void set_spread(benchmark::State& state, const std::string& name, std::vector<double> ratios) {
  std::sort(ratios.begin(), ratios.end());
  state.counters[name] = ratios[ratios.size() / 2];
  state.counters[name + "_low"] = ratios.front();
  state.counters[name + "_high"] = ratios.back();
}

// The label of what both negotiated, then interleaved batches of at least
// 200 ms (a server process's clock counts in ticks of 10 ms), ours first.
template <class Ours, class Peer, class OurCpu, class PeerCpu>
void report(benchmark::State& state, const Ours& ours, const Peer& peer, const OurCpu& our_cpu,
            const PeerCpu& peer_cpu, int repeats = 11) {
  state.SetLabel(ours.negotiated() + " | " + peer.negotiated());
  for (auto _ : state) ours.handshake_once();
  const auto our_batch = [&] { ours.handshake_once(); };
  const auto peer_batch = [&] { peer.handshake_once(); };
  int batch = 1;
  while (batch < 4096 && time_batch(our_batch, our_cpu, batch).wall < 200e-3) batch *= 2;
  std::vector<double> wall, cpu;
  double ours_wall = 0;
  for (int r = 0; r < repeats; ++r) {
    const batch_seconds o = time_batch(our_batch, our_cpu, batch);
    const batch_seconds p = time_batch(peer_batch, peer_cpu, batch);
    wall.push_back(p.wall / o.wall);
    cpu.push_back(o.cpu > 0 ? p.cpu / o.cpu : 0);
    ours_wall += o.wall;
  }
  set_spread(state, "vs_gnutls", wall);
  set_spread(state, "vs_gnutls_cpu", cpu);
  state.counters["ours_per_s"] = static_cast<double>(batch * repeats) / ours_wall;
}

// gnutls-serv for the row on a free port, once it accepts.
std::unique_ptr<server_process> gnutls_serv(const row& r, bool resumed, int* port) {
  *port = qz_test::free_loopback_port();
  auto server = std::make_unique<server_process>([&] { run_gnutls_serv(r, resumed, *port); });
  require(qz_test::wait_for_port(*port, std::chrono::seconds(5)), "gnutls-serv");
  return server;
}

void client_row(benchmark::State& state, const row& r, bool resumed) {
  int port = 0;
  const auto peer_server = gnutls_serv(r, resumed, &port);
  const our_client ours(r, resumed, port);
  const gnutls_client peer(r, resumed, port);
  report(state, ours, peer, own_cpu_seconds, own_cpu_seconds);
}

void server_row(benchmark::State& state, const row& r, bool resumed) {
  int our_port = 0;
  const int listener = our_listener(&our_port);
  const ours_pair ours(tls_bench::config_of(r, resumed));
  const server_process our_server([&] { run_our_server(ours, listener); });
  BIO_closesocket(listener);
  int peer_port = 0;
  const auto peer_server = gnutls_serv(r, resumed, &peer_port);
  const gnutls_client to_ours(r, resumed, our_port);
  const gnutls_client to_peer(r, resumed, peer_port);
  report(
      state, to_ours, to_peer, [&] { return our_server.cpu_seconds(); },
      [&] { return peer_server->cpu_seconds(); });
}

using row_fn = void (*)(benchmark::State&, const row&, bool);

}  // namespace

int main(int argc, char** argv) {
  // Initialize takes its flags out of argv: the second run gets them all.
  std::vector<char*> arguments(argv, argv + argc);
  arguments.push_back(nullptr);
  opener_for_benchmark opener;
  const tls_bench::task_sockets sockets(opener);
  require_gnutls(gnutls_global_init(), "gnutls_global_init");
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  for (const char* kind : {"rsa", "ecdsa"}) {
    tls_bench::chains()[kind] = tls_bench::certtool_certificates(kind);
  }
  for (const row& r : tls_bench::rows) {
    for (bool resumed : {false, true}) {
      const std::string tail = std::string(r.name) + (resumed ? "/resumed" : "/full");
      for (auto [side, run] : {std::pair<const char*, row_fn>{"client/", client_row},
                               std::pair<const char*, row_fn>{"server/", server_row}}) {
        benchmark::RegisterBenchmark(
            (side + tail).c_str(),
            [&r, resumed, run = run](benchmark::State& s) { run(s, r, resumed); })
            ->Unit(benchmark::kMicrosecond)
            ->Iterations(20);
      }
    }
  }
  const int rc = bench::run_with_legend();
  gnutls_global_deinit();
  if (rc == 0) tls_bench::run_again_on_the_portable_path(arguments.data());
  return rc;
}
