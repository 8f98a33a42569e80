// Bignum operations beside GMP and Botan, each the same kind of operation
// on the same operands, every one setting up what it needs per call:
// 2048- and 4096-bit constant-time modular exponentiation (GMP's
// mpz_powm_sec, Botan's power_mod; ours makes its Montgomery context in the
// call as they do), multiplication, Montgomery multiplication and squaring
// (Botan's Montgomery_Params; GMP has no public Montgomery form), division
// of a double-length product by the modulus (ours has no branches on the
// operands: beside Botan's constant-time division, and the variable-time
// ones of GMP and Botan, so labelled), and the constant-time gcd (Botan's;
// GMP's is variable-time).
//
// The counters vs_<peer> are peer time / our time (above 1: ours is
// faster), from repeats that time ours and the peer in alternation, with
// the lowest and highest repeat beside the median. The peers' bignum word
// routines are chosen when they are built (x86-64 assembly in these
// packages; neither reads the CPU feature bits for them at run time), so
// their default path is the only one there is to time here; ours is
// portable code, and bench_bn_gmp_portable times it beside GMP's portable
// C.
#include <benchmark/benchmark.h>

#include <botan/bigint.h>
#include <botan/divide.h>
#include <botan/monty.h>
#include <botan/numthry.h>
#include <botan/reducer.h>
#include <gmp.h>

#include <string>

#include <cstdlib>
#include <cstring>

#include "bench/bn_operands.h"
#include "bench/interleaved.h"
#include "bench/opener.h"
#include "bench/ratio_legend.h"
#include "crypto/bn/bn_local.h"
#include "platform/standin.h"
#include "tolvane/bn.h"

