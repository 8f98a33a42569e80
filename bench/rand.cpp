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

void run(benchmark::State& state, const draw_fn& f, std::size_t size,
         const std::map<std::string, double>& peers) {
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
    std::map<std::string, double> peers = {{"getrandom", rate(host_getrandom, size)},
                                           {"sodium", rate(sodium_draw, size)}};
    const std::string suffix = "/" + std::to_string(size);
    benchmark::RegisterBenchmark(("ours" + suffix).c_str(), run, ours, size, peers);
    benchmark::RegisterBenchmark(("getrandom" + suffix).c_str(), run, draw_fn(host_getrandom), size,
                                 std::map<std::string, double>{});
    benchmark::RegisterBenchmark(("sodium" + suffix).c_str(), run, draw_fn(sodium_draw), size,
                                 std::map<std::string, double>{});
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
