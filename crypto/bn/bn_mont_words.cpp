// Montgomery multiplication over word arrays: rp = ap * bp / 2^(32 num) mod
// np, with a final subtraction selected by mask.
#include <cstring>

#include "crypto/bn/bn_ct.h"
#include "crypto/bn/bn_local.h"

namespace {

constexpr const char* source_path = "crypto/bn/bn_mont_words";

// Room on the stack for the scratch vector of the usual key sizes (16384-bit
// moduli); longer ones take it from the heap.
constexpr int stack_words = 512 + 2;

template <int Unroll>
void mont_product(BN_ULONG* rp, const BN_ULONG* ap, const BN_ULONG* bp, const BN_ULONG* np,
                  BN_ULONG n0, int num, BN_ULONG* t) {
  std::memset(t, 0, sizeof(BN_ULONG) * static_cast<size_t>(num + 2));
  for (int i = 0; i < num; ++i) {
    BN_ULONG bi = bp[i];
    BN_ULONG c = 0;
    int j = 0;
    for (; j + Unroll <= num; j += Unroll) {
      for (int u = 0; u < Unroll; ++u) {
        BN_ULLONG p = static_cast<BN_ULLONG>(ap[j + u]) * bi + t[j + u] + c;
        t[j + u] = static_cast<BN_ULONG>(p);
        c = static_cast<BN_ULONG>(p >> BN_BITS2);
      }
    }
    for (; j < num; ++j) {
      BN_ULLONG p = static_cast<BN_ULLONG>(ap[j]) * bi + t[j] + c;
      t[j] = static_cast<BN_ULONG>(p);
      c = static_cast<BN_ULONG>(p >> BN_BITS2);
    }
    BN_ULLONG top = static_cast<BN_ULLONG>(t[num]) + c;
    t[num] = static_cast<BN_ULONG>(top);
    t[num + 1] = static_cast<BN_ULONG>(top >> BN_BITS2);

    BN_ULONG m = t[0] * n0;
    BN_ULLONG p = static_cast<BN_ULLONG>(m) * np[0] + t[0];
    c = static_cast<BN_ULONG>(p >> BN_BITS2);
    for (j = 1; j < num; ++j) {
      p = static_cast<BN_ULLONG>(m) * np[j] + t[j] + c;
      t[j - 1] = static_cast<BN_ULONG>(p);
      c = static_cast<BN_ULONG>(p >> BN_BITS2);
    }
    top = static_cast<BN_ULLONG>(t[num]) + c;
    t[num - 1] = static_cast<BN_ULONG>(top);
    t[num] = t[num + 1] + static_cast<BN_ULONG>(top >> BN_BITS2);
  }
  // t < 2 np: subtract np always and keep t only when that borrowed past
  // t's top word.
  BN_ULONG borrow = bn_sub_words(rp, t, np, num);
  BN_ULONG mask = t[num] - borrow;
  for (int j = 0; j < num; ++j) rp[j] = bn_ct_select(mask, t[j], rp[j]);
  TOLVANE_cleanse(t, sizeof(BN_ULONG) * static_cast<size_t>(num + 2));
}

template <int Unroll>
int mont_with_scratch(BN_ULONG* rp, const BN_ULONG* ap, const BN_ULONG* bp, const BN_ULONG* np,
                      const BN_ULONG* n0, int num) {
  BN_ULONG local[stack_words];
  BN_ULONG* t = local;
  size_t size = sizeof(BN_ULONG) * static_cast<size_t>(num + 2);
  if (num + 2 > stack_words) {
    t = static_cast<BN_ULONG*>(CRYPTO_malloc(size, source_path, __LINE__));
    // Declining sends the caller down the general path.
    if (t == nullptr) return 0;
  }
  mont_product<Unroll>(rp, ap, bp, np, n0[0], num, t);
  if (t != local) CRYPTO_free(t, source_path, __LINE__);
  return 1;
}

}  // namespace

int bn_mul_mont_int(BN_ULONG* rp, const BN_ULONG* ap, const BN_ULONG* bp, const BN_ULONG* np,
                    const BN_ULONG* n0, int num) {
  if (num >= 32) return 0;
  return mont_with_scratch<1>(rp, ap, bp, np, n0, num);
}

int bn_mul_mont_words(BN_ULONG* rp, const BN_ULONG* ap, const BN_ULONG* bp, const BN_ULONG* np,
                      const BN_ULONG* n0, int num) {
  return mont_with_scratch<1>(rp, ap, bp, np, n0, num);
}

int bn_mul4x_mont_int(BN_ULONG* rp, const BN_ULONG* ap, const BN_ULONG* bp, const BN_ULONG* np,
                      const BN_ULONG* n0, int num) {
  return mont_with_scratch<4>(rp, ap, bp, np, n0, num);
}

int bn_sqr8x_mont(BN_ULONG* rp, const BN_ULONG* ap, const BN_ULONG* bp, const BN_ULONG* np,
                  const BN_ULONG* n0, int num) {
  return mont_with_scratch<8>(rp, ap, bp, np, n0, num);
}