namespace {

Botan::BigInt botan_value(const std::string& hex) { return Botan::BigInt("0x" + hex); }

void BM_mod_exp_consttime(benchmark::State& state) {
  opener_for_benchmark opener;
  operands x(static_cast<int>(state.range(0)));
  BN_CTX* ctx = BN_CTX_new();
  BN_set_flags(x.p, BN_FLG_CONSTTIME);
  BIGNUM* r = BN_new();
  auto ours = [&] { BN_mod_exp_mont_consttime(r, x.a, x.p, x.m, ctx, nullptr); };
  for (auto _ : state) ours();
  mpz_value gm(x.m_hex), ga(x.a_hex), gp(x.p_hex), gr;
  report_interleaved(state, "vs_gmp_powm_sec", ours, [&] { mpz_powm_sec(gr.v, ga.v, gp.v, gm.v); }, 5);
  Botan::BigInt bm = botan_value(x.m_hex), ba = botan_value(x.a_hex), bp = botan_value(x.p_hex);
  report_interleaved(state, "vs_botan", ours, [&] { benchmark::DoNotOptimize(Botan::power_mod(ba, bp, bm)); }, 5);
  BN_free(r);
  BN_CTX_free(ctx);
}

void BM_mul(benchmark::State& state) {
  opener_for_benchmark opener;
  operands x(static_cast<int>(state.range(0)));
  BN_CTX* ctx = BN_CTX_new();
  BIGNUM* r = BN_new();
  auto ours = [&] { BN_mul(r, x.a, x.b, ctx); };
  for (auto _ : state) ours();
  mpz_value ga(x.a_hex), gb(x.b_hex), gr;
  report_interleaved(state, "vs_gmp", ours, [&] { mpz_mul(gr.v, ga.v, gb.v); });
  Botan::BigInt ba = botan_value(x.a_hex), bb = botan_value(x.b_hex);
  report_interleaved(state, "vs_botan", ours, [&] { benchmark::DoNotOptimize(ba * bb); });
  BN_free(r);
  BN_CTX_free(ctx);
}

// The Montgomery product (range(1) 0) or square (1) of operands in
// Montgomery form, beside Botan's.
void BM_mont_mul(benchmark::State& state) {
  opener_for_benchmark opener;
  operands x(static_cast<int>(state.range(0)));
  bool square = state.range(1) != 0;
  BN_CTX* ctx = BN_CTX_new();
  BN_MONT_CTX* mont = BN_MONT_CTX_new();
  BN_MONT_CTX_set(mont, x.m, ctx);
  BIGNUM* am = BN_new();
  BIGNUM* bm = BN_new();
  BIGNUM* r = BN_new();
  BN_to_montgomery(am, x.a, mont, ctx);
  BN_to_montgomery(bm, square ? x.a : x.b, mont, ctx);
  const BIGNUM* second = square ? am : bm;
  auto ours = [&] { BN_mod_mul_montgomery(r, am, second, mont, ctx); };
  for (auto _ : state) ours();
  Botan::BigInt bmod = botan_value(x.m_hex), ba = botan_value(x.a_hex), bb = botan_value(x.b_hex);
  Botan::Modular_Reducer reducer(bmod);
  Botan::Montgomery_Params params(bmod, reducer);
  Botan::secure_vector<Botan::word> ws;
  Botan::BigInt ma = params.mul(ba, params.R2(), ws), mb = params.mul(bb, params.R2(), ws);
  // In place, as Botan's exponentiation uses them, so that no call allocates.
  Botan::BigInt out = ma;
  report_interleaved(state, "vs_botan", ours, [&] {
    if (square)
      params.square_this(out, ws);
    else
      params.mul_by(out, mb, ws);
    benchmark::DoNotOptimize(out);
  });
  BN_free(am);
  BN_free(bm);
  BN_free(r);
  BN_MONT_CTX_free(mont);
  BN_CTX_free(ctx);
}

// A product of two operands divided by the modulus: quotient and remainder.
void BM_div(benchmark::State& state) {
  opener_for_benchmark opener;
  operands x(static_cast<int>(state.range(0)));
  BN_CTX* ctx = BN_CTX_new();
  BIGNUM* num = BN_new();
  BN_mul(num, x.a, x.b, ctx);
  BIGNUM* q = BN_new();
  BIGNUM* r = BN_new();
  auto ours = [&] { BN_div(q, r, num, x.m, ctx); };
  for (auto _ : state) ours();
  std::string num_hex = operands::hex(num);
  mpz_value gn(num_hex), gm(x.m_hex), gq, gr;
  report_interleaved(state, "vs_gmp_vartime", ours, [&] { mpz_tdiv_qr(gq.v, gr.v, gn.v, gm.v); });
  Botan::BigInt bn = botan_value(num_hex), bm = botan_value(x.m_hex), bq, br;
  report_interleaved(state, "vs_botan_ct", ours, [&] { Botan::ct_divide(bn, bm, bq, br); });
  report_interleaved(state, "vs_botan_vartime", ours, [&] { Botan::vartime_divide(bn, bm, bq, br); });
  BN_free(num);
  BN_free(q);
  BN_free(r);
  BN_CTX_free(ctx);
}

void BM_gcd(benchmark::State& state) {
  opener_for_benchmark opener;
  operands x(static_cast<int>(state.range(0)));
  BN_CTX* ctx = BN_CTX_new();
  BIGNUM* r = BN_new();
  auto ours = [&] { BN_gcd(r, x.m, x.p, ctx); };
  for (auto _ : state) ours();
  Botan::BigInt bm = botan_value(x.m_hex), bp = botan_value(x.p_hex);
  report_interleaved(state, "vs_botan", ours, [&] { benchmark::DoNotOptimize(Botan::gcd(bm, bp)); });
  BN_free(r);
  BN_CTX_free(ctx);
}

}  // namespace

BENCHMARK(BM_mod_exp_consttime)->Arg(2048)->Arg(4096)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_mul)->Arg(2048)->Arg(4096)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_mont_mul)->ArgsProduct({{2048, 4096}, {0, 1}})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_div)->Arg(256)->Arg(2048)->Arg(4096)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_gcd)->Arg(256)->Arg(2048)->Unit(benchmark::kMicrosecond);
QZ_BENCHMARK_MAIN()
