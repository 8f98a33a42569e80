// DTLS 1.2 over loopback UDP, our client and server beside two GnuTLS
// sessions in the same program, each pair on two connected UDP sockets of
// 127.0.0.1 (ours through the stand-in's socket library, GnuTLS's on the
// host's), non-blocking and stepped in turn, at a link MTU of 1200 and
// without a cookie exchange:
//  - handshake/: full handshakes per second, PSK and ECDHE-ECDSA on P-256
//    (certtool's chain, the client verifying the leaf with the host name),
//    AES-128-GCM; each connection is freed without a close_notify, so no
//    datagram is left for the next;
//  - bulk/: application data in records of 1200 bytes from client to
//    server over one PSK connection (at a link MTU of 1500).
// Rows interleave batches of ours and GnuTLS's (bench/interleaved.h):
// vs_gnutls is the median ratio with its lowest and highest repeat.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <gnutls/dtls.h>
#include <gnutls/gnutls.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "bench/interleaved.h"
#include "bench/opener.h"
#include "bench/ratio_legend.h"
#include "bench/tls_pair_certs.h"
#include "bench/tls_pair_gnutls.h"
#include "bench/tls_pair_ours.h"
#include "bench/tls_pair_sockets.h"

namespace {

using tls_bench::certificates;
using tls_bench::require;
using tls_bench::require_gnutls;

// The version as DTLS carries it on the wire, each number in ones' complement: 1.2 becomes
// 254.253, or fe fd.
constexpr int kDtls12 = 0xfefd;
constexpr long kMtu = 1200;
constexpr int kRecord = 1200;
// An Ethernet link's, so that a record of 1200 bytes of data fits in one
// datagram.
constexpr long kBulkMtu = 1500;

// One cipher suite in both libraries' notations: suite for ours, gnutls as a priority string. The
// two must describe the same handshake, or the ratio compares different work.
struct row {
  const char* name;
  const char* suite;
  const char* kind;  // of certtool's chain, or none for the pre-shared key
  const char* gnutls;
};

// bulk() takes rows[0], so the PSK row must stay first. Each priority string starts from NORMAL,
// empties a class with -ALL and adds back a single choice, which leaves GnuTLS nothing else to
// negotiate.
const row rows[] = {
    {"DTLS1.2-PSK-AES128-GCM", "PSK-AES128-GCM-SHA256", nullptr,
     "NORMAL:-VERS-ALL:+VERS-DTLS1.2:-KX-ALL:+PSK:-CIPHER-ALL:+AES-128-GCM:-MAC-ALL:+AEAD"},
    {"DTLS1.2-ECDHE-ECDSA-AES128-GCM/P-256", "ECDHE-ECDSA-AES128-GCM-SHA256", "ecdsa",
     "NORMAL:-VERS-ALL:+VERS-DTLS1.2:-KX-ALL:+ECDHE-ECDSA:-CIPHER-ALL:+AES-128-GCM:-MAC-ALL:"
     "+AEAD:-GROUP-ALL:+GROUP-SECP256R1:-SIGN-ALL:+SIGN-ECDSA-SHA256"},
};

// Empty until main() fills it, which has to happen before a benchmark with certificates runs.
// Being static, it outlives the credentials and configurations that point into it.
certificates& ecdsa_chain() {
  static certificates chain;
  return chain;
}

// Two host UDP sockets on 127.0.0.1, each connected to the other.
std::pair<int, int> host_udp_pair() {
  int fds[2];
  // Zeroed, so the port is 0 and bind lets the system choose a free one; getsockname then writes
  // the chosen port back here for the other socket's connect.
  sockaddr_in where[2] = {};
  for (int i = 0; i < 2; ++i) {
    fds[i] = ::socket(AF_INET, SOCK_DGRAM, 0);
    where[i].sin_family = AF_INET;
    where[i].sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof where[i];
    require(fds[i] >= 0 && ::bind(fds[i], reinterpret_cast<sockaddr*>(&where[i]), length) == 0 &&
                ::getsockname(fds[i], reinterpret_cast<sockaddr*>(&where[i]), &length) == 0,
            "a host UDP socket");
    ::fcntl(fds[i], F_SETFL, O_NONBLOCK);
  }
  // A second loop, because each socket connects to the other's port and both ports are known only
  // once both are bound.
  for (int i = 0; i < 2; ++i) {
    require(::connect(fds[i], reinterpret_cast<sockaddr*>(&where[1 - i]), sizeof where[0]) == 0,
            "connect");
  }
  return {fds[0], fds[1]};
}

// Our two UDP sockets, the same way through the library's socket calls;
// their addresses in where.
std::pair<int, int> our_udp_pair(BIO_ADDR* (&where)[2]) {
  int fds[2];
  const unsigned char loopback[4] = {127, 0, 0, 1};
  for (int i = 0; i < 2; ++i) {
    fds[i] = BIO_socket(2, 2, 0, 0);
    where[i] = BIO_ADDR_new();
    BIO_ADDR_rawmake(where[i], 2, loopback, 4, 0);
    // info holds the pointer itself, so BIO_sock_info writes the address with its chosen port into
    // where[i], replacing the port 0 that was bound.
    BIO_SOCK_INFO info{where[i]};
    require(fds[i] >= 0 && BIO_bind(fds[i], where[i], 0) == 1 &&
                BIO_sock_info(fds[i], BIO_SOCK_INFO_ADDRESS, &info) == 1,
            "our UDP socket");
  }
  for (int i = 0; i < 2; ++i) {
    // This call also makes the socket non-blocking. Both ends run on one thread, so a read that
    // waited for the other end would never return.
    require(BIO_connect(fds[i], where[1 - i], BIO_SOCK_NONBLOCK) == 1, "BIO_connect");
  }
  return {fds[0], fds[1]};
}

// Our pair (bench/tls_pair_ours.h) on the two UDP sockets, through
// datagram BIOs connected to each other's address.
class ours_dtls {
 public:
  explicit ours_dtls(const row& r, long mtu = kMtu)
      : pair_(config_of(r, mtu)), fds_(our_udp_pair(where_)) {}
  // The sockets are closed here and not by the BIOs, which are made with BIO_NOCLOSE: each
  // connection frees its BIOs, but the next one uses the same sockets.
  ~ours_dtls() {
    BIO_closesocket(fds_.first);
    BIO_closesocket(fds_.second);
    BIO_ADDR_free(where_[0]);
    BIO_ADDR_free(where_[1]);
  }

