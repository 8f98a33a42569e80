// Products: column routines for 8 by 8 words, Karatsuba recursion for long
// operands of nearly equal length, schoolbook otherwise.
#include <cstdint>
#include <cstring>

#include "crypto/bn/bn_local.h"

namespace {

void zero_words(BN_ULONG* r, int n) {
  // The guard also covers negative counts: cast to size_t, a count of -1 would become a huge
  // length.
  if (n > 0) std::memset(r, 0, sizeof(BN_ULONG) * static_cast<size_t>(n));
}

// Adds the carry c at *p and upwards while words wrap to 0.
void propagate(BN_ULONG* p, BN_ULONG c) {
  if (c == 0) return;
  BN_ULONG lo = *p;
  BN_ULONG ln = lo + c;
  *p = ln;
  if (ln < lo) {
    do {
      ++p;
      lo = *p;
      ln = lo + 1;
      *p = ln;
    } while (ln == 0);
  }
}

// mid = low + high - mid (Neg) or low + high + mid over n2 words, with a
// signed running carry; returns the final carry.
template <bool Neg>
std::int64_t middle_term(const BN_ULONG* low, const BN_ULONG* high, BN_ULONG* mid, int n2) {
  std::int64_t c = 0;
  for (int j = 0; j < n2; ++j) {
    // A 64-bit signed sum holds three 32-bit words and the carry. With Neg the carry stays in -1
    // .. 1, otherwise in 0 .. 2, and the arithmetic shift below keeps its sign.
    std::int64_t s = c + static_cast<std::int64_t>(low[j]) + high[j];
    if constexpr (Neg)
      s -= mid[j];
    else
      s += mid[j];
    mid[j] = static_cast<BN_ULONG>(s);
    c = s >> BN_BITS2;
  }
  return c;
}

}  // namespace

// The middle term goes to t + n2 in one pass, then into r + n in a second.
void bn_karatsuba_combine(BN_ULONG* r, BN_ULONG* t, int n, int n2, bool neg) {
  // On entry r holds the low product in its first n2 words and the high product in the next n2,
  // while t + n2 holds the product of the half differences. The sum is built apart from r because
  // r + n overlaps both products, which must still be read unchanged. With decimal digits, 12 * 34
  // has low 8, high 3 and difference product 1 with neg set: the middle is 8 + 3 - 1 = 10, and 8 +
  // 10 * 10 + 3 * 100 = 408.
  BN_ULONG* mid = &t[n2];
  std::int64_t c =
      neg ? middle_term<true>(r, &r[n2], mid, n2) : middle_term<false>(r, &r[n2], mid, n2);
  // low + high - middle is the sum of the two cross products of the
  // halves, never negative, so the final carry is not either.
  c += bn_add_words(&r[n], &r[n], mid, n2);
  propagate(&r[n + n2], static_cast<BN_ULONG>(c));
}

// Subtracts numbers of unequal length: both have cl words, then a has dl more if dl is positive,
// or b has -dl more if it is negative. The missing words count as 0, r receives cl + |dl| words,
// and the final borrow is returned.
BN_ULONG bn_sub_part_words(BN_ULONG* r, const BN_ULONG* a, const BN_ULONG* b, int cl, int dl) {
  BN_ULONG c = bn_sub_words(r, a, b, cl);
  if (dl == 0) return c;
  r += cl;
  a += cl;
  b += cl;
  if (dl < 0) {
    for (int i = 0; i < -dl; ++i) {
      BN_ULONG t = b[i];
      r[i] = 0 - t - c;
      // Taking anything from a missing word of a borrows, and once a borrow exists it lasts to the
      // end.
      c = (t != 0 || c != 0) ? 1 : 0;
    }
  } else {
    for (int i = 0; i < dl; ++i) {
      BN_ULONG t = a[i];
      r[i] = t - c;
      c = (t == 0 && c != 0) ? 1 : 0;
    }
  }
  return c;
}

// Writes na + nb words to r, which must not overlap a or b, as they are read again for each row.
void bn_mul_normal(BN_ULONG* r, const BN_ULONG* a, int na, const BN_ULONG* b, int nb) {
  if (na < nb) {
    int itmp = na;
    na = nb;
    nb = itmp;
    const BN_ULONG* ltmp = a;
    a = b;
    b = ltmp;
  }
  if (nb <= 0) {
    zero_words(r, na);
    return;
  }
  // The first row stores rather than adds, so r needs no clearing; each later row puts its carry
  // in r[na + i], a word no earlier row has written.
  r[na] = bn_mul_words(r, a, na, b[0]);
  for (int i = 1; i < nb; ++i) r[na + i] = bn_mul_add_words(&r[i], a, na, b[i]);
}

