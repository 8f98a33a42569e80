// DSA-2048 with a 256-bit q beside Botan and nettle: signing and
// verification of a SHA-256 digest with one key (Botan's 2048-bit group).
// Botan hashes its short message itself; that digest is a small part of
// the time.
//
// The counters vs_<peer> are peer time / our time for the same work,
// timed in alternation with ours (bench/interleaved.h; above 1: ours is
// faster).
#include "tolvane/dsa.h"

#include <benchmark/benchmark.h>
#include <botan/auto_rng.h>
#include <botan/dl_group.h>
#include <botan/dsa.h>
#include <botan/pubkey.h>
#include <gmp.h>
#include <nettle/dsa.h>

#include <random>
#include <vector>

#include "bench/interleaved.h"
#include "bench/opener.h"
#include "bench/ratio_legend.h"
#include "tolvane/evp.h"

namespace {

// Big-endian bytes carry the number across, the order that encode writes and BN_bin2bn reads. The
// BIGNUM is newly allocated and belongs to the caller.
BIGNUM* number_of(const Botan::BigInt& n) {
  const std::vector<uint8_t> bytes = Botan::BigInt::encode(n);
  return BN_bin2bn(bytes.data(), static_cast<int>(bytes.size()), nullptr);
}

// Initialises out itself, so out must not be initialised before and must be cleared later. The
// import reads single bytes, most significant first, with no bits skipped.
void mpz_of(mpz_t out, const Botan::BigInt& n) {
  const std::vector<uint8_t> bytes = Botan::BigInt::encode(n);
  mpz_init(out);
  mpz_import(out, bytes.size(), 1, 1, 1, 0, bytes.data());
}

// The stream is static, so it runs on from call to call and successive signatures draw different
// bytes, while the fixed seed repeats the sequence in each run.
void nettle_random(void*, size_t length, uint8_t* dst) {
  static std::mt19937_64 stream(42);
  for (size_t i = 0; i < length; ++i) dst[i] = static_cast<uint8_t>(stream());
}

// One key in the three libraries' forms.
struct dsa_setup {
  // Must stay above botan, whose initialiser draws the private key from it.
  Botan::AutoSeeded_RNG rng;
  Botan::DSA_PrivateKey botan{rng, Botan::DL_Group("dsa/botan/2048")};
  DSA* ours = DSA_new();
  dsa_params nettle_params;
  mpz_t nettle_x, nettle_y;
  const std::vector<uint8_t> msg = {'b', 'e', 'n', 'c', 'h'};
  unsigned char dgst[32];

  dsa_setup() {
    const Botan::DL_Group& group = botan.get_domain();
    // The set0 calls take over the BIGNUMs, so DSA_free releases them with the key and nothing
    // here frees them singly.
    DSA_set0_pqg(ours, number_of(group.get_p()), number_of(group.get_q()), number_of(group.get_g()));
    DSA_set0_key(ours, number_of(botan.get_y()), number_of(botan.get_x()));
    mpz_of(nettle_params.p, group.get_p());
    mpz_of(nettle_params.q, group.get_q());
    mpz_of(nettle_params.g, group.get_g());
    mpz_of(nettle_x, botan.get_x());
    mpz_of(nettle_y, botan.get_y());
    // The same SHA-256 value that Botan computes from msg for itself, so all three libraries work
    // on one digest.
    EVP_Digest(msg.data(), msg.size(), dgst, nullptr, EVP_sha256(), nullptr);
  }
  ~dsa_setup() {
    DSA_free(ours);
    // The list must end in a null pointer, and it names the five numbers that mpz_of initialised.
    mpz_clears(nettle_params.p, nettle_params.q, nettle_params.g, nettle_x, nettle_y, nullptr);
  }
};

void BM_dsa2048_sign(benchmark::State& state) {
  opener_for_benchmark opener;
  dsa_setup key;
  // Freeing the signature is part of the timed work, as each call allocates a new one.
  auto ours = [&] { DSA_SIG_free(DSA_do_sign(key.dgst, 32, key.ours)); };
  for (auto _ : state) ours();

  // EMSA1(SHA-256) hashes its input, which is why Botan is given msg and the others dgst.
  Botan::PK_Signer signer(key.botan, key.rng, "EMSA1(SHA-256)", Botan::IEEE_1363, "base");
  report_interleaved(state, "vs_botan", ours, [&] { benchmark::DoNotOptimize(signer.sign_message(key.msg, key.rng)); });
  dsa_signature sig;
  // Initialised once and overwritten by each dsa_sign, so the timed calls do not pay for setting
  // it up.
  dsa_signature_init(&sig);
  report_interleaved(state, "vs_nettle", ours,
                     [&] { dsa_sign(&key.nettle_params, key.nettle_x, nullptr, nettle_random, 32, key.dgst, &sig); });
  dsa_signature_clear(&sig);
}

void BM_dsa2048_verify(benchmark::State& state) {
  opener_for_benchmark opener;
  dsa_setup key;
  // Made once outside the loop, so that only verification is timed; the same holds for the two
  // peers' signatures below.
  DSA_SIG* ours_sig = DSA_do_sign(key.dgst, 32, key.ours);
  auto ours = [&] { benchmark::DoNotOptimize(DSA_do_verify(key.dgst, 32, ours_sig, key.ours)); };
  for (auto _ : state) ours();

  Botan::PK_Signer signer(key.botan, key.rng, "EMSA1(SHA-256)", Botan::IEEE_1363, "base");
  const std::vector<uint8_t> botan_sig = signer.sign_message(key.msg, key.rng);
  Botan::PK_Verifier verifier(key.botan, "EMSA1(SHA-256)", Botan::IEEE_1363, "base");
  report_interleaved(state, "vs_botan", ours,
                     [&] { benchmark::DoNotOptimize(verifier.verify_message(key.msg, botan_sig)); });
  dsa_signature sig;
  dsa_signature_init(&sig);
  dsa_sign(&key.nettle_params, key.nettle_x, nullptr, nettle_random, 32, key.dgst, &sig);
  report_interleaved(state, "vs_nettle", ours, [&] {
    benchmark::DoNotOptimize(dsa_verify(&key.nettle_params, key.nettle_y, 32, key.dgst, &sig));
  });
  dsa_signature_clear(&sig);
  DSA_SIG_free(ours_sig);
}

}  // namespace

BENCHMARK(BM_dsa2048_sign)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_dsa2048_verify)->Unit(benchmark::kMillisecond);
QZ_BENCHMARK_MAIN()
