// Handshakes with certificates, our client and server beside two GnuTLS
// sessions in the same program (bench/tls_pair_*.h), on certtool's chains:
// the server sends its leaf and signs with the one algorithm of the row,
// the client verifies the leaf under the CA with the host name.
//  - handshake/: handshakes per second, full (no tickets) and resumed by
//    ticket, TLS 1.2 ECDHE-RSA and ECDHE-ECDSA with AES-128-GCM and TLS 1.3
//    on X25519 with rsa_pss_rsae_sha256 and ecdsa_secp256r1_sha256; with the
//    time of each side's own calls (making, handshake steps, closing and
//    freeing its connection) apart;
//  - idle/: heap bytes held per idle connection of each role after a full
//    handshake, the client holding the server's chain (as in
//    bench/tls_sessions.cpp).
// Each timed row interleaves batches of ours and GnuTLS's: vs_gnutls is the
// median ratio of the whole handshake with its lowest and highest repeat,
// vs_gnutls_client and vs_gnutls_server the same for each side's calls.
//
// GnuTLS runs a second time on its portable path (NETTLE_FAT_OVERRIDE=none
// GNUTLS_CPUID_OVERRIDE=0x1), as bench/tls_sessions.cpp does.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "bench/opener.h"
#include "bench/ratio_legend.h"
#include "bench/tls_pair_certs.h"
#include "bench/tls_pair_gnutls.h"
#include "bench/tls_pair_heap.h"
#include "bench/tls_pair_ours.h"
#include "bench/tls_pair_rows.h"
#include "tolvane/objects.h"

namespace {

using tls_bench::certificates;
using tls_bench::chains;
using tls_bench::config_of;
using tls_bench::gnutls_pair;
using tls_bench::heap_count;
using tls_bench::ours_pair;
using tls_bench::row;
using tls_bench::rows;
using tls_bench::side_seconds;

// What both pairs negotiated, checked before anything is timed.
std::string negotiated(const ours_pair& ours, const gnutls_pair& peer) {
  auto [client, server] = ours.connect();
  int signature = NID_undef;
  const bool signed_ = SSL_get_peer_signature_type_nid(client, &signature) == 1;
  std::string text = std::string(SSL_get_version(client)) + " " + ours.negotiated(client) + " " +
                     (signed_ ? OBJ_nid2sn(signature) : "no signature") + ", chain of " +
                     std::to_string(sk_X509_num(SSL_get_peer_cert_chain(client))) +
                     (SSL_session_reused(client) == 1 ? ", resumed" : "");
  ours.close(client, server);
  gnutls_pair::connection c;
  peer.connect(c);
  text += " | " + gnutls_pair::negotiated(c.client.session) +
          (gnutls_session_is_resumed(c.client.session) ? ", resumed" : "");
  return text;
}

// A batch of handshakes: seconds in all and in each side's calls.
struct batch_seconds {
  double total = 0;
  side_seconds sides;
};

template <class Handshake>
batch_seconds time_batch(const Handshake& handshake, std::int64_t batch) {
  batch_seconds t;
  const auto start = std::chrono::steady_clock::now();
  for (std::int64_t i = 0; i < batch; ++i) handshake(&t.sides);
  t.total = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return t;
}

// Sets <name> to the median of the ratios and <name>_low, <name>_high to
// the lowest and highest.
void set_spread(benchmark::State& state, const std::string& name, std::vector<double> ratios) {
  std::sort(ratios.begin(), ratios.end());
  state.counters[name] = ratios[ratios.size() / 2];
  state.counters[name + "_low"] = ratios.front();
  state.counters[name + "_high"] = ratios.back();
}

// As report_interleaved (bench/interleaved.h), with the sides apart and
// batches of at least 5 ms, since one handshake may take a millisecond.
template <class Ours, class Peer>
void report_sides(benchmark::State& state, const Ours& ours, const Peer& peer, int repeats) {
  std::int64_t batch = 1;
  while (batch < 1024 && time_batch(ours, batch).total < 5e-3) batch *= 2;
  std::vector<double> whole, client, server;
  batch_seconds ours_sum, peer_sum;
  for (int r = 0; r < repeats; ++r) {
    const batch_seconds o = time_batch(ours, batch);
    const batch_seconds p = time_batch(peer, batch);
    whole.push_back(p.total / o.total);
    client.push_back(p.sides.client / o.sides.client);
    server.push_back(p.sides.server / o.sides.server);
    for (auto [sum, t] : {std::pair{&ours_sum, &o}, std::pair{&peer_sum, &p}}) {
      sum->sides.client += t->sides.client;
      sum->sides.server += t->sides.server;
    }
  }
  set_spread(state, "vs_gnutls", whole);
  set_spread(state, "vs_gnutls_client", client);
  set_spread(state, "vs_gnutls_server", server);
  const double per_handshake_us = 1e6 / static_cast<double>(batch * repeats);
  state.counters["ours_client_us"] = ours_sum.sides.client * per_handshake_us;
  state.counters["ours_server_us"] = ours_sum.sides.server * per_handshake_us;
  state.counters["gnutls_client_us"] = peer_sum.sides.client * per_handshake_us;
  state.counters["gnutls_server_us"] = peer_sum.sides.server * per_handshake_us;
}

void handshakes(benchmark::State& state, const row& r, bool resumed) {
  ours_pair ours(config_of(r, resumed));
  gnutls_pair peer(r.gnutls, resumed, &chains().at(r.kind));
  if (resumed) {
    ours.keep_session();
    peer.keep_session();
  }
  state.SetLabel(negotiated(ours, peer));
  auto ours_call = [&](side_seconds* sides) { ours.handshake_once(sides); };
  auto peer_call = [&](side_seconds* sides) { peer.handshake_once(sides); };
  for (auto _ : state) ours.handshake_once();
  report_sides(state, ours_call, peer_call, 21);
}

void idle(benchmark::State& state, const row& r, bool hooks) {
  ours_pair ours(config_of(r, false));
  gnutls_pair peer(r.gnutls, false, &chains().at(r.kind));
  // Whatever either side sets up once for all connections comes first.
  state.SetLabel(negotiated(ours, peer));
  tls_bench::count_idle_heap(state, ours, peer, hooks);
}

}  // namespace

int main(int argc, char** argv) {
  // Initialize takes its flags out of argv: the second run gets them all.
  std::vector<char*> arguments(argv, argv + argc);
  arguments.push_back(nullptr);
  const opener_for_benchmark opener;
  const bool hooks = heap_count::install();
  tls_bench::require_gnutls(gnutls_global_init(), "gnutls_global_init");
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  for (const char* kind : {"rsa", "ecdsa"}) chains()[kind] = tls_bench::certtool_certificates(kind);
  for (const row& r : rows) {
    for (bool resumed : {false, true}) {
      const std::string name =
          std::string("handshake/") + r.name + (resumed ? "/resumed" : "/full");
      benchmark::RegisterBenchmark(name.c_str(), [&r, resumed](benchmark::State& state) {
        handshakes(state, r, resumed);
      })->Unit(benchmark::kMicrosecond);
    }
  }
  for (const row& r : rows) {
    benchmark::RegisterBenchmark((std::string("idle/") + r.name).c_str(),
                                 [&r, hooks](benchmark::State& state) { idle(state, r, hooks); })
        ->Iterations(1);
  }
  const int rc = bench::run_with_legend();
  gnutls_global_deinit();
  if (rc == 0) tls_bench::run_again_on_the_portable_path(arguments.data());
  return rc;
}
