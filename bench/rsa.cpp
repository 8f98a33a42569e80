// RSA beside Botan and nettle: 2048- and 4096-bit PKCS#1 v1.5 signing (CRT,
// blinded) and verification with SHA-256 digests, and 2048-bit key
// generation with e = 65537.
//
// The counters vs_<peer> are peer time / our time for the same operation
// with the same key, timed in alternation with ours (bench/interleaved.h;
// above 1: ours is faster). The peers run their default x86-64 paths with 64-bit
// limbs; our bignum words are 32 bits wide on every target (the PowerPC
// word size), so each product does four times the word multiplications of
// a 64-bit implementation: a handicap these ratios include, not hide.
// Key generation draws random primes, so its ratios vary from run to run.
#include "tolvane/rsa.h"

#include <benchmark/benchmark.h>
#include <botan/auto_rng.h>
#include <botan/pubkey.h>
#include <botan/rsa.h>
#include <nettle/rsa.h>
#include <nettle/yarrow.h>

#include <chrono>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bench/interleaved.h"
#include "bench/opener.h"
#include "bench/ratio_legend.h"
#include "frame/globals.h"
#include "platform/standin.h"

namespace {

// nettle's random source: any stream will do for timing.
std::mt19937_64 bench_random(2048);

void nettle_random(void*, size_t length, uint8_t* dst) {
  for (size_t i = 0; i < length; ++i) dst[i] = static_cast<uint8_t>(bench_random());
}

std::string hex(const BIGNUM* x) {
  char* t = BN_bn2hex(x);
  std::string s = t;
  CRYPTO_free(t, __FILE__, __LINE__);
  return s;
}

// One key in the three implementations.
struct keys {
  RSA* ours = RSA_new();
  std::unique_ptr<Botan::RSA_PrivateKey> botan;
  rsa_public_key nettle_pub{};
  rsa_private_key nettle_key{};

  explicit keys(int bits) {
    BIGNUM* e = BN_new();
    BN_set_word(e, RSA_F4);
    RSA_generate_key_ex(ours, bits, e, nullptr);
    BN_free(e);
    int len = i2d_RSAPrivateKey(ours, nullptr);
    Botan::secure_vector<uint8_t> der(static_cast<size_t>(len));
    unsigned char* p = der.data();
    i2d_RSAPrivateKey(ours, &p);
    botan = std::make_unique<Botan::RSA_PrivateKey>(Botan::AlgorithmIdentifier(), der);
    rsa_public_key_init(&nettle_pub);
    rsa_private_key_init(&nettle_key);
    mpz_set_str(nettle_pub.n, hex(RSA_get0_n(ours)).c_str(), 16);
    mpz_set_str(nettle_pub.e, hex(RSA_get0_e(ours)).c_str(), 16);
    mpz_set_str(nettle_key.d, hex(RSA_get0_d(ours)).c_str(), 16);
    mpz_set_str(nettle_key.p, hex(RSA_get0_p(ours)).c_str(), 16);
    mpz_set_str(nettle_key.q, hex(RSA_get0_q(ours)).c_str(), 16);
    mpz_set_str(nettle_key.a, hex(RSA_get0_dmp1(ours)).c_str(), 16);
    mpz_set_str(nettle_key.b, hex(RSA_get0_dmq1(ours)).c_str(), 16);
    mpz_set_str(nettle_key.c, hex(RSA_get0_iqmp(ours)).c_str(), 16);
    rsa_public_key_prepare(&nettle_pub);
    rsa_private_key_prepare(&nettle_key);
  }
  ~keys() {
    RSA_free(ours);
    rsa_public_key_clear(&nettle_pub);
    rsa_private_key_clear(&nettle_key);
  }
};

const uint8_t digest[32] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16,
                            17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32};

void BM_rsa_sign(benchmark::State& state) {
  opener_for_benchmark opener;
  keys k(static_cast<int>(state.range(0)));
  std::vector<unsigned char> sig(static_cast<size_t>(RSA_size(k.ours)));
  unsigned int siglen = 0;
  auto ours = [&] { RSA_sign(672, digest, 32, sig.data(), &siglen, k.ours); };
  for (auto _ : state) ours();
  Botan::AutoSeeded_RNG rng;
  Botan::PK_Signer signer(*k.botan, rng, "EMSA3(SHA-256)", Botan::IEEE_1363, "base");
  report_interleaved(state, "vs_botan", ours, [&] { benchmark::DoNotOptimize(signer.sign_message(digest, 32, rng)); });
  mpz_t s;
  mpz_init(s);
  report_interleaved(state, "vs_nettle", ours, [&] {
    rsa_sha256_sign_digest_tr(&k.nettle_pub, &k.nettle_key, nullptr, nettle_random, digest, s);
  });
  mpz_clear(s);
}
BENCHMARK(BM_rsa_sign)->Arg(2048)->Arg(4096)->Unit(benchmark::kMicrosecond);

void BM_rsa_verify(benchmark::State& state) {
  opener_for_benchmark opener;
  keys k(static_cast<int>(state.range(0)));
  std::vector<unsigned char> sig(static_cast<size_t>(RSA_size(k.ours)));
  unsigned int siglen = 0;
  RSA_sign(672, digest, 32, sig.data(), &siglen, k.ours);
  auto ours = [&] { benchmark::DoNotOptimize(RSA_verify(672, digest, 32, sig.data(), siglen, k.ours)); };
  for (auto _ : state) ours();
  Botan::PK_Verifier verifier(*k.botan, "EMSA3(SHA-256)", Botan::IEEE_1363, "base");
  report_interleaved(state, "vs_botan", ours,
                     [&] { benchmark::DoNotOptimize(verifier.verify_message(digest, 32, sig.data(), siglen)); });
  mpz_t s;
  mpz_init(s);
  mpz_import(s, siglen, 1, 1, 1, 0, sig.data());
  report_interleaved(state, "vs_nettle", ours,
                     [&] { benchmark::DoNotOptimize(rsa_sha256_verify_digest(&k.nettle_pub, digest, s)); });
  mpz_clear(s);
}
BENCHMARK(BM_rsa_verify)->Arg(2048)->Arg(4096)->Unit(benchmark::kMicrosecond);

void BM_rsa_keygen(benchmark::State& state) {
  opener_for_benchmark opener;
  int bits = static_cast<int>(state.range(0));
  BIGNUM* e = BN_new();
  BN_set_word(e, RSA_F4);
  auto ours = [&] {
    RSA* rsa = RSA_new();
    RSA_generate_key_ex(rsa, bits, e, nullptr);
    RSA_free(rsa);
  };
  for (auto _ : state) ours();
  Botan::AutoSeeded_RNG rng;
  report_interleaved(state, "vs_botan", ours, [&] { Botan::RSA_PrivateKey key(rng, static_cast<size_t>(bits)); });
  report_interleaved(state, "vs_nettle", ours, [&] {
    rsa_public_key pub;
    rsa_private_key key;
    rsa_public_key_init(&pub);
    rsa_private_key_init(&key);
    mpz_set_ui(pub.e, 65537);
    rsa_generate_keypair(&pub, &key, nullptr, nettle_random, nullptr, nullptr, static_cast<unsigned>(bits), 0);
    rsa_public_key_clear(&pub);
    rsa_private_key_clear(&key);
  });
  BN_free(e);
}
BENCHMARK(BM_rsa_keygen)->Arg(2048)->Iterations(8)->Unit(benchmark::kMillisecond);

}  // namespace
QZ_BENCHMARK_MAIN()
