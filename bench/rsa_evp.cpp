// RSA-2048 signing and verification through the public-key layer beside the
// direct RSA_* calls on the same key and digest: PKCS#1 v1.5 (EVP_PKEY_sign
// and EVP_PKEY_verify against RSA_sign and RSA_verify) and PSS with a
// 32-byte salt (against the PSS encoding and the raw key operation).
//
// The counter vs_direct is the direct call's time / the layer's time,
// timed in alternation (below 1: the layer costs that much more); the layer adds
// its context set-up and control dispatch around the same key operation.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/interleaved.h"
#include "bench/opener.h"
#include "bench/ratio_legend.h"
#include "tolvane/evp.h"
#include "tolvane/rsa.h"

namespace {

const unsigned char digest[32] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16,
                                  17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32};

struct key {
  EVP_PKEY* pkey = EVP_PKEY_new();
  RSA* rsa = RSA_new();

  key() {
    BIGNUM* e = BN_new();
    BN_set_word(e, RSA_F4);
    RSA_generate_key_ex(rsa, 2048, e, nullptr);
    BN_free(e);
    EVP_PKEY_set1_RSA(pkey, rsa);
  }
  ~key() {
    RSA_free(rsa);
    EVP_PKEY_free(pkey);
  }
};

// A context of the key for one operation with the padding and SHA-256.
EVP_PKEY_CTX* context(EVP_PKEY* pkey, bool sign, int pad) {
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(pkey, nullptr);
  if (sign)
    EVP_PKEY_sign_init(ctx);
  else
    EVP_PKEY_verify_init(ctx);
  EVP_PKEY_CTX_set_rsa_padding(ctx, pad);
  EVP_PKEY_CTX_ctrl(ctx, -1, EVP_PKEY_OP_TYPE_SIG, EVP_PKEY_CTRL_MD, 0, const_cast<EVP_MD*>(EVP_sha256()));
  if (pad == RSA_PAD_PSS) EVP_PKEY_CTX_set_rsa_pss_saltlen(ctx, 32);
  return ctx;
}

void BM_rsa2048_evp_sign(benchmark::State& state) {
  opener_for_benchmark opener;
  key k;
  const int pad = static_cast<int>(state.range(0));
  std::vector<unsigned char> sig(256), em(256);
  EVP_PKEY_CTX* ctx = context(k.pkey, true, pad);
  auto evp = [&] {
    size_t siglen = sig.size();
    benchmark::DoNotOptimize(EVP_PKEY_sign(ctx, sig.data(), &siglen, digest, sizeof digest));
  };
  for (auto _ : state) evp();
  report_interleaved(state, "vs_direct", evp, [&] {
    if (pad == RSA_PAD_PKCS1) {
      unsigned int siglen = 0;
      benchmark::DoNotOptimize(RSA_sign(672, digest, sizeof digest, sig.data(), &siglen, k.rsa));
    } else {
      RSA_padding_add_PKCS1_PSS_mgf1(k.rsa, em.data(), digest, EVP_sha256(), nullptr, 32);
      benchmark::DoNotOptimize(RSA_private_encrypt(256, em.data(), sig.data(), k.rsa, RSA_PAD_NONE));
    }
  });
  EVP_PKEY_CTX_free(ctx);
}
BENCHMARK(BM_rsa2048_evp_sign)->Arg(RSA_PAD_PKCS1)->Arg(RSA_PAD_PSS)->Unit(benchmark::kMicrosecond);

void BM_rsa2048_evp_verify(benchmark::State& state) {
  opener_for_benchmark opener;
  key k;
  const int pad = static_cast<int>(state.range(0));
  std::vector<unsigned char> sig(256), em(256);
  EVP_PKEY_CTX* sctx = context(k.pkey, true, pad);
  size_t siglen = sig.size();
  EVP_PKEY_sign(sctx, sig.data(), &siglen, digest, sizeof digest);
  EVP_PKEY_CTX_free(sctx);
  EVP_PKEY_CTX* ctx = context(k.pkey, false, pad);
  auto evp = [&] { benchmark::DoNotOptimize(EVP_PKEY_verify(ctx, sig.data(), siglen, digest, sizeof digest)); };
  for (auto _ : state) evp();
  report_interleaved(state, "vs_direct", evp, [&] {
    if (pad == RSA_PAD_PKCS1) {
      benchmark::DoNotOptimize(RSA_verify(672, digest, sizeof digest, sig.data(), 256, k.rsa));
    } else {
      RSA_public_decrypt(256, sig.data(), em.data(), k.rsa, RSA_PAD_NONE);
      benchmark::DoNotOptimize(RSA_verify_PKCS1_PSS_mgf1(k.rsa, digest, EVP_sha256(), nullptr, em.data(), 32));
    }
  });
  EVP_PKEY_CTX_free(ctx);
}
BENCHMARK(BM_rsa2048_evp_verify)->Arg(RSA_PAD_PKCS1)->Arg(RSA_PAD_PSS)->Unit(benchmark::kMicrosecond);

}  // namespace

QZ_BENCHMARK_MAIN()
