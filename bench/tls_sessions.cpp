// Whole TLS connections, our client and server beside two GnuTLS sessions
// in the same program, both on an external pre-shared key:
//  - handshake/: handshakes per second (a client and a server made, run
//    through the handshake over a memory pair and freed), TLS 1.2
//    ECDHE-PSK and TLS 1.3 psk_dhe_ke on X25519, full and resumed by ticket;
//  - bulk/: 16 KiB of application data from client to server per call over
//    a memory pair (ours: a BIO pair; GnuTLS: push and pull functions on
//    byte queues), for the TLS 1.3 suites and TLS 1.2 PSK suites, CBC with
//    encrypt-then-MAC (both sides' default);
//  - idle/: heap bytes held by an idle connection of each role after its
//    handshake, its transport taken away: ours counted by the library's
//    allocation hooks and as the C heap's delta, also after SSL_free_buffers;
//    GnuTLS as the C heap's delta.
// Each timed row interleaves batches of ours and GnuTLS's (bench/interleaved.h):
// vs_gnutls is the median ratio with its lowest and highest repeat.
//
// GnuTLS (and nettle below it) choose their CPU path when they are loaded:
// for its portable path the program runs itself a second time with
// NETTLE_FAT_OVERRIDE=none GNUTLS_CPUID_OVERRIDE=0x1 (not when only listing).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/interleaved.h"
#include "bench/opener.h"
#include "bench/ratio_legend.h"
#include "bench/tls_pair_gnutls.h"
#include "bench/tls_pair_heap.h"
#include "bench/tls_pair_ours.h"
#include "ssl/ssl_local.h"
#include "tolvane/crypto.h"

namespace {

using tls_bench::gnutls_pair;
using tls_bench::heap_count;
using tls_bench::ours_pair;
using tls_bench::require_gnutls;
using tls_bench::tls_config;

constexpr int kTls12 = 0x0303;
constexpr int kTls13 = 0x0304;

std::string tls13_priority(const char* cipher) {
  return std::string("NORMAL:-VERS-ALL:+VERS-TLS1.3:-CIPHER-ALL:+") + cipher +
         ":-KX-ALL:+ECDHE-PSK:-GROUP-ALL:+GROUP-X25519";
}
std::string tls12_priority(const char* kx, const char* cipher, const char* mac) {
  return std::string("NORMAL:-VERS-ALL:+VERS-TLS1.2:-CIPHER-ALL:+") + cipher + ":-MAC-ALL:+" + mac +
         ":-KX-ALL:+" + kx + ":-GROUP-ALL:+GROUP-X25519";
}

struct row {
  const char* name;
  tls_config ours;
  std::string gnutls;
};

const row handshake_rows[] = {
    {"TLS1.2-ECDHE-PSK-X25519",
     {kTls12, "ECDHE-PSK-CHACHA20-POLY1305", false},
     tls12_priority("ECDHE-PSK", "CHACHA20-POLY1305", "AEAD")},
    {"TLS1.3-psk_dhe_ke-X25519",
     {kTls13, "TLS_AES_128_GCM_SHA256", false},
     tls13_priority("AES-128-GCM")},
};

const row bulk_rows[] = {
    {"TLS1.3-AES-128-GCM",
     {kTls13, "TLS_AES_128_GCM_SHA256", false},
     tls13_priority("AES-128-GCM")},
    {"TLS1.3-ChaCha20-Poly1305",
     {kTls13, "TLS_CHACHA20_POLY1305_SHA256", false},
     tls13_priority("CHACHA20-POLY1305")},
    {"TLS1.2-PSK-AES-128-GCM",
     {kTls12, "PSK-AES128-GCM-SHA256", false},
     tls12_priority("PSK", "AES-128-GCM", "AEAD")},
    {"TLS1.2-PSK-AES-128-CBC-SHA-ETM",
     {kTls12, "PSK-AES128-CBC-SHA", false},
     tls12_priority("PSK", "AES-128-CBC", "SHA1")},
    {"TLS1.2-PSK-AES-128-CBC-SHA256-ETM",
     {kTls12, "PSK-AES128-CBC-SHA256", false},
     tls12_priority("PSK", "AES-128-CBC", "SHA256")},
};

void handshakes(benchmark::State& state, const row& r, bool resumed) {
  tls_config config = r.ours;
  config.tickets = resumed;
  ours_pair ours(config);
  gnutls_pair peer(r.gnutls, resumed);
  if (resumed) {
    ours.keep_session();
    peer.keep_session();
  }
  auto ours_call = [&] { ours.handshake_once(); };
  auto peer_call = [&] { peer.handshake_once(); };
  for (auto _ : state) ours_call();
  report_interleaved(state, "vs_gnutls", ours_call, peer_call, 21);
}

constexpr size_t bulk_size = 16 * 1024;

void bulk(benchmark::State& state, const row& r) {
  ours_pair ours(r.ours);
  auto [client, server] = ours.connect();
  gnutls_pair peer(r.gnutls, false);
  gnutls_pair::connection c;
  peer.connect(c);
  const bool etm = client->ext.use_etm != 0;
  state.SetLabel(std::string(ours.negotiated(client)) + (etm ? " ETM" : "") + " | " +
                 gnutls_pair::negotiated(c.client.session) +
                 (gnutls_session_etm_status(c.client.session) ? " ETM" : ""));
  std::vector<unsigned char> data(bulk_size, 0x5a), out(bulk_size);
  auto ours_call = [&] {
    ours_pair::transfer(client, server, data.data(), out.data(), static_cast<int>(bulk_size));
  };
  auto peer_call = [&] {
    gnutls_pair::transfer(c.client, c.server, data.data(), out.data(), bulk_size);
  };
  for (auto _ : state) ours_call();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bulk_size));
  report_interleaved(state, "vs_gnutls", ours_call, peer_call, 21);
  SSL_free(client);
  SSL_free(server);
}

