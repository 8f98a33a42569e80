// ECDSA through the public-key layer (EVP_DigestSign / EVP_DigestVerify
// with SHA-256 on a P-256 key) beside the direct calls (SHA256 and
// ECDSA_sign / ECDSA_verify) for the same message; and ECDH on the binary
// curves B-283 and K-283 (Botan has no binary curves, so these rows have
// no peer).
//
// The counter vs_direct is direct time / EVP time, timed in alternation
// (bench/interleaved.h; 1: the layer costs nothing).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "bench/interleaved.h"
#include "bench/opener.h"
#include "bench/ratio_legend.h"
#include "tolvane/ec.h"
#include "tolvane/evp.h"
#include "tolvane/obj_mac.h"
#include "tolvane/sha.h"

namespace {

struct p256_key {
  EC_KEY* ec = EC_KEY_new_by_curve_name(415);
  EVP_PKEY* pkey = EVP_PKEY_new();
  p256_key() {
    EC_KEY_generate_key(ec);
    EVP_PKEY_set1_EC_KEY(pkey, ec);
  }
  ~p256_key() {
    EVP_PKEY_free(pkey);
    EC_KEY_free(ec);
  }
};

const std::vector<unsigned char> message(256, 0x5A);

void BM_ecdsa_sign_evp(benchmark::State& state) {
  opener_for_benchmark opener;
  p256_key key;
  std::vector<unsigned char> sig(static_cast<size_t>(ECDSA_size(key.ec)));
  EVP_MD_CTX* mctx = EVP_MD_CTX_new();
  auto evp = [&] {
    size_t len = sig.size();
    if (EVP_DigestSignInit(mctx, nullptr, EVP_sha256(), nullptr, key.pkey) != 1 ||
        EVP_DigestSign(mctx, sig.data(), &len, message.data(), message.size()) != 1)
      std::abort();
  };
  for (auto _ : state) evp();
  report_interleaved(state, "vs_direct", evp, [&] {
    unsigned char dgst[32];
    unsigned int len = 0;
    SHA256(message.data(), message.size(), dgst);
    if (ECDSA_sign(NID_sha256, dgst, sizeof(dgst), sig.data(), &len, key.ec) != 1) std::abort();
  });
  EVP_MD_CTX_free(mctx);
}

void BM_ecdsa_verify_evp(benchmark::State& state) {
  opener_for_benchmark opener;
  p256_key key;
  unsigned char dgst[32];
  SHA256(message.data(), message.size(), dgst);
  std::vector<unsigned char> sig(static_cast<size_t>(ECDSA_size(key.ec)));
  unsigned int siglen = 0;
  ECDSA_sign(NID_sha256, dgst, sizeof(dgst), sig.data(), &siglen, key.ec);
  sig.resize(siglen);
  EVP_MD_CTX* mctx = EVP_MD_CTX_new();
  auto evp = [&] {
    if (EVP_DigestVerifyInit(mctx, nullptr, EVP_sha256(), nullptr, key.pkey) != 1 ||
        EVP_DigestVerify(mctx, sig.data(), sig.size(), message.data(), message.size()) != 1)
      std::abort();
  };
  for (auto _ : state) evp();
  report_interleaved(state, "vs_direct", evp, [&] {
    unsigned char d[32];
    SHA256(message.data(), message.size(), d);
    if (ECDSA_verify(NID_sha256, d, sizeof(d), sig.data(), static_cast<int>(sig.size()), key.ec) != 1) std::abort();
  });
  EVP_MD_CTX_free(mctx);
}

// Arguments: the curve's NID (730 B-283, 729 K-283).
void BM_ecdh_binary(benchmark::State& state) {
  opener_for_benchmark opener;
  const int nid = static_cast<int>(state.range(0));
  EC_KEY* key = EC_KEY_new_by_curve_name(nid);
  EC_KEY* peer = EC_KEY_new_by_curve_name(nid);
  EC_KEY_generate_key(key);
  EC_KEY_generate_key(peer);
  unsigned char secret[36];
  for (auto _ : state) {
    if (ECDH_compute_key(secret, sizeof(secret), EC_KEY_get0_public_key(peer), key, nullptr) <= 0) std::abort();
  }
  EC_KEY_free(peer);
  EC_KEY_free(key);
}

}  // namespace

BENCHMARK(BM_ecdsa_sign_evp);
BENCHMARK(BM_ecdsa_verify_evp);
BENCHMARK(BM_ecdh_binary)->ArgName("nid")->Arg(730)->Arg(729);
QZ_BENCHMARK_MAIN()
