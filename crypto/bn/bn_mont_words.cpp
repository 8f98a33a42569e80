// Montgomery multiplication over word arrays: rp = ap * bp / 2^(32 num) mod
// np, with a final subtraction selected by mask.
#include "crypto/bn/bn_column.h"
#include "crypto/bn/bn_ct.h"
#include "crypto/bn/bn_local.h"

namespace {

constexpr const char* source_path = "crypto/bn/bn_mont_words";

// Room on the stack for the scratch words of moduli up to 4096 bits;
// longer ones take theirs from the heap.
constexpr int stack_words = 4 * 128 + 1;

// Scratch words of one product: t, num + 1 words for the result, m for the
// reduction multipliers, and the operands' words in reverse order, so that
// every column sum below is a dot product of two ascending runs.
struct scratch {
  BN_ULONG* t;
  BN_ULONG* m;
  BN_ULONG* b_reversed;
  BN_ULONG* n_reversed;
};

void reverse_words(BN_ULONG* r, const BN_ULONG* a, int num) {
  for (int i = 0; i < num; ++i) r[i] = a[num - 1 - i];
}

// The a a terms of column i of a square from j = first on, where
// a_of[j] = a[i - j]: each cross product a[j] a[i-j] (j < i-j) taken once
// and doubled, and the square of a[i/2] when i is even.
// Inlined: a call per column costs more than the column's short runs.
[[gnu::always_inline]] inline void square_terms(bn_column& acc, const BN_ULONG* a,
                                                const BN_ULONG* a_of, int i, int first) {
  bn_column cross;
  cross.add_dot(a + first, a_of + first, (i + 1) / 2 - first);
  acc.add_twice(cross);
  if (i % 2 == 0) acc.add(a[i / 2], a[i / 2]);
}

// The Montgomery product with the reduction fused in, by product scanning
// over a and b and over the multipliers m and n at once: column i sums
// a[j] b[i-j] and m[j] n[i-j], and while i < num, m[i] is chosen to clear
// the column's low word. s.t receives the num + 1 words of
// (a b + m n) / 2^(32 num), below 2 n. With square set, b is a. A product
// takes both sums of a column in one loop; a square's cross products run
// over half the column, apart from the reduction's.
void mont_columns(const scratch& s, const BN_ULONG* a, const BN_ULONG* n, BN_ULONG n0, int num,
                  bool square) {
  const BN_ULONG* br = s.b_reversed;
  const BN_ULONG* nr = s.n_reversed;
  bn_column acc;
  for (int i = 0; i < num; ++i) {
    // b_of[j] = b[i - j], n_of[j] = n[i - j].
    const BN_ULONG* b_of = br + num - 1 - i;
    const BN_ULONG* n_of = nr + num - 1 - i;
    if (square) {
      square_terms(acc, a, b_of, i, 0);
      acc.add_dot(s.m, n_of, i);
    } else {
      acc.add_dot2(a, b_of, s.m, n_of, i);
      acc.add(a[i], b_of[i]);
    }
    s.m[i] = acc.low() * n0;
    acc.add(s.m[i], n[0]);
    acc.next();
  }
  for (int i = num; i < 2 * num - 1; ++i) {
    // From j = first on, b[i - j] and n[i - j] are br[j - first] and
    // nr[j - first].
    int first = i - num + 1;
    if (square) {
      square_terms(acc, a, br + num - 1 - i, i, first);
      acc.add_dot(s.m + first, nr, num - first);
    } else {
      acc.add_dot2(a + first, br, s.m + first, nr, num - first);
    }
    s.t[i - num] = acc.next();
  }
  s.t[num - 1] = acc.next();
  s.t[num] = acc.low();
}

// rp = t - np when that does not borrow past t's top word, else t; chosen
// with a mask.
void final_subtraction(BN_ULONG* rp, const BN_ULONG* t, const BN_ULONG* np, int num) {
  BN_ULONG borrow = bn_sub_words(rp, t, np, num);
  BN_ULONG mask = t[num] - borrow;
  for (int j = 0; j < num; ++j) rp[j] = bn_ct_select(mask, t[j], rp[j]);
}

// The product into rp, which may be ap or bp: the columns go to scratch
// words first.
int mont_with_scratch(BN_ULONG* rp, const BN_ULONG* ap, const BN_ULONG* bp, const BN_ULONG* np,
                      const BN_ULONG* n0, int num) {
  BN_ULONG local[stack_words];
  BN_ULONG* words = local;
  size_t size = sizeof(BN_ULONG) * static_cast<size_t>(4 * num + 1);
  if (4 * num + 1 > stack_words) {
    words = static_cast<BN_ULONG*>(CRYPTO_malloc(size, source_path, __LINE__));
    // Declining sends the caller down the general path.
    if (words == nullptr) return 0;
  }
  scratch s{words, words + num + 1, words + 2 * num + 1, words + 3 * num + 1};
  reverse_words(s.b_reversed, bp, num);
  reverse_words(s.n_reversed, np, num);
  mont_columns(s, ap, np, n0[0], num, ap == bp);
  final_subtraction(rp, s.t, np, num);
  TOLVANE_cleanse(words, size);
  if (words != local) CRYPTO_free(words, source_path, __LINE__);
  return 1;
}

}  // namespace

int bn_mul_mont_int(BN_ULONG* rp, const BN_ULONG* ap, const BN_ULONG* bp, const BN_ULONG* np,
                    const BN_ULONG* n0, int num) {
  if (num >= 32) return 0;
  return bn_mul_mont_words(rp, ap, bp, np, n0, num);
}

int bn_mul_mont_words(BN_ULONG* rp, const BN_ULONG* ap, const BN_ULONG* bp, const BN_ULONG* np,
                      const BN_ULONG* n0, int num) {
  return mont_with_scratch(rp, ap, bp, np, n0, num);
}

int bn_mul4x_mont_int(BN_ULONG* rp, const BN_ULONG* ap, const BN_ULONG* bp, const BN_ULONG* np,
                      const BN_ULONG* n0, int num) {
  return bn_mul_mont_words(rp, ap, bp, np, n0, num);
}

int bn_sqr8x_mont(BN_ULONG* rp, const BN_ULONG* ap, const BN_ULONG* bp, const BN_ULONG* np,
                  const BN_ULONG* n0, int num) {
  return bn_mul_mont_words(rp, ap, bp, np, n0, num);
}