void idle(benchmark::State& state, const row& r, bool hooks) {
  ours_pair ours(r.ours);
  gnutls_pair peer(r.gnutls, false);
  // Whatever either side sets up once for all connections comes first.
  ours.handshake_once();
  peer.handshake_once();
  tls_bench::count_idle_heap(state, ours, peer, hooks);
}

}  // namespace

int main(int argc, char** argv) {
  // Initialize takes its flags out of argv: the second run gets them all.
  std::vector<char*> arguments(argv, argv + argc);
  arguments.push_back(nullptr);
  const opener_for_benchmark opener;
  const bool hooks = heap_count::install();
  require_gnutls(gnutls_global_init(), "gnutls_global_init");
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  for (const row& r : handshake_rows) {
    for (bool resumed : {false, true}) {
      const std::string name =
          std::string("handshake/") + r.name + (resumed ? "/resumed" : "/full");
      benchmark::RegisterBenchmark(name.c_str(), [&r, resumed](benchmark::State& state) {
        handshakes(state, r, resumed);
      })->Unit(benchmark::kMicrosecond);
    }
  }
  for (const row& r : bulk_rows) {
    benchmark::RegisterBenchmark((std::string("bulk/") + r.name + "/16384").c_str(),
                                 [&r](benchmark::State& state) { bulk(state, r); })
        ->Unit(benchmark::kMicrosecond);
  }
  for (const row& r : handshake_rows) {
    benchmark::RegisterBenchmark((std::string("idle/") + r.name).c_str(),
                                 [&r, hooks](benchmark::State& state) { idle(state, r, hooks); })
        ->Iterations(1);
  }
  const int rc = bench::run_with_legend();
  gnutls_global_deinit();
  if (rc == 0) tls_bench::run_again_on_the_portable_path(arguments.data());
  return rc;
}
