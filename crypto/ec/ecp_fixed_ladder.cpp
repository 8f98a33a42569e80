// The ladder step on the fixed-width kernels: the working values are word
// arrays of the step's own, wiped once when the step is done, the sums and
// differences are inlined beside the products, and the products by the
// coefficient a are sums when a is -3 (both curves' a; a public choice).
#include <algorithm>

#include "crypto/ec/ecp_fixed_field.h"
#include "tolvane/crypto.h"

namespace {

template <int N>
struct step_work {
  BN_ULONG a[N];
  BN_ULONG b4[N];
  BN_ULONG x[N];
  BN_ULONG t0[N], t1[N], t3[N], t4[N], t5[N], t6[N];
  BN_ULONG scratch[2 * N + 1];
};

template <int N>
void widen(BN_ULONG* out, const BIGNUM* v) {
  for (int i = 0; i < N; ++i) out[i] = i < v->top ? v->d[i] : 0;
}

template <class F, int N>
void step(BN_ULONG* rx, BN_ULONG* rz, BN_ULONG* sx, BN_ULONG* sz, const BIGNUM* a, const BIGNUM* b,
          const BIGNUM* x) {
  step_work<N> w;
  BN_ULONG* t = w.scratch;
  widen<N>(w.a, a);
  widen<N>(w.b4, b);
  widen<N>(w.x, x);
  F::add(w.b4, w.b4, w.b4, t);
  F::add(w.b4, w.b4, w.b4, t);
  const bool a_is_minus_three = std::equal(w.a, w.a + N, F::minus_three.begin());
  const auto times_a = [&](BN_ULONG* r, const BN_ULONG* v) {
    if (a_is_minus_three) {
      F::times_minus_three(r, v, t);
    } else {
      F::mul(r, w.a, v, t);
    }
  };
  // s' from r and s, r' from r alone (differential addition and doubling).
  F::mul(w.t6, rx, sx, t);
  F::mul(w.t0, rz, sz, t);
  F::mul(w.t4, rx, sz, t);
  F::mul(w.t3, rz, sx, t);
  times_a(w.t5, w.t0);
  F::add(w.t5, w.t6, w.t5, t);
  F::add(w.t6, w.t3, w.t4, t);
  F::mul(w.t5, w.t6, w.t5, t);
  F::sqr(w.t0, w.t0, t);
  F::mul(w.t0, w.b4, w.t0, t);
  F::add(w.t5, w.t5, w.t5, t);
  F::sub(w.t3, w.t4, w.t3);
  F::sqr(sz, w.t3, t);
  F::mul(w.t4, sz, w.x, t);
  F::add(w.t0, w.t0, w.t5, t);
  F::sub(sx, w.t0, w.t4);
  F::sqr(w.t4, rx, t);
  F::sqr(w.t5, rz, t);
  times_a(w.t6, w.t5);
  F::add(w.t1, rx, rz, t);
  F::sqr(w.t1, w.t1, t);
  F::sub(w.t1, w.t1, w.t4);
  F::sub(w.t1, w.t1, w.t5);
  F::sub(w.t3, w.t4, w.t6);
  F::sqr(w.t3, w.t3, t);
  F::mul(w.t0, w.t5, w.t1, t);
  F::mul(w.t0, w.b4, w.t0, t);
  F::sub(rx, w.t3, w.t0);
  F::add(w.t3, w.t4, w.t6, t);
  F::sqr(w.t4, w.t5, t);
  F::mul(w.t4, w.t4, w.b4, t);
  F::mul(w.t1, w.t1, w.t3, t);
  F::add(w.t1, w.t1, w.t1, t);
  F::add(rz, w.t4, w.t1, t);
  TOLVANE_cleanse(&w, sizeof(w));
}

}  // namespace

void ec_fixed_ladder_step(int prime, BN_ULONG* rx, BN_ULONG* rz, BN_ULONG* sx, BN_ULONG* sz,
                          const BIGNUM* a, const BIGNUM* b, const BIGNUM* x) {
  if (prime == EC_FIXED_P256) step<ec_fixed_field::p256, 8>(rx, rz, sx, sz, a, b, x);
  if (prime == EC_FIXED_P384) step<ec_fixed_field::p384, 12>(rx, rz, sx, sz, a, b, x);
}