  // Builds new BIOs and a new SSL pair on the sockets that the object keeps, so a timed handshake
  // does not include opening or binding sockets.
  std::pair<SSL*, SSL*> connect() const {
    BIO* bios[2];
    for (auto [bio, fd, peer] : {std::tuple{&bios[0], fds_.first, where_[1]},
                                 std::tuple{&bios[1], fds_.second, where_[0]}}) {
      *bio = BIO_new_dgram(fd, BIO_NOCLOSE);
      require(*bio != nullptr, "BIO_new_dgram");
      // Tells the BIO that its socket is already connected, and to which address.
      BIO_ctrl(*bio, BIO_CTRL_DGRAM_SET_CONNECTED, 0, peer);
    }
    return pair_.connect(bios[0], bios[1]);
  }

  void handshake_once() const {
    auto [client, server] = connect();
    pair_.close(client, server);
  }

  // Moves one record and waits until it has arrived, so at most one is in flight and the socket
  // buffer cannot fill. Both data and out must have room for kRecord bytes.
  static void transfer(SSL* from, SSL* to, const unsigned char* data, unsigned char* out) {
    require(SSL_write(from, data, kRecord) == kRecord, "SSL_write");
    int n = -1;
    // Any result of 0 or below is tried again, so a lasting error shows only when the tries run
    // out and the check below fails.
    for (int tries = 0; tries < 100000 && n <= 0; ++tries) n = SSL_read(to, out, kRecord);
    require(n == kRecord, "SSL_read");
  }

