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

#include <string>

#include "bench/bn_operands.h"
#include "bench/interleaved.h"
#include "bench/opener.h"
#include "bench/ratio_legend.h"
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

// Times ours, then ours beside GMP, once GMP's value (left in gmp_value by
// a call of gmp) is the one ours gave, ours_value.
template <class Ours, class Gmp>
void time_beside_gmp(benchmark::State& state, const std::string& counter, const Ours& ours,
                     const BIGNUM* ours_value, const Gmp& gmp, const mpz_value& gmp_value,
                     int repeats = 11) {
  gmp();
  mpz_value converted(operands::hex(ours_value));
  if (mpz_cmp(converted.v, gmp_value.v) != 0) {
    state.SkipWithError("ours and GMP differ");
    return;
  }
  for (auto _ : state) ours();
  report_interleaved(state, counter, ours, gmp, repeats);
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
  ours();
  time_beside_gmp(state, "vs_gmp_portable", ours, s.r, [&] { mpz_mul(gr.v, ga.v, second.v); }, gr);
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
  mpz_value gm(x.m_hex), ga(x.a_hex), gb(x.b_hex), gr;
  const mpz_value& second = square ? ga : gb;
  ours();
  BIGNUM* plain = BN_new();
  BN_from_montgomery(plain, s.r, mont, s.ctx);
  time_beside_gmp(state, "vs_gmp_portable_mulmod", ours, plain, [&] {
    mpz_mul(gr.v, ga.v, second.v);
    mpz_tdiv_r(gr.v, gr.v, gm.v);
  }, gr);
  BN_free(plain);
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
  time_beside_gmp(state, consttime ? "vs_gmp_portable_powm_sec" : "vs_gmp_portable_powm", ours, s.r,
                  gmp, gr, 5);
}

}  // namespace

BENCHMARK(BM_mul)->ArgsProduct({{2048, 4096}, {0, 1}})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_mont_mul)->ArgsProduct({{2048, 4096}, {0, 1}})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_mod_exp)->ArgsProduct({{2048, 4096}, {1, 0}})->Unit(benchmark::kMillisecond);
QZ_BENCHMARK_MAIN()
