// X25519 and Ed25519 beside libsodium, nettle and Botan.
//
// The counters vs_<peer> are peer time / our time for the same operation
// on the same key, timed in alternation with ours (bench/interleaved.h;
// above 1: ours is faster). Our field code uses 32-bit limbs with 64-bit products
// (sized for the PowerPC); the peers run their x86-64 paths with 51- or
// 64-bit limbs. Botan is asked for its own implementation ("base").
#include "crypto/ec/curve25519.h"

#include <benchmark/benchmark.h>
#include <botan/auto_rng.h>
#include <botan/curve25519.h>
#include <botan/ed25519.h>
#include <botan/pubkey.h>
#include <nettle/curve25519.h>
#include <nettle/eddsa.h>
#include <sodium.h>

#include <algorithm>
#include <cstdint>

#include "bench/interleaved.h"
#include "bench/opener.h"
#include "bench/ratio_legend.h"

namespace {

// Serves as the X25519 scalar in the first two benchmarks and as the Ed25519 seed in the signature
// ones.
const std::uint8_t private_key[32] = {0x77, 0x07, 0x6d, 0x0a, 0x73, 0x18, 0xa5, 0x7d, 0x3c, 0x16, 0xc1,
                                      0x72, 0x51, 0xb2, 0x66, 0x45, 0xdf, 0x4c, 0x2f, 0x87, 0xeb, 0xc0,
                                      0x99, 0x2a, 0xb1, 0x77, 0xfb, 0xa5, 0x1d, 0xb9, 0x2c, 0x2a};
const std::uint8_t message[64] = {1, 2, 3, 4, 5, 6, 7, 8};

// The peer's public value is derived from the same private key, so the agreement is of the key
// with itself. That gives a valid point without a second key, and all libraries multiply the same
// input.
void BM_x25519_derive(benchmark::State& state) {
  opener_for_benchmark opener;
  std::uint8_t peer[32], out[32];
  X25519_public_from_private(peer, private_key);
  auto ours = [&] { X25519(out, private_key, peer); };
  for (auto _ : state) ours();
  report_interleaved(state, "vs_sodium", ours,
                     [&] { benchmark::DoNotOptimize(crypto_scalarmult(out, private_key, peer)); });
  report_interleaved(state, "vs_nettle", ours, [&] { nettle_curve25519_mul(out, private_key, peer); });
  report_interleaved(state, "vs_botan", ours, [&] { Botan::curve25519_donna(out, private_key, peer); });
}
BENCHMARK(BM_x25519_derive)->Unit(benchmark::kMicrosecond);

// Multiplies the fixed base point instead of a peer's point. Implementations can use precomputed
// tables for that, so these ratios need not follow those of the derivation.
void BM_x25519_public(benchmark::State& state) {
  opener_for_benchmark opener;
  std::uint8_t out[32];
  auto ours = [&] { X25519_public_from_private(out, private_key); };
  for (auto _ : state) ours();
  report_interleaved(state, "vs_sodium", ours, [&] { (void)crypto_scalarmult_base(out, private_key); });
  report_interleaved(state, "vs_nettle", ours, [&] { nettle_curve25519_mul_g(out, private_key); });
  report_interleaved(state, "vs_botan", ours, [&] { Botan::curve25519_basepoint(out, private_key); });
}
BENCHMARK(BM_x25519_public)->Unit(benchmark::kMicrosecond);

// Expands one seed into the form each library takes: ours and nettle use the seed and public key
// separately, libsodium a secret key that contains both, Botan its own key object. As they share
// the seed, they share the public key too.
struct ed25519_keys {
  std::uint8_t pub[32];
  unsigned char sodium_pk[crypto_sign_PUBLICKEYBYTES], sodium_sk[crypto_sign_SECRETKEYBYTES];
  Botan::Ed25519_PrivateKey botan{Botan::secure_vector<std::uint8_t>(private_key, private_key + 32)};
  ed25519_keys() {
    ED25519_public_from_private(pub, private_key);
    crypto_sign_seed_keypair(sodium_pk, sodium_sk, private_key);
  }
};

// Ed25519 signing is deterministic, so rounds that write to sig, ours or a peer's, overwrite it
// with the same 64 bytes.
void BM_ed25519_sign(benchmark::State& state) {
  opener_for_benchmark opener;
  ed25519_keys k;
  std::uint8_t sig[64];
  auto ours = [&] { ED25519_sign(sig, message, sizeof message, k.pub, private_key); };
  for (auto _ : state) ours();
  report_interleaved(state, "vs_sodium", ours,
                     [&] { crypto_sign_detached(sig, nullptr, message, sizeof message, k.sodium_sk); });
  report_interleaved(state, "vs_nettle", ours,
                     [&] { nettle_ed25519_sha512_sign(k.pub, private_key, sizeof message, message, sig); });
  // Botan's signer interface asks for a generator although Ed25519 draws no randomness. "Pure"
  // signs the message itself, not a prehash, and IEEE_1363 gives the raw 64-byte signature without
  // DER, as the other libraries do.
  Botan::AutoSeeded_RNG rng;
  Botan::PK_Signer signer(k.botan, rng, "Pure", Botan::IEEE_1363, "base");
  report_interleaved(state, "vs_botan", ours,
                     [&] { benchmark::DoNotOptimize(signer.sign_message(message, sizeof message, rng)); });
}
BENCHMARK(BM_ed25519_sign)->Unit(benchmark::kMicrosecond);

void BM_ed25519_verify(benchmark::State& state) {
  opener_for_benchmark opener;
  ed25519_keys k;
  std::uint8_t sig[64];
  // Signed once before timing. The peers check this same signature, which works because all of
  // them use the standard 64-byte encoding and the same public key.
  ED25519_sign(sig, message, sizeof message, k.pub, private_key);
  auto ours = [&] { benchmark::DoNotOptimize(ED25519_verify(message, sizeof message, sig, k.pub)); };
  for (auto _ : state) ours();
  report_interleaved(state, "vs_sodium", ours, [&] {
    benchmark::DoNotOptimize(crypto_sign_verify_detached(sig, message, sizeof message, k.sodium_pk));
  });
  report_interleaved(state, "vs_nettle", ours, [&] {
    benchmark::DoNotOptimize(nettle_ed25519_sha512_verify(k.pub, sizeof message, message, sig));
  });
  Botan::PK_Verifier verifier(k.botan, "Pure", Botan::IEEE_1363, "base");
  report_interleaved(state, "vs_botan", ours,
                     [&] { benchmark::DoNotOptimize(verifier.verify_message(message, sizeof message, sig, 64)); });
}
BENCHMARK(BM_ed25519_verify)->Unit(benchmark::kMicrosecond);

// The million-step ladder of RFC 7748, run only by name
// (--benchmark_filter=million).
void BM_x25519_million_steps(benchmark::State& state) {
  opener_for_benchmark opener;
  for (auto _ : state) {
    // Scalar and point both start as 9 followed by 31 zero bytes, the little-endian encoding of
    // the base point. They are set anew in each iteration, since the expected value holds only for
    // a run from this start.
    std::uint8_t k[32] = {9}, u[32] = {9}, next[32];
    for (int i = 0; i < 1000000; ++i) {
      // The result needs its own buffer because the old k becomes the next u. The copies must keep
      // this order: overwriting k first would lose the value u needs. After the first step u is
      // still 9 and k is X25519(9, 9).
      X25519(next, k, u);
      std::copy(k, k + 32, u);
      std::copy(next, next + 32, k);
    }
    // The value RFC 7748 publishes, and libsodium gives, after 1,000,000 steps.
    const std::uint8_t expected[32] = {0x7c, 0x39, 0x11, 0xe0, 0xab, 0x25, 0x86, 0xfd, 0x86, 0x44, 0x97,
                                       0x29, 0x7e, 0x57, 0x5e, 0x6f, 0x3b, 0xc6, 0x01, 0xc0, 0x88, 0x3c,
                                       0x30, 0xdf, 0x5f, 0x4d, 0xd2, 0xd2, 0x4f, 0x66, 0x54, 0x24};
    // After the last copy k holds the final output, so k is compared, not u, which is one step
    // behind.
    if (!std::equal(k, k + 32, expected)) state.SkipWithError("wrong result after 1,000,000 steps");
  }
}
QZ_BENCHMARK_NAMED_ONLY(BM_x25519_million_steps, "million");

}  // namespace

QZ_BENCHMARK_MAIN()