 private:
  static tls_bench::tls_config config_of(const row& r, long mtu) {
    // Without a kind, certs and sigalg stay null and the pair falls to the pre-shared key.
    const bool certs = r.kind != nullptr;
    return {.version = kDtls12,
            .suite = r.suite,
            .tickets = false,
            .certs = certs ? &ecdsa_chain() : nullptr,
            .sigalg = certs ? "ecdsa_secp256r1_sha256" : nullptr,
            .groups = "P-256",
            .datagram = true,
            .mtu = mtu};
  }

  tls_bench::ours_pair pair_;
  // Must stay between pair_ and fds_: members are initialised in this order, and the initialiser
  // of fds_ fills where_. Declared after fds_, it would be reset to null and lose the addresses.
  BIO_ADDR* where_[2] = {};
  std::pair<int, int> fds_;
};

// Keeps the credentials and sockets while connect() makes the sessions. GnuTLS sessions refer to
// their credentials without copying them, so each session must be freed before this object.
class gnutls_dtls {
 public:
  explicit gnutls_dtls(const row& r, long mtu = kMtu)
      : row_(r), mtu_(mtu), fds_(host_udp_pair()) {
    if (r.kind == nullptr) {
      require_gnutls(gnutls_psk_allocate_client_credentials(&client_psk_), "credentials");
      const gnutls_datum_t key = {const_cast<unsigned char*>(tls_bench::psk_key),
                                  sizeof tls_bench::psk_key};
      require_gnutls(gnutls_psk_set_client_credentials(client_psk_, tls_bench::psk_identity, &key,
                                                       GNUTLS_PSK_KEY_RAW),
                     "client key");
      require_gnutls(gnutls_psk_allocate_server_credentials(&server_psk_), "credentials");
      gnutls_psk_set_server_credentials_function(server_psk_, server_psk);
      return;
    }
    const certificates& c = ecdsa_chain();
    // The datum only points at the vector's bytes, and the const_cast is there because
    // gnutls_datum_t has no const form.
    auto datum = [](const std::vector<unsigned char>& der) {
      return gnutls_datum_t{const_cast<unsigned char*>(der.data()),
                            static_cast<unsigned>(der.size())};
    };
    const gnutls_datum_t ca = datum(c.ca), leaf = datum(c.leaf), key = datum(c.leaf_key);
    require_gnutls(gnutls_certificate_allocate_credentials(&server_certs_), "credentials");
    require_gnutls(gnutls_certificate_set_x509_key_mem2(server_certs_, &leaf, &key,
                                                        GNUTLS_X509_FMT_DER, nullptr, 0),
                   "the server's certificate");
    require_gnutls(gnutls_certificate_allocate_credentials(&client_certs_), "credentials");
    // Success here is the number of certificates read, not 0, so it is compared with 1, the single
    // CA.
    require(gnutls_certificate_set_x509_trust_mem(client_certs_, &ca, GNUTLS_X509_FMT_DER) == 1,
            "the trusted CA");
  }
  ~gnutls_dtls() {
    // Follows the same choice as the constructor, which allocated only the pair for this kind.
    if (row_.kind == nullptr) {
      gnutls_psk_free_client_credentials(client_psk_);
      gnutls_psk_free_server_credentials(server_psk_);
    } else {
      gnutls_certificate_free_credentials(client_certs_);
      gnutls_certificate_free_credentials(server_certs_);
    }
    ::close(fds_.first);
    ::close(fds_.second);
  }

