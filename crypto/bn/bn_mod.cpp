// Modular addition, subtraction, products and shifts; the fixed-width forms
// select by masks and read every word of the modulus width.
#include "crypto/bn/bn_ct.h"
#include "crypto/bn/bn_local.h"

namespace {

// Computes sums, differences, products, squares and left shifts of bignums modulo m. The fixed-top
// pair works at m's word count, turns carries and borrows into select masks, and leaves leading
// zero words in r. The quick forms correct the result by one addition or subtraction per step, so
// their operands must already lie in [0, m); the general forms reduce by division.
// with_modulus_apart covers r being m's record, and calls nested inside it get the copy as
// modulus, so they do not copy again.
constexpr const char* source_path = "crypto/bn/bn_mod";

// Word i of a, or 0 beyond its top; the read index stops at the last
// allocated word so the access pattern is the same for every value.
struct masked_reader {
  const BN_ULONG* d;
  int top;
  int dmax;
  int index = 0;

  // Calls must pass i = 0, 1, 2 and so on, since index advances once per call and does not follow
  // i. With top 1 and dmax 2, the first three calls load d[0], d[1], d[1] and return d[0], 0, 0.
  BN_ULONG next(int i) {
    BN_ULONG w = d[index] & bn_ct_lt_int(i, top);
    index += static_cast<int>(1 & bn_ct_lt_int(index + 1, dmax));
    return w;
  }
};

// Runs compute(modulus) with m itself, or with a copy of it when r is m's
// record, since the result is written while the modulus is still read. The
// copy keeps the constant-time flag, which chooses the paths below.
template <class Compute>
int with_modulus_apart(BIGNUM* r, const BIGNUM* m, Compute compute) {
  if (r != m) return compute(m);
  BIGNUM* copy = BN_dup(m);
  if (copy != nullptr) BN_set_flags(copy, BN_get_flags(m, BN_FLG_CONSTTIME));
  int ret = copy != nullptr && compute(copy);
  BN_clear_free(copy);
  return ret;
}

}  // namespace

// Needs a and b in [0, m): the sum is then below 2m and one subtraction of m reduces it.
int bn_mod_add_fixed_top(BIGNUM* r, const BIGNUM* a, const BIGNUM* b, const BIGNUM* m) {
  int mtop = m->top;
  // Growing r can move its words, so this comes before the readers take a's and b's pointers:
  // either may be r.
  if (bn_wexpand(r, mtop) == nullptr) return 0;
  BN_ULONG storage[32];
  BN_ULONG* tp = storage;
  if (mtop > 32) {
    tp = static_cast<BN_ULONG*>(CRYPTO_malloc(sizeof(BN_ULONG) * static_cast<size_t>(mtop), source_path, __LINE__));
    if (tp == nullptr) return 0;
  }
  masked_reader ra{a->dmax != 0 ? a->d : tp, a->top, a->dmax != 0 ? a->dmax : 1};
  masked_reader rb{b->dmax != 0 ? b->d : tp, b->top, b->dmax != 0 ? b->dmax : 1};
  BN_ULONG carry = 0;
  for (int i = 0; i < mtop; ++i) {
    BN_ULONG ta = ra.next(i);
    BN_ULONG tb = rb.next(i);
    BN_ULLONG s = static_cast<BN_ULLONG>(ta) + tb + carry;
    tp[i] = static_cast<BN_ULONG>(s);
    carry = static_cast<BN_ULONG>(s >> BN_BITS2);
  }
  BN_ULONG* rp = r->d;
  // carry turns into the select mask. A sum below m gives 0 - 1, all ones, and keeps tp; 0 - 0 and
  // 1 - 1 give 0 and keep the difference.
  carry -= bn_sub_words(rp, tp, m->d, mtop);
  for (int i = 0; i < mtop; ++i) {
    rp[i] = bn_ct_select(carry, tp[i], rp[i]);
    static_cast<volatile BN_ULONG*>(tp)[i] = 0;
  }
  r->top = mtop;
  r->neg = 0;
  if (tp != storage) CRYPTO_free(tp, source_path, __LINE__);
  return 1;
}

