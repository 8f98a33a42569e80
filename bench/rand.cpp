// RAND_bytes beside reading the host's getrandom directly and libsodium's
// randombytes_buf, for 32 and 4096 bytes a call.
//
// The counters vs_<peer> are throughput ours / peer, measured in the same
// run (above 1: ours is faster).
#include <benchmark/benchmark.h>

#include <sodium.h>
#include <sys/random.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bench/ratio_legend.h"
#include "frame/opener_data.h"
#include "support/opener_fixture.h"
#include "tolvane/rand.h"

namespace {

using draw_fn = std::function<void(unsigned char*, std::size_t)>;

constexpr std::size_t sizes[] = {32, 4096};

void host_getrandom(unsigned char* out, std::size_t n) {
  for (std::size_t got = 0; got < n;) {
    ssize_t r = getrandom(out + got, n - got, 0);
    if (r > 0) got += static_cast<std::size_t>(r);
  }
}

void sodium_draw(unsigned char* out, std::size_t n) { randombytes_buf(out, n); }

// Bytes per second over about a fifth of a second.
double rate(const draw_fn& f, std::size_t size) {
  std::vector<unsigned char> out(size);
  std::size_t calls = 0;
  auto start = std::chrono::steady_clock::now();
  std::chrono::duration<double> elapsed{};
  do {
    for (int i = 0; i < 64; ++i) f(out.data(), size);
    calls += 64;
    elapsed = std::chrono::steady_clock::now() - start;
  } while (elapsed.count() < 0.2);
  return static_cast<double>(calls * size) / elapsed.count();
}

// The peers' rates at a size, measured once, when our benchmark of that
// size first runs (a filter that selects none measures nothing).
const std::map<std::string, double>& peer_rates(std::size_t size) {
  static std::map<std::size_t, std::map<std::string, double>> measured;
  auto found = measured.find(size);
  if (found == measured.end()) {
    found = measured.emplace(size, std::map<std::string, double>{{"getrandom", rate(host_getrandom, size)},
                                                                 {"sodium", rate(sodium_draw, size)}})
                .first;
  }
  return found->second;
}

// Ours compares itself with the peers; their own rows do not.
void run(benchmark::State& state, const draw_fn& f, std::size_t size, bool ours) {
  const std::map<std::string, double> peers = ours ? peer_rates(size) : std::map<std::string, double>{};
  std::vector<unsigned char> out(size);
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    f(out.data(), size);
    benchmark::DoNotOptimize(out.data());
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  double bytes = static_cast<double>(state.iterations()) * static_cast<double>(size);
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  for (const auto& [name, peer_rate] : peers) {
    if (peer_rate > 0 && seconds > 0) state.counters["vs_" + name] = bytes / seconds / peer_rate;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (sodium_init() < 0) return 1;
  qz_test::opener_copy opener;
  frame::opener_data_scope scope(opener.base());
  const draw_fn ours = [](unsigned char* out, std::size_t n) {
    if (RAND_bytes(out, static_cast<int>(n)) != 1) std::abort();
  };
  for (std::size_t size : sizes) {
    const std::string suffix = "/" + std::to_string(size);
    benchmark::RegisterBenchmark(("ours" + suffix).c_str(), run, ours, size, true);
    benchmark::RegisterBenchmark(("getrandom" + suffix).c_str(), run, draw_fn(host_getrandom), size, false);
    benchmark::RegisterBenchmark(("sodium" + suffix).c_str(), run, draw_fn(sodium_draw), size, false);
  }
  benchmark::Initialize(&argc, argv);
  return bench::run_with_legend();
}