  std::pair<gnutls_session_t, gnutls_session_t> connect() const {
    gnutls_session_t client = nullptr, server = nullptr;
    for (auto [s, role, fd] : {std::tuple{&client, GNUTLS_CLIENT, fds_.first},
                               std::tuple{&server, GNUTLS_SERVER, fds_.second}}) {
      // Non-blocking, so that a handshake step returns when it has nothing to read, and without
      // tickets, as in our configuration.
      require_gnutls(gnutls_init(s, role | GNUTLS_DATAGRAM | GNUTLS_NONBLOCK | GNUTLS_NO_TICKETS),
                     "gnutls_init");
      require_gnutls(gnutls_priority_set_direct(*s, row_.gnutls, nullptr), "priority");
      gnutls_transport_set_int(*s, fd);
      gnutls_dtls_set_mtu(*s, static_cast<unsigned>(mtu_));
    }
    if (row_.kind == nullptr) {
      require_gnutls(gnutls_credentials_set(client, GNUTLS_CRD_PSK, client_psk_), "credentials");
      require_gnutls(gnutls_credentials_set(server, GNUTLS_CRD_PSK, server_psk_), "credentials");
    } else {
      require_gnutls(gnutls_credentials_set(client, GNUTLS_CRD_CERTIFICATE, client_certs_),
                     "credentials");
      require_gnutls(gnutls_credentials_set(server, GNUTLS_CRD_CERTIFICATE, server_certs_),
                     "credentials");
      // Makes the client check the chain and the host name during the handshake. GnuTLS does not
      // do so unasked, and its side would then do less work than ours.
      gnutls_session_set_verify_cert(client, tls_bench::server_host, 0);
    }
    bool client_done = false, server_done = false;
    // Client and server take turns: the client sends its hello and gets GNUTLS_E_AGAIN, the server
    // reads it and answers, and so on. An end that has finished is skipped while the other catches
    // up, and the limit on rounds turns a stalled handshake into a failure instead of an endless
    // loop.
    for (int round = 0; round < 10000 && !(client_done && server_done); ++round) {
      for (auto [s, done] : {std::pair{client, &client_done}, std::pair{server, &server_done}}) {
        if (*done) continue;
        const int r = gnutls_handshake(s);
        if (r == 0) {
          *done = true;
        } else if (r != GNUTLS_E_AGAIN && r != GNUTLS_E_INTERRUPTED) {
          require_gnutls(r, "gnutls_handshake");
        }
      }
    }
    require(client_done && server_done, "GnuTLS's handshake in time");
    return {client, server};
  }

  void handshake_once() const {
    auto [client, server] = connect();
    gnutls_deinit(client);
    gnutls_deinit(server);
  }

  static void transfer(gnutls_session_t from, gnutls_session_t to, const unsigned char* data,
                       unsigned char* out) {
    require(gnutls_record_send(from, data, kRecord) == kRecord, "gnutls_record_send");
    // Starts as "again" so that the loop is entered. Unlike our transfer, any other error ends the
    // loop at once and fails the check.
    ssize_t n = GNUTLS_E_AGAIN;
    for (int tries = 0; tries < 100000 && n == GNUTLS_E_AGAIN; ++tries) {
      n = gnutls_record_recv(to, out, kRecord);
    }
    require(n == kRecord, "gnutls_record_recv");
  }

 private:
  // Called by GnuTLS on the server to look up the key for the client's identity; -1 refuses it.
  // The key has to come from gnutls_malloc, because GnuTLS frees it.
  static int server_psk(gnutls_session_t, const char* identity, gnutls_datum_t* key) {
    if (std::strcmp(identity, tls_bench::psk_identity) != 0) return -1;
    key->data = static_cast<unsigned char*>(gnutls_malloc(sizeof tls_bench::psk_key));
    if (key->data == nullptr) return -1;
    std::memcpy(key->data, tls_bench::psk_key, sizeof tls_bench::psk_key);
    key->size = sizeof tls_bench::psk_key;
    return 0;
  }

