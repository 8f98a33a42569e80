// Diffie-Hellman over ffdhe2048 beside Botan and GMP: key generation (a
// 225-bit private value, as the group's length asks, on a fresh key) and
// the agreement (the peer's value to that private value). nettle has no DH of its
// own; its public-key code exponentiates with GMP's mpz_powm_sec, so that
// is the nettle column.
//
// The counters vs_<peer> are peer time / our time for the same work,
// timed in alternation with ours (bench/interleaved.h; above 1: ours is
// faster).
#include "tolvane/dh.h"

#include <benchmark/benchmark.h>
#include <botan/auto_rng.h>
#include <botan/dh.h>
#include <botan/dl_group.h>
#include <botan/pubkey.h>
#include <gmp.h>

#include <chrono>
#include <functional>
#include <vector>

#include "bench/interleaved.h"
#include "bench/opener.h"
#include "bench/ratio_legend.h"
#include "frame/opener_data.h"

namespace {

std::vector<uint8_t> bytes_of(const BIGNUM* b) {
  std::vector<uint8_t> out(static_cast<size_t>((BN_num_bits(b) + 7) / 8));
  BN_bn2bin(b, out.data());
  return out;
}

// GMP's constant-time exponentiation of g (or a peer value) to an exponent
// of the given bits modulo the group's prime.
struct gmp_exponentiation {
  mpz_t base, exponent, modulus, result;
  gmp_exponentiation(const BIGNUM* b, const BIGNUM* p, int bits) {
    const auto bb = bytes_of(b), pb = bytes_of(p);
    mpz_inits(base, exponent, modulus, result, nullptr);
    mpz_import(base, bb.size(), 1, 1, 1, 0, bb.data());
    mpz_import(modulus, pb.size(), 1, 1, 1, 0, pb.data());
    gmp_randstate_t rs;
    gmp_randinit_default(rs);
    mpz_urandomb(exponent, rs, static_cast<mp_bitcnt_t>(bits));
    mpz_setbit(exponent, static_cast<mp_bitcnt_t>(bits - 1));
    gmp_randclear(rs);
  }
  ~gmp_exponentiation() { mpz_clears(base, exponent, modulus, result, nullptr); }
  void run() { mpz_powm_sec(result, base, exponent, modulus); }
};

void BM_ffdhe2048_keygen(benchmark::State& state) {
  opener_for_benchmark opener;
  DH* dh = DH_new_by_nid(1126);
  auto ours = [&] {
    DH* fresh = DH_new_by_nid(1126);
    DH_generate_key(fresh);
    DH_free(fresh);
  };
  for (auto _ : state) ours();

  Botan::AutoSeeded_RNG rng;
  const Botan::DL_Group group("ffdhe/ietf/2048");
  report_interleaved(state, "vs_botan", ours, [&] { Botan::DH_PrivateKey key(rng, group); });
  gmp_exponentiation gmp(DH_get0_g(dh), DH_get0_p(dh), 225);
  report_interleaved(state, "vs_nettle_gmp", ours, [&] { gmp.run(); });
  DH_free(dh);
}

void BM_ffdhe2048_agreement(benchmark::State& state) {
  opener_for_benchmark opener;
  DH* ours_key = DH_new_by_nid(1126);
  DH* peer = DH_new_by_nid(1126);
  DH_generate_key(ours_key);
  DH_generate_key(peer);
  std::vector<unsigned char> secret(static_cast<size_t>(DH_size(ours_key)));
  auto ours = [&] { DH_compute_key_padded(secret.data(), DH_get0_pub_key(peer), ours_key); };
  for (auto _ : state) ours();

  Botan::AutoSeeded_RNG rng;
  const Botan::DL_Group group("ffdhe/ietf/2048");
  Botan::DH_PrivateKey botan_key(rng, group);
  Botan::PK_Key_Agreement agreement(botan_key, rng, "Raw", "base");
  const auto peer_public = bytes_of(DH_get0_pub_key(peer));
  report_interleaved(state, "vs_botan", ours, [&] { benchmark::DoNotOptimize(agreement.derive_key(0, peer_public)); });
  gmp_exponentiation gmp(DH_get0_pub_key(peer), DH_get0_p(peer), 225);
  report_interleaved(state, "vs_nettle_gmp", ours, [&] { gmp.run(); });
  DH_free(peer);
  DH_free(ours_key);
}

}  // namespace

BENCHMARK(BM_ffdhe2048_keygen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ffdhe2048_agreement)->Unit(benchmark::kMillisecond);
QZ_BENCHMARK_MAIN()