int bn_mod_sub_fixed_top(BIGNUM* r, const BIGNUM* a, const BIGNUM* b, const BIGNUM* m) {
  // The first loop fills r before the passes read m's words, so a shared record would lose the
  // modulus.
  if (r == m) {
    return with_modulus_apart(
        r, m, [&](const BIGNUM* mod) -> int { return bn_mod_sub_fixed_top(r, a, b, mod); });
  }
  int mtop = m->top;
  if (bn_wexpand(r, mtop) == nullptr) return 0;
  BN_ULONG* rp = r->d;
  masked_reader ra{a->dmax != 0 ? a->d : rp, a->top, a->dmax != 0 ? a->dmax : 1};
  masked_reader rb{b->dmax != 0 ? b->d : rp, b->top, b->dmax != 0 ? b->dmax : 1};
  BN_ULONG borrow = 0;
  for (int i = 0; i < mtop; ++i) {
    BN_ULONG ta = ra.next(i);
    BN_ULONG tb = rb.next(i);
    rp[i] = ta - tb - borrow;
    // Where the words differ, ta < tb alone decides the new borrow; where they are equal, the
    // incoming borrow passes through.
    BN_ULONG differ = ~bn_ct_eq(ta, tb);
    borrow = bn_ct_select(differ, bn_ct_lt(ta, tb) & 1, borrow);
  }
  // The difference lies in (-2m, m): add m back under the borrow, twice.
  for (int pass = 0; pass < 2; ++pass) {
    BN_ULONG mask = 0 - borrow;
    BN_ULONG carry = 0;
    for (int i = 0; i < mtop; ++i) {
      BN_ULLONG s = static_cast<BN_ULLONG>(rp[i]) + (m->d[i] & mask) + carry;
      rp[i] = static_cast<BN_ULONG>(s);
      carry = static_cast<BN_ULONG>(s >> BN_BITS2);
    }
    // A carry out of the top word means the value is no longer negative, so the next pass adds 0.
    // With one word, a = 3, b = 5, m = 7: r goes from 2^32 - 2 to 5 with a carry, and borrow drops
    // to 0.
    borrow -= carry;
  }
  r->top = mtop;
  r->neg = 0;
  return 1;
}

