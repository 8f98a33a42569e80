// Inversion modulo a built-in curve's order (the nonce's inverse of a
// signature, the inverse of s in a verification) on fixed-width
// Montgomery products. The order has no special form: the product takes
// its words and n0 at run time, at the field's word count.
#include "crypto/ec/ecp_fixed_field.h"
#include "tolvane/crypto.h"

namespace {

using ec_fixed_field::product_column;

template <int N>
struct order_field {
  const BN_ULONG* n;
  BN_ULONG n0;

  // r = a·b/R mod n for a, b below R; below n when a·b < R·n. r may be a
  // or b.
  void mul(BN_ULONG* r, const BN_ULONG* a, const BN_ULONG* b, BN_ULONG* t) const {
    BN_ULONG* m = t + N + 1;
    product_column col;
#pragma GCC unroll 32
    for (int k = 0; k < 2 * N; ++k) {
      const int first = k < N ? 0 : k - N + 1;
#pragma GCC unroll 16
      for (int i = first; i <= (k < N ? k : N - 1); ++i) col.add(a[i], b[k - i]);
#pragma GCC unroll 16
      for (int j = first; j <= (k < N ? k - 1 : N - 1); ++j) col.add(m[j], n[k - j]);
      if (k < N) {
        // m clears the column's low word.
        m[k] = col.word() * n0;
        col.add(m[k], n[0]);
        col.next();
      } else {
        t[k - N] = col.next();
      }
    }
    t[N] = col.word();
    BN_ULONG borrow = 0;
#pragma GCC unroll 16
    for (int j = 0; j < N; ++j) {
      const BN_ULLONG d = static_cast<BN_ULLONG>(t[j]) - n[j] - borrow;
      r[j] = static_cast<BN_ULONG>(d);
      borrow = static_cast<BN_ULONG>(d >> 32) & 1;
    }
    const BN_ULONG keep = t[N] - borrow;
#pragma GCC unroll 16
    for (int j = 0; j < N; ++j) r[j] = bn_ct_select(keep, t[j], r[j]);
  }
};

struct inverse_work {
  BN_ULONG x[EC_FIXED_MAX_WORDS];
  BN_ULONG rr[EC_FIXED_MAX_WORDS];
  BN_ULONG one[EC_FIXED_MAX_WORDS];
  BN_ULONG table[16][EC_FIXED_MAX_WORDS];
  BN_ULONG t[2 * EC_FIXED_MAX_WORDS + 1];
};

void widen(BN_ULONG* out, const BIGNUM* v, int n) {
  for (int i = 0; i < n; ++i) out[i] = i < v->top ? v->d[i] : 0;
}

template <int N>
void inverse(BN_ULONG* y, const BIGNUM* x, const BN_MONT_CTX* mont, inverse_work& w) {
  const order_field<N> f{mont->N.d, mont->n0[0]};
  BN_ULONG* t = w.t;
  widen(w.x, x, N);
  widen(w.rr, &mont->RR, N);
  for (int j = 0; j < N; ++j) w.one[j] = j == 0 ? 1 : 0;
  // The exponent n - 2 (public).
  BN_ULONG e[N];
  BN_ULONG borrow = 2;
  for (int j = 0; j < N; ++j) {
    const BN_ULLONG d = static_cast<BN_ULLONG>(mont->N.d[j]) - borrow;
    e[j] = static_cast<BN_ULONG>(d);
    borrow = static_cast<BN_ULONG>(d >> 32) & 1;
  }
  f.mul(w.x, w.x, w.rr, t);
  f.mul(y, w.one, w.rr, t);
  ec_fixed_field::window_power<N>(
      y, w.x, y, e, w.table,
      [&f, t](BN_ULONG* r, const BN_ULONG* u, const BN_ULONG* v) { f.mul(r, u, v, t); },
      [&f, t](BN_ULONG* r, const BN_ULONG* u) { f.mul(r, u, u, t); });
  f.mul(y, y, w.one, t);
}

}  // namespace

bool ec_fixed_order_takes(int prime, const BIGNUM* x, const BN_MONT_CTX* order_mont) {
  const int n = ec_fixed_words(prime);
  return n != 0 && order_mont != nullptr && order_mont->N.top == n && !x->neg && x->top <= n;
}

int ec_fixed_order_inv(int prime, BIGNUM* r, const BIGNUM* x, const BN_MONT_CTX* order_mont) {
  const int n = ec_fixed_words(prime);
  if (bn_wexpand(r, n) == nullptr) return 0;
  inverse_work w;
  if (prime == EC_FIXED_P256) inverse<8>(r->d, x, order_mont, w);
  if (prime == EC_FIXED_P384) inverse<12>(r->d, x, order_mont, w);
  TOLVANE_cleanse(&w, sizeof(w));
  r->top = n;
  r->neg = 0;
  bn_correct_top(r);
  return 1;
}