// n2 is a power of two, and dna and dnb are zero or negative: a has n2 + dna words and b has n2 +
// dnb. All 2 * n2 words of r get written. t needs 4 * n2 words: n2 for the differences, n2 for
// their product and the rest for the recursion.
void bn_mul_recursive(BN_ULONG* r, const BN_ULONG* a, const BN_ULONG* b, int n2, int dna,
                      int dnb, BN_ULONG* t) {
  int n = n2 / 2;
  int tna = n + dna;
  int tnb = n + dnb;
  if (n2 == 8 && dna == 0 && dnb == 0) {
    bn_mul_comba8(r, a, b);
    return;
  }
  if (n2 < 16) {
    bn_mul_normal(r, a, n2 + dna, b, n2 + dnb);
    // The combine step of the caller reads full-length products, so the words above a short one
    // must be 0.
    if (dna + dnb < 0) zero_words(&r[2 * n2 + dna + dnb], -(dna + dnb));
    return;
  }
  int c1 = bn_cmp_part_words(a, &a[n], tna, n - tna);
  int c2 = bn_cmp_part_words(&b[n], b, tnb, tnb - n);
  bool zero = false;
  bool neg = false;
  // c1 is the sign of low a minus high a, c2 that of high b minus low b, and each pair gives its
  // own value. Unlike signs (-2 and 2) make the product negative, hence neg; a zero sign makes it
  // vanish.
  switch (c1 * 3 + c2) {
    case -4:
      bn_sub_part_words(t, &a[n], a, tna, tna - n);
      bn_sub_part_words(&t[n], b, &b[n], tnb, n - tnb);
      break;
    case -2:
      bn_sub_part_words(t, &a[n], a, tna, tna - n);
      bn_sub_part_words(&t[n], &b[n], b, tnb, tnb - n);
      neg = true;
      break;
    case 2:
      bn_sub_part_words(t, a, &a[n], tna, n - tna);
      bn_sub_part_words(&t[n], b, &b[n], tnb, n - tnb);
      neg = true;
      break;
    case 4:
      bn_sub_part_words(t, a, &a[n], tna, n - tna);
      bn_sub_part_words(&t[n], &b[n], b, tnb, tnb - n);
      break;
    default:
      zero = true;
      break;
  }
  if (n == 4 && dna == 0 && dnb == 0) {
    if (!zero)
      bn_mul_comba4(&t[n2], t, &t[n]);
    else
      zero_words(&t[n2], 8);
    bn_mul_comba4(r, a, b);
    bn_mul_comba4(&r[n2], &a[n], &b[n]);
  } else if (n == 8 && dna == 0 && dnb == 0) {
    if (!zero)
      bn_mul_comba8(&t[n2], t, &t[n]);
    else
      zero_words(&t[n2], 16);
    bn_mul_comba8(r, a, b);
    bn_mul_comba8(&r[n2], &a[n], &b[n]);
  } else {
    BN_ULONG* p = &t[n2 * 2];
    if (!zero)
      bn_mul_recursive(&t[n2], t, &t[n], n, 0, 0, p);
    else
      zero_words(&t[n2], n2);
    bn_mul_recursive(r, a, b, n, 0, 0, p);
    bn_mul_recursive(&r[n2], &a[n], &b[n], n, dna, dnb, p);
  }
  bn_karatsuba_combine(r, t, n, n2, neg);
}

