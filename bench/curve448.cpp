// X448 and Ed448 beside nettle (Botan 2 has neither curve).
//
// The counters vs_nettle are nettle's time / our time for the same
// operation on the same key, timed in alternation with ours
// (bench/interleaved.h; above 1: ours is faster). Our field code uses sixteen 28-bit limbs in
// 32-bit words with 64-bit products (sized for the PowerPC); nettle runs
// its x86-64 path.
#include "crypto/ec/curve448/curve448.h"

#include <benchmark/benchmark.h>
#include <nettle/curve448.h>
#include <nettle/eddsa.h>

#include <algorithm>
#include <cstdint>

#include "bench/interleaved.h"
#include "bench/opener.h"
#include "bench/ratio_legend.h"

namespace {

// RFC 7748, 6.2: Alice's private key.
const std::uint8_t private_key[56] = {
    0x9a, 0x8f, 0x49, 0x25, 0xd1, 0x51, 0x9f, 0x57, 0x75, 0xcf, 0x46, 0xb0, 0x4b, 0x58, 0x00, 0xd4, 0xee, 0x9e, 0xe8,
    0xba, 0xe8, 0xbc, 0x55, 0x65, 0xd4, 0x98, 0xc2, 0x8d, 0xd9, 0xc9, 0xba, 0xf5, 0x74, 0xa9, 0x41, 0x97, 0x44, 0x89,
    0x73, 0x91, 0x00, 0x63, 0x82, 0xa6, 0xf1, 0x27, 0xab, 0x1d, 0x9a, 0xc2, 0xd8, 0xc0, 0xa5, 0x98, 0x72, 0x6b};
const std::uint8_t message[64] = {1, 2, 3, 4, 5, 6, 7, 8};

void BM_x448_derive(benchmark::State& state) {
  opener_for_benchmark opener;
  std::uint8_t peer[56], out[56];
  X448_public_from_private(peer, private_key);
  auto ours = [&] { X448(out, private_key, peer); };
  for (auto _ : state) ours();
  report_interleaved(state, "vs_nettle", ours, [&] { nettle_curve448_mul(out, private_key, peer); });
}
BENCHMARK(BM_x448_derive)->Unit(benchmark::kMicrosecond);

void BM_x448_public(benchmark::State& state) {
  opener_for_benchmark opener;
  std::uint8_t out[56];
  auto ours = [&] { X448_public_from_private(out, private_key); };
  for (auto _ : state) ours();
  report_interleaved(state, "vs_nettle", ours, [&] { nettle_curve448_mul_g(out, private_key); });
}
BENCHMARK(BM_x448_public)->Unit(benchmark::kMicrosecond);

struct ed448_key {
  std::uint8_t priv[57] = {};
  std::uint8_t pub[57];
  ed448_key() {
    std::copy(private_key, private_key + 56, priv);
    ED448_public_from_private(pub, priv);
  }
};

void BM_ed448_sign(benchmark::State& state) {
  opener_for_benchmark opener;
  ed448_key k;
  std::uint8_t sig[114];
  auto ours = [&] { ED448_sign(sig, message, sizeof message, k.pub, k.priv, nullptr, 0); };
  for (auto _ : state) ours();
  report_interleaved(state, "vs_nettle", ours,
                     [&] { nettle_ed448_shake256_sign(k.pub, k.priv, sizeof message, message, sig); });
}
BENCHMARK(BM_ed448_sign)->Unit(benchmark::kMicrosecond);

void BM_ed448_verify(benchmark::State& state) {
  opener_for_benchmark opener;
  ed448_key k;
  std::uint8_t sig[114];
  ED448_sign(sig, message, sizeof message, k.pub, k.priv, nullptr, 0);
  auto ours = [&] { benchmark::DoNotOptimize(ED448_verify(message, sizeof message, sig, k.pub, nullptr, 0)); };
  for (auto _ : state) ours();
  report_interleaved(state, "vs_nettle", ours, [&] {
    benchmark::DoNotOptimize(nettle_ed448_shake256_verify(k.pub, sizeof message, message, sig));
  });
}
BENCHMARK(BM_ed448_verify)->Unit(benchmark::kMicrosecond);

// The million-step ladder of RFC 7748, run only by name
// (--benchmark_filter=million).
void BM_x448_million_steps(benchmark::State& state) {
  opener_for_benchmark opener;
  for (auto _ : state) {
    std::uint8_t k[56] = {5}, u[56] = {5}, next[56];
    for (int i = 0; i < 1000000; ++i) {
      X448(next, k, u);
      std::copy(k, k + 56, u);
      std::copy(next, next + 56, k);
    }
    // The value RFC 7748 publishes after 1,000,000 steps.
    const std::uint8_t expected[56] = {0x07, 0x7f, 0x45, 0x36, 0x81, 0xca, 0xca, 0x36, 0x93, 0x19, 0x84, 0x20,
                                       0xbb, 0xe5, 0x15, 0xca, 0xe0, 0x00, 0x24, 0x72, 0x51, 0x9b, 0x3e, 0x67,
                                       0x66, 0x1a, 0x7e, 0x89, 0xca, 0xb9, 0x46, 0x95, 0xc8, 0xf4, 0xbc, 0xd6,
                                       0x6e, 0x61, 0xb9, 0xb9, 0xc9, 0x46, 0xda, 0x8d, 0x52, 0x4d, 0xe3, 0xd6,
                                       0x9b, 0xd9, 0xd9, 0xd6, 0x6b, 0x99, 0x7e, 0x37};
    if (!std::equal(k, k + 56, expected)) state.SkipWithError("wrong result after 1,000,000 steps");
  }
}
QZ_BENCHMARK_NAMED_ONLY(BM_x448_million_steps, "million");

}  // namespace

QZ_BENCHMARK_MAIN()
