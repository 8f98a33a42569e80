// RAND_bytes beside two other deterministic generators seeded once from
// the host: nettle's Yarrow-256 (AES-256 output) and Botan's HMAC_DRBG over
// SHA-256, for 32 and 4096 bytes a call. Each row times ours, then ours in
// alternation with each peer (bench/interleaved.h). Botan is asked for its
// own implementation ("base"). The peers run on their default paths; with
// --portable, on their portable ones (counters vs_<peer>_portable;
// bench/portable_peers.h), as ours always does.
#include "tolvane/rand.h"

#include <benchmark/benchmark.h>
#include <botan/hmac_drbg.h>
#include <botan/mac.h>
#include <nettle/yarrow.h>
#include <sys/random.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "bench/interleaved.h"
#include "bench/portable_peers.h"
#include "bench/ratio_legend.h"
#include "frame/opener_data.h"
#include "support/opener_fixture.h"

namespace {

constexpr std::size_t sizes[] = {32, 4096};

std::vector<unsigned char> host_seed(std::size_t n) {
  std::vector<unsigned char> seed(n);
  for (std::size_t got = 0; got < n;) {
    const ssize_t r = getrandom(seed.data() + got, n - got, 0);
    if (r > 0) got += static_cast<std::size_t>(r);
  }
  return seed;
}

void run(benchmark::State& state, std::size_t size, bool portable) {
  std::vector<unsigned char> out(size);
  auto ours = [&] {
    if (RAND_bytes(out.data(), static_cast<int>(size)) != 1) std::abort();
    benchmark::DoNotOptimize(out.data());
  };
  for (auto _ : state) ours();
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
  const std::string suffix = portable ? "_portable" : "";

  yarrow256_ctx yarrow;
  yarrow256_init(&yarrow, 0, nullptr);
  const std::vector<unsigned char> seed = host_seed(YARROW256_SEED_FILE_SIZE);
  yarrow256_seed(&yarrow, seed.size(), seed.data());
  report_interleaved(state, "vs_nettle_yarrow" + suffix, ours, [&] {
    yarrow256_random(&yarrow, size, out.data());
    benchmark::DoNotOptimize(out.data());
  });

  Botan::HMAC_DRBG drbg(Botan::MessageAuthenticationCode::create_or_throw("HMAC(SHA-256)", "base"));
  const std::vector<unsigned char> botan_seed = host_seed(32);
  drbg.initialize_with(botan_seed.data(), botan_seed.size());
  report_interleaved(state, "vs_botan_hmac_drbg" + suffix, ours, [&] {
    drbg.randomize(out.data(), size);
    benchmark::DoNotOptimize(out.data());
  });
}

}  // namespace

int main(int argc, char** argv) {
  const bool portable = bench::portable_run(argc, argv);
  qz_test::opener_copy opener;
  frame::opener_data_scope scope(opener.base());
  for (std::size_t size : sizes)
    benchmark::RegisterBenchmark(("ours/" + std::to_string(size)).c_str(), run, size, portable);
  benchmark::Initialize(&argc, argv);
  return bench::run_with_legend();
}