// Here a has n + tna words and b has n + tnb, with both tails shorter than n. The low halves are
// full, so only the high product needs splitting by tail length.
void bn_mul_part_recursive(BN_ULONG* r, const BN_ULONG* a, const BN_ULONG* b, int n, int tna,
                           int tnb, BN_ULONG* t) {
  int n2 = n * 2;
  if (n < 8) {
    bn_mul_normal(r, a, n + tna, b, n + tnb);
    return;
  }
  int c1 = bn_cmp_part_words(a, &a[n], tna, n - tna);
  int c2 = bn_cmp_part_words(&b[n], b, tnb, tnb - n);
  bool neg = false;
  switch (c1 * 3 + c2) {
    case -4:
      bn_sub_part_words(t, &a[n], a, tna, tna - n);
      bn_sub_part_words(&t[n], b, &b[n], tnb, n - tnb);
      break;
    // When either pair of halves is equal, one difference is 0 and so is the product, whatever the
    // other difference or neg holds.
    case -3:
    case -2:
      bn_sub_part_words(t, &a[n], a, tna, tna - n);
      bn_sub_part_words(&t[n], &b[n], b, tnb, tnb - n);
      neg = true;
      break;
    case -1:
    case 0:
    case 1:
    case 2:
      bn_sub_part_words(t, a, &a[n], tna, n - tna);
      bn_sub_part_words(&t[n], b, &b[n], tnb, n - tnb);
      neg = true;
      break;
    default:
      bn_sub_part_words(t, a, &a[n], tna, n - tna);
      bn_sub_part_words(&t[n], &b[n], b, tnb, tnb - n);
      break;
  }
  if (n == 8) {
    bn_mul_comba8(&t[n2], t, &t[n]);
    bn_mul_comba8(r, a, b);
    bn_mul_normal(&r[n2], &a[n], tna, &b[n], tnb);
    zero_words(&r[n2 + tna + tnb], n2 - tna - tnb);
  } else {
    BN_ULONG* p = &t[n2 * 2];
    bn_mul_recursive(&t[n2], t, &t[n], n, 0, 0, p);
    bn_mul_recursive(r, a, b, n, 0, 0, p);
    int i = n / 2;
    // j compares the longer tail with half of n: equal fits the plain recursion, longer needs
    // another partial split, shorter needs a smaller i.
    int j = (tna > tnb ? tna : tnb) - i;
    if (j == 0) {
      bn_mul_recursive(&r[n2], &a[n], &b[n], i, tna - i, tnb - i, p);
      zero_words(&r[n2 + i * 2], n2 - i * 2);
    } else if (j > 0) {
      bn_mul_part_recursive(&r[n2], &a[n], &b[n], i, tna - i, tnb - i, p);
      zero_words(&r[n2 + tna + tnb], n2 - tna - tnb);
    } else {
      zero_words(&r[n2], n2);
      if (tna < 16 && tnb < 16) {
        bn_mul_normal(&r[n2], &a[n], tna, &b[n], tnb);
      } else {
        // Halves i until it is no longer than the longer tail. With n = 64 and tails of 20, i goes
        // from 32 to 16 and the tails split as 16 + 4.
        for (;;) {
          i /= 2;
          if (i < tna || i < tnb) {
            bn_mul_part_recursive(&r[n2], &a[n], &b[n], i, tna - i, tnb - i, p);
            break;
          }
          if (i == tna || i == tnb) {
            bn_mul_recursive(&r[n2], &a[n], &b[n], i, tna - i, tnb - i, p);
            break;
          }
        }
      }
    }
  }
  bn_karatsuba_combine(r, t, n, n2, neg);
}

// Leaves top at al + bl even if the highest word is 0; BN_mul trims it.
int bn_mul_fixed_top(BIGNUM* r, const BIGNUM* a, const BIGNUM* b, BN_CTX* ctx) {
  int al = a->top;
  int bl = b->top;
  if (al == 0 || bl == 0) return BN_set_word(r, 0);
  int top = al + bl;
  int ret = 0;
  BN_CTX_start(ctx);
  // The product is written while the operands are still being read, so an aliased r gets a
  // temporary and is filled by the copy at the end, before BN_CTX_end releases it.
  BIGNUM* rr = (a == r || b == r) ? BN_CTX_get(ctx) : r;
  if (rr == nullptr) goto end;
  if (al == 8 && bl == 8) {
    if (bn_wexpand(rr, 16) == nullptr) goto end;
    rr->top = 16;
    bn_mul_comba8(rr->d, a->d, b->d);
  } else if (al >= 16 && bl >= 16 && al - bl >= -1 && al - bl <= 1) {
    // j is the largest power of two not above the longer length: 17 has 5 bits, so j = 16 and the
    // tail is 1; lengths 32 and 31 give j = 32 with differences 0 and -1.
    int j = 1 << (BN_num_bits_word(static_cast<BN_ULONG>(bl == al + 1 ? bl : al)) - 1);
    BIGNUM* t = BN_CTX_get(ctx);
    if (t == nullptr) goto end;
    if (al > j || bl > j) {
      if (bn_wexpand(t, j * 8) == nullptr || bn_wexpand(rr, j * 8) == nullptr) goto end;
      bn_mul_part_recursive(rr->d, a->d, b->d, j, al - j, bl - j, t->d);
    } else {
      if (bn_wexpand(t, j * 4) == nullptr || bn_wexpand(rr, j * 4) == nullptr) goto end;
      bn_mul_recursive(rr->d, a->d, b->d, j, al - j, bl - j, t->d);
    }
    rr->top = top;
  } else {
    if (bn_wexpand(rr, top) == nullptr) goto end;
    rr->top = top;
    bn_mul_normal(rr->d, a->d, al, b->d, bl);
  }
  rr->neg = a->neg ^ b->neg;
  if (r != rr && BN_copy(r, rr) == nullptr) goto end;
  ret = 1;
end:
  BN_CTX_end(ctx);
  return ret;
}

extern "C" int BN_mul(BIGNUM* r, const BIGNUM* a, const BIGNUM* b, BN_CTX* ctx) {
  int ret = bn_mul_fixed_top(r, a, b, ctx);
  bn_correct_top(r);
  return ret;
}