extern "C" {

int BN_nnmod(BIGNUM* r, const BIGNUM* a, const BIGNUM* m, BN_CTX* ctx) {
  return with_modulus_apart(r, m, [&](const BIGNUM* mod) -> int {
    if (!BN_div(nullptr, r, a, mod, ctx)) return 0;
    // The remainder takes a's sign. For a = -7 it is -2, which becomes 3 by adding m = 5 or by
    // subtracting m = -5.
    if (!r->neg) return 1;
    return (mod->neg ? BN_sub : BN_add)(r, r, mod);
  });
}

int BN_mod_add(BIGNUM* r, const BIGNUM* a, const BIGNUM* b, const BIGNUM* m, BN_CTX* ctx) {
  return with_modulus_apart(r, m, [&](const BIGNUM* mod) -> int {
    return BN_add(r, a, b) && BN_nnmod(r, r, mod, ctx);
  });
}

int BN_mod_add_quick(BIGNUM* r, const BIGNUM* a, const BIGNUM* b, const BIGNUM* m) {
  int ret = bn_mod_add_fixed_top(r, a, b, m);
  if (ret) bn_correct_top(r);
  return ret;
}

int BN_mod_sub(BIGNUM* r, const BIGNUM* a, const BIGNUM* b, const BIGNUM* m, BN_CTX* ctx) {
  return with_modulus_apart(r, m, [&](const BIGNUM* mod) -> int {
    return BN_sub(r, a, b) && BN_nnmod(r, r, mod, ctx);
  });
}

int BN_mod_sub_quick(BIGNUM* r, const BIGNUM* a, const BIGNUM* b, const BIGNUM* m) {
  return with_modulus_apart(r, m, [&](const BIGNUM* mod) -> int {
    if (!BN_sub(r, a, b)) return 0;
    return !r->neg || BN_add(r, r, mod);
  });
}

int BN_mod_mul(BIGNUM* r, const BIGNUM* a, const BIGNUM* b, const BIGNUM* m, BN_CTX* ctx) {
  int ret = 0;
  BN_CTX_start(ctx);
  BIGNUM* t = BN_CTX_get(ctx);
  // The product is built in t, so r may be a or b; BN_nnmod itself handles r being m.
  if (t != nullptr && (a == b ? BN_sqr(t, a, ctx) : BN_mul(t, a, b, ctx)) &&
      BN_nnmod(r, t, m, ctx))
    ret = 1;
  BN_CTX_end(ctx);
  return ret;
}

int BN_mod_sqr(BIGNUM* r, const BIGNUM* a, const BIGNUM* m, BN_CTX* ctx) {
  return with_modulus_apart(r, m, [&](const BIGNUM* mod) -> int {
    // A square is never negative, so the remainder needs no sign correction.
    return BN_sqr(r, a, ctx) && BN_div(nullptr, r, r, mod, ctx);
  });
}

int BN_mod_lshift1(BIGNUM* r, const BIGNUM* a, const BIGNUM* m, BN_CTX* ctx) {
  return with_modulus_apart(r, m, [&](const BIGNUM* mod) -> int {
    return BN_lshift1(r, a) && BN_nnmod(r, r, mod, ctx);
  });
}

int BN_mod_lshift1_quick(BIGNUM* r, const BIGNUM* a, const BIGNUM* m) {
  return with_modulus_apart(r, m, [&](const BIGNUM* mod) -> int {
    if (!BN_lshift1(r, a)) return 0;
    return BN_cmp(r, mod) < 0 || BN_sub(r, r, mod);
  });
}

int BN_mod_lshift(BIGNUM* r, const BIGNUM* a, int n, const BIGNUM* m, BN_CTX* ctx) {
  return with_modulus_apart(r, m, [&](const BIGNUM* mod) -> int {
    if (!BN_nnmod(r, a, mod, ctx)) return 0;
    BIGNUM* abs_m = nullptr;
    // The quick shift compares with m and subtracts it as a signed number, so it needs |m|; the
    // residue is the same.
    if (mod->neg) {
      abs_m = BN_dup(mod);
      if (abs_m == nullptr) return 0;
      abs_m->neg = 0;
    }
    int ret = BN_mod_lshift_quick(r, r, n, abs_m != nullptr ? abs_m : mod);
    BN_free(abs_m);
    return ret;
  });
}

int BN_mod_lshift_quick(BIGNUM* r, const BIGNUM* a, int n, const BIGNUM* m) {
  if (r == m) {
    return with_modulus_apart(
        r, m, [&](const BIGNUM* mod) -> int { return BN_mod_lshift_quick(r, a, n, mod); });
  }
  if (r != a && BN_copy(r, a) == nullptr) return 0;
  while (n > 0) {
    // Shifting by the gap in bit length, or by one when there is none, keeps r below 2m, so one
    // subtraction per round is enough. For m = 13, r = 3, n = 3: shift by 2 to 12, then by 1 to
    // 24, and subtract to get 11.
    int max_shift = BN_num_bits(m) - BN_num_bits(r);
    if (max_shift < 0) {
      bn_raise(BN_F_BN_MOD_LSHIFT_QUICK, BN_R_INPUT_NOT_REDUCED, source_path);
      return 0;
    }
    if (max_shift > n) max_shift = n;
    if (max_shift > 0) {
      if (!BN_lshift(r, r, max_shift)) return 0;
      n -= max_shift;
    } else {
      if (!BN_lshift1(r, r)) return 0;
      --n;
    }
    if (BN_cmp(r, m) >= 0 && !BN_sub(r, r, m)) return 0;
  }
  return 1;
}

}  // extern "C"
