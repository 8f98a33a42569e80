// ECDSA signing and verification on P-256 and P-384, ECDH on P-256 and
// secp256k1 verification, beside Botan and nettle (nettle has no
// secp256k1). The method argument names our prime-field method: 0 the
// Montgomery one (that of every built-in curve), 1 the NIST reduction.
//
// The counters vs_<peer> are peer time / our time for the same operation,
// timed in alternation with ours (bench/interleaved.h; above 1: ours is
// faster).
// The peers run their default paths; ours is portable code. Botan is asked
// for its own implementation ("base"): Debian's build would otherwise hand
// ECDSA and ECDH to the preinstalled toolkit, which is no peer of ours.
#include "tolvane/ec.h"

#include <benchmark/benchmark.h>
#include <botan/auto_rng.h>
#include <botan/ecdh.h>
#include <botan/ecdsa.h>
#include <botan/pubkey.h>
#include <nettle/ecc-curve.h>
#include <nettle/ecc.h>
#include <nettle/ecdsa.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "bench/interleaved.h"
#include "bench/opener.h"
#include "bench/ratio_legend.h"

namespace {

struct curve {
  int nid;
  const char* botan_name;
  const ecc_curve* (*nettle)();
  size_t digest_len;
};

const curve curves[] = {
    {415, "secp256r1", nettle_get_secp_256r1, 32},
    {715, "secp384r1", nettle_get_secp_384r1, 48},
    {714, "secp256k1", nullptr, 32},
};

// Our key on the chosen method: the built-in group, or its numbers on the
// NIST method.
EC_KEY* our_key(int nid, int method) {
  EC_GROUP* named = EC_GROUP_new_by_curve_name(nid);
  EC_KEY* key = EC_KEY_new();
  if (method == 0) {
    EC_KEY_set_group(key, named);
  } else {
    BIGNUM *p = BN_new(), *a = BN_new(), *b = BN_new();
    EC_GROUP_get_curve(named, p, a, b, nullptr);
    EC_GROUP* nist = EC_GROUP_new(EC_GFp_nist_method());
    EC_GROUP_set_curve(nist, p, a, b, nullptr);
    EC_POINT* g = EC_POINT_new(nist);
    BIGNUM *x = BN_new(), *y = BN_new();
    EC_POINT_get_affine_coordinates(named, EC_GROUP_get0_generator(named), x, y, nullptr);
    EC_POINT_set_affine_coordinates(nist, g, x, y, nullptr);
    EC_GROUP_set_generator(nist, g, EC_GROUP_get0_order(named), EC_GROUP_get0_cofactor(named));
    EC_GROUP_set_curve_name(nist, nid);
    EC_KEY_set_group(key, nist);
    EC_POINT_free(g);
    EC_GROUP_free(nist);
    for (BIGNUM* n : {p, a, b, x, y}) BN_free(n);
  }
  EC_GROUP_free(named);
  EC_KEY_generate_key(key);
  return key;
}

// nettle's nonces: any stream will do for timing.
std::mt19937_64 nettle_stream(42);
void nettle_random(void*, size_t n, uint8_t* dst) {
  for (size_t i = 0; i < n; ++i) dst[i] = static_cast<uint8_t>(nettle_stream());
}

struct nettle_key {
  ecc_point pub;
  ecc_scalar priv;
  explicit nettle_key(const ecc_curve* c) {
    ecc_point_init(&pub, c);
    ecc_scalar_init(&priv, c);
    ecdsa_generate_keypair(&pub, &priv, nullptr, nettle_random);
  }
  ~nettle_key() {
    ecc_point_clear(&pub);
    ecc_scalar_clear(&priv);
  }
};

void BM_ecdsa_sign(benchmark::State& state) {
  opener_for_benchmark opener;
  const curve& c = curves[state.range(0)];
  EC_KEY* key = our_key(c.nid, static_cast<int>(state.range(1)));
  std::vector<unsigned char> dgst(c.digest_len, 0x5A);
  auto ours = [&] { ECDSA_SIG_free(ECDSA_do_sign(dgst.data(), static_cast<int>(dgst.size()), key)); };
  for (auto _ : state) ours();
  Botan::AutoSeeded_RNG rng;
  Botan::ECDSA_PrivateKey bkey(rng, Botan::EC_Group(c.botan_name));
  Botan::PK_Signer signer(bkey, rng, "Raw", Botan::IEEE_1363, "base");
  report_interleaved(state, "vs_botan", ours, [&] { benchmark::DoNotOptimize(signer.sign_message(dgst, rng)); });
  if (c.nettle != nullptr) {
    nettle_key nkey(c.nettle());
    dsa_signature sig;
    dsa_signature_init(&sig);
    report_interleaved(state, "vs_nettle", ours,
                       [&] { ecdsa_sign(&nkey.priv, nullptr, nettle_random, dgst.size(), dgst.data(), &sig); });
    dsa_signature_clear(&sig);
  }
  EC_KEY_free(key);
}

void BM_ecdsa_verify(benchmark::State& state) {
  opener_for_benchmark opener;
  const curve& c = curves[state.range(0)];
  EC_KEY* key = our_key(c.nid, static_cast<int>(state.range(1)));
  std::vector<unsigned char> dgst(c.digest_len, 0x5A);
  ECDSA_SIG* sig = ECDSA_do_sign(dgst.data(), static_cast<int>(dgst.size()), key);
  auto ours = [&] {
    if (ECDSA_do_verify(dgst.data(), static_cast<int>(dgst.size()), sig, key) != 1) std::abort();
  };
  for (auto _ : state) ours();
  Botan::AutoSeeded_RNG rng;
  Botan::ECDSA_PrivateKey bkey(rng, Botan::EC_Group(c.botan_name));
  Botan::PK_Signer signer(bkey, rng, "Raw", Botan::IEEE_1363, "base");
  const std::vector<uint8_t> bsig = signer.sign_message(dgst, rng);
  Botan::PK_Verifier verifier(bkey, "Raw", Botan::IEEE_1363, "base");
  report_interleaved(state, "vs_botan", ours, [&] {
    if (!verifier.verify_message(dgst, bsig)) std::abort();
  });
  if (c.nettle != nullptr) {
    nettle_key nkey(c.nettle());
    dsa_signature nsig;
    dsa_signature_init(&nsig);
    ecdsa_sign(&nkey.priv, nullptr, nettle_random, dgst.size(), dgst.data(), &nsig);
    report_interleaved(state, "vs_nettle", ours, [&] {
      if (!ecdsa_verify(&nkey.pub, dgst.size(), dgst.data(), &nsig)) std::abort();
    });
    dsa_signature_clear(&nsig);
  }
  ECDSA_SIG_free(sig);
  EC_KEY_free(key);
}

void BM_ecdh(benchmark::State& state) {
  opener_for_benchmark opener;
  const curve& c = curves[state.range(0)];
  EC_KEY* key = our_key(c.nid, static_cast<int>(state.range(1)));
  EC_KEY* peer = our_key(c.nid, static_cast<int>(state.range(1)));
  unsigned char secret[66];
  auto ours = [&] { ECDH_compute_key(secret, sizeof(secret), EC_KEY_get0_public_key(peer), key, nullptr); };
  for (auto _ : state) ours();
  Botan::AutoSeeded_RNG rng;
  const Botan::EC_Group group(c.botan_name);
  Botan::ECDH_PrivateKey bkey(rng, group), bpeer(rng, group);
  Botan::PK_Key_Agreement agreement(bkey, rng, "Raw", "base");
  const std::vector<uint8_t> peer_value = bpeer.public_value();
  report_interleaved(state, "vs_botan", ours, [&] { benchmark::DoNotOptimize(agreement.derive_key(0, peer_value)); });
  if (c.nettle != nullptr) {
    nettle_key nkey(c.nettle()), npeer(c.nettle());
    ecc_point out;
    ecc_point_init(&out, c.nettle());
    report_interleaved(state, "vs_nettle", ours, [&] { ecc_point_mul(&out, &nkey.priv, &npeer.pub); });
    ecc_point_clear(&out);
  }
  EC_KEY_free(peer);
  EC_KEY_free(key);
}

}  // namespace

// Arguments: curve (0 P-256, 1 P-384, 2 secp256k1), method (0 Montgomery, 1 NIST).
BENCHMARK(BM_ecdsa_sign)->ArgNames({"curve", "method"})->Args({0, 0})->Args({0, 1})->Args({1, 0})->Args({1, 1});
BENCHMARK(BM_ecdsa_verify)
    ->ArgNames({"curve", "method"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({2, 0});
BENCHMARK(BM_ecdh)->ArgNames({"curve", "method"})->Args({0, 0})->Args({0, 1});
QZ_BENCHMARK_MAIN()
