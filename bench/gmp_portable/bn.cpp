// The bignum kernels beside GMP's portable C (built with
// --disable-assembly by tools/build-peers): the figure that compares like
// with like, since ours is portable code too. A program of its own because
// Debian's GMP, which bench_bn links, defines the same symbols.
//
// Each benchmark is one operation on the operands of bench_bn, ours setting
// up what it needs per call as GMP does: the product and the square, the
// Montgomery product and square (GMP has no public Montgomery form: beside
// its modular product, mpz_mul then mpz_tdiv_r, variable-time), and the
// modular exponentiation, constant-time (mpz_powm_sec) and not (mpz_powm).
// The counters vs_gmp_portable are GMP's time / ours (above 1: ours is
// faster), from repeats that time ours and GMP in alternation, with the
// lowest and highest repeat beside the median.
#include <benchmark/benchmark.h>
#include <gmp.h>

#include "bench/bn_operands.h"
#include "bench/interleaved.h"
#include "bench/opener.h"
#include "tolvane/bn.h"

namespace {

// BN_CTX and the result, released with the benchmark.
struct bn_scratch {
  BN_CTX* ctx = BN_CTX_new();
  BIGNUM* r = BN_new();
  ~bn_scratch() {
    BN_free(r);
    BN_CTX_free(ctx);
  }
};

// Both sides must compute the same value before either is timed.
bool agrees(benchmark::State& state, const BIGNUM* ours, const mpz_value& gmp) {
  mpz_value converted(operands::hex(ours));
  if (mpz_cmp(converted.v, gmp.v) == 0) return true;
  state.SkipWithError("ours and GMP differ");
  return false;
}

// range(1): 0 the product a * b, 1 the square a * a.
void BM_mul(benchmark::State& state) {
  opener_for_benchmark opener;
  operands x(static_cast<int>(state.range(0)));
  const bool square = state.range(1) != 0;
  bn_scratch s;
  auto ours = [&] {
    if (square)
      BN_sqr(s.r, x.a, s.ctx);
    else
      BN_mul(s.r, x.a, x.b, s.ctx);
  };
  mpz_value ga(x.a_hex), gb(x.b_hex), gr;
  const mpz_value& second = square ? ga : gb;
  auto gmp = [&] { mpz_mul(gr.v, ga.v, second.v); };
  ours();
  gmp();
  if (!agrees(state, s.r, gr)) return;
  for (auto _ : state) ours();
  report_interleaved(state, "vs_gmp_portable", ours, gmp);
}

// range(1): 0 the Montgomery product, 1 the Montgomery square.
void BM_mont_mul(benchmark::State& state) {
  opener_for_benchmark opener;
  operands x(static_cast<int>(state.range(0)));
  const bool square = state.range(1) != 0;
  bn_scratch s;
  BN_MONT_CTX* mont = BN_MONT_CTX_new();
  BN_MONT_CTX_set(mont, x.m, s.ctx);
  BIGNUM* am = BN_new();
  BIGNUM* bm = BN_new();
  BN_to_montgomery(am, x.a, mont, s.ctx);
  BN_to_montgomery(bm, square ? x.a : x.b, mont, s.ctx);
  auto ours = [&] { BN_mod_mul_montgomery(s.r, am, square ? am : bm, mont, s.ctx); };
  for (auto _ : state) ours();
  mpz_value gm(x.m_hex), ga(x.a_hex), gb(x.b_hex), gr;
  const mpz_value& second = square ? ga : gb;
  report_interleaved(state, "vs_gmp_portable_mulmod", ours, [&] {
    mpz_mul(gr.v, ga.v, second.v);
    mpz_tdiv_r(gr.v, gr.v, gm.v);
  });
  BN_free(am);
  BN_free(bm);
  BN_MONT_CTX_free(mont);
}

// range(1): 1 constant-time, 0 not.
void BM_mod_exp(benchmark::State& state) {
  opener_for_benchmark opener;
  operands x(static_cast<int>(state.range(0)));
  const bool consttime = state.range(1) != 0;
  bn_scratch s;
  auto ours = [&] {
    if (consttime)
      BN_mod_exp_mont_consttime(s.r, x.a, x.p, x.m, s.ctx, nullptr);
    else
      BN_mod_exp_mont(s.r, x.a, x.p, x.m, s.ctx, nullptr);
  };
  mpz_value gm(x.m_hex), ga(x.a_hex), gp(x.p_hex), gr;
  auto gmp = [&] {
    if (consttime)
      mpz_powm_sec(gr.v, ga.v, gp.v, gm.v);
    else
      mpz_powm(gr.v, ga.v, gp.v, gm.v);
  };
  ours();
  gmp();
  if (!agrees(state, s.r, gr)) return;
  for (auto _ : state) ours();
  report_interleaved(state, consttime ? "vs_gmp_portable_powm_sec" : "vs_gmp_portable_powm", ours, gmp, 5);
}

}  // namespace

BENCHMARK(BM_mul)->ArgsProduct({{2048, 4096}, {0, 1}})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_mont_mul)->ArgsProduct({{2048, 4096}, {0, 1}})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_mod_exp)->ArgsProduct({{2048, 4096}, {1, 0}})->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