  row row_;
  long mtu_;
  std::pair<int, int> fds_;
  // Only the pair that matches row_.kind is set; the other two stay null.
  gnutls_psk_client_credentials_t client_psk_ = nullptr;
  gnutls_psk_server_credentials_t server_psk_ = nullptr;
  gnutls_certificate_credentials_t client_certs_ = nullptr;
  gnutls_certificate_credentials_t server_certs_ = nullptr;
};

// Spends one connection of each library on the label, before any timing, so that the output shows
// what was really agreed. Both are freed before returning, since later connections use the same
// sockets.
std::string negotiated(const ours_dtls& ours, const gnutls_dtls& peer) {
  auto [client, server] = ours.connect();
  std::string text = std::string(SSL_get_version(client)) + " " +
                     SSL_CIPHER_get_name(SSL_get_current_cipher(client));
  SSL_free(client);
  SSL_free(server);
  auto [c, s] = peer.connect();
  text += " | " + tls_bench::gnutls_pair::negotiated(c);
  gnutls_deinit(c);
  gnutls_deinit(s);
  return text;
}

void handshakes(benchmark::State& state, const row& r) {
  const ours_dtls ours(r);
  const gnutls_dtls peer(r);
  state.SetLabel(negotiated(ours, peer));
  for (auto _ : state) ours.handshake_once();
  report_interleaved(
      state, "vs_gnutls", [&] { ours.handshake_once(); }, [&] { peer.handshake_once(); }, 21);
  // Reads ours_ns, so it must come after report_interleaved. At 50,000 ns a handshake, this gives
  // 20,000 per second.
  state.counters["ours_per_s"] = 1e9 / state.counters["ours_ns"];
}

void bulk(benchmark::State& state) {
  const row& r = rows[0];
  // With AES-GCM a record of 1200 bytes grows by a 13-byte header, an 8-byte nonce and a 16-byte
  // tag to 1237, and by 28 more for UDP and IPv4 to 1265: too large for kMtu, but within 1500.
  const ours_dtls ours(r, kBulkMtu);
  const gnutls_dtls peer(r, kBulkMtu);
  state.SetLabel(negotiated(ours, peer));
  // Opened only after negotiated() has freed its own connections, as two at once would read each
  // other's datagrams from the same sockets. This pair then serves all the transfers, so no
  // handshake is timed.
  auto [client, server] = ours.connect();
  auto [gc, gs] = peer.connect();
  std::vector<unsigned char> data(kRecord, 0x5a), out(kRecord);
  auto our_record = [&] { ours_dtls::transfer(client, server, data.data(), out.data()); };
  auto peer_record = [&] { gnutls_dtls::transfer(gc, gs, data.data(), out.data()); };
  for (auto _ : state) our_record();
  state.SetBytesProcessed(state.iterations() * kRecord);
  report_interleaved(state, "vs_gnutls", our_record, peer_record, 21);
  // The sessions go first, while the sockets and credentials held by ours and peer still exist.
  SSL_free(client);
  SSL_free(server);
  gnutls_deinit(gc);
  gnutls_deinit(gs);
}

}  // namespace

int main(int argc, char** argv) {
  // Declared before sockets, which is built from it, and so also destroyed after it.
  opener_for_benchmark opener;
  const tls_bench::task_sockets sockets(opener);
  require_gnutls(gnutls_global_init(), "gnutls_global_init");
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // Has to precede run_with_legend, where the benchmarks run and their constructors read the
  // chain.
  ecdsa_chain() = tls_bench::certtool_certificates("ecdsa");
  // The lambda keeps a reference to r and runs later, which holds because r is an element of the
  // static array and not a copy local to the loop.
  for (const row& r : rows) {
    benchmark::RegisterBenchmark((std::string("handshake/") + r.name).c_str(),
                                 [&r](benchmark::State& state) { handshakes(state, r); })
        ->Unit(benchmark::kMicrosecond);
  }
  benchmark::RegisterBenchmark("bulk/DTLS1.2-PSK-AES128-GCM/1200", bulk);
  const int rc = bench::run_with_legend();
  // By now the benchmarks have returned, and their sessions and credentials, local to them, are
  // freed.
  gnutls_global_deinit();
  return rc;
}
