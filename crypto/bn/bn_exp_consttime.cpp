// Constant-time Montgomery exponentiation: a fixed window over every word
// of the exponent, and a table of powers interleaved word by word so that
// each gather reads all of it, through the same cache lines.
#include <cstring>

#include "crypto/bn/bn_ct.h"
#include "crypto/bn/bn_local.h"

namespace {

constexpr const char* source_path = "crypto/bn/bn_exp";
constexpr size_t cache_line = 64;
constexpr size_t stack_buffer = 3072;

int fixed_window_bits(int bits) {
  if (bits > 937) return 6;
  if (bits > 306) return 5;
  if (bits > 89) return 4;
  if (bits > 22) return 3;
  return 1;
}

void scatter(const BIGNUM* b, BN_ULONG* table, int top, int idx, int window) {
  int width = 1 << window;
  int words = b->top < top ? b->top : top;
  for (int i = 0; i < words; ++i) table[i * width + idx] = b->d[i];
}

void gather(BIGNUM* b, int top, const BN_ULONG* table, int idx, int window) {
  int width = 1 << window;
  if (window <= 3) {
    for (int i = 0; i < top; ++i, table += width) {
      BN_ULONG acc = 0;
      for (int j = 0; j < width; ++j)
        acc |= table[j] & bn_ct_eq(static_cast<BN_ULONG>(j), static_cast<BN_ULONG>(idx));
      b->d[i] = acc;
    }
  } else {
    int xstride = 1 << (window - 2);
    BN_ULONG hi = static_cast<BN_ULONG>(idx >> (window - 2));
    BN_ULONG lo = static_cast<BN_ULONG>(idx & (xstride - 1));
    BN_ULONG y0 = bn_ct_eq(hi, 0);
    BN_ULONG y1 = bn_ct_eq(hi, 1);
    BN_ULONG y2 = bn_ct_eq(hi, 2);
    BN_ULONG y3 = bn_ct_eq(hi, 3);
    for (int i = 0; i < top; ++i, table += width) {
      BN_ULONG acc = 0;
      for (int j = 0; j < xstride; ++j) {
        acc |= ((table[j] & y0) | (table[j + xstride] & y1) | (table[j + 2 * xstride] & y2) |
                (table[j + 3 * xstride] & y3)) &
               bn_ct_eq(static_cast<BN_ULONG>(j), lo);
      }
      b->d[i] = acc;
    }
  }
  b->top = top;
}

// A working bignum whose words live in the power buffer.
void buffer_bignum(BIGNUM* b, BN_ULONG* words, int top) {
  b->d = words;
  b->top = 0;
  b->dmax = top;
  b->neg = 0;
  b->flags = BN_FLG_STATIC_DATA;
}

// a R mod m at m's width, without a branch on a or m: a, below R, is
// widened to m's words and multiplied by R^2 mod m with the constant-time
// Montgomery product, whose one conditional subtraction reduces it fully,
// as (a (R^2 mod m) + k m) / R < (R m + R m) / R = 2 m. r has room for top
// words.
bool to_mont_consttime(BIGNUM* r, const BIGNUM* a, int top, BN_MONT_CTX* mont, BN_CTX* ctx) {
  if (!bn_copy_words(r->d, a, top)) return false;
  r->top = top;
  return bn_mul_mont_consttime_fixed_top(r, r, &mont->RR, mont, ctx) != 0;
}

}  // namespace

int bn_mod_exp_mont_fixed_top(BIGNUM* rr, const BIGNUM* a, const BIGNUM* p, const BIGNUM* m,
                              BN_CTX* ctx, BN_MONT_CTX* in_mont) {
  if (!BN_is_odd(m)) {
    bn_raise(BN_F_BN_MOD_EXP_MONT_CONSTTIME, BN_R_CALLED_WITH_EVEN_MODULUS, source_path);
    return 0;
  }
  int top = m->top;
  // Every stored word of the exponent counts, leading zero bits too.
  int bits = p->top * BN_BITS2;
  if (bits == 0) return BN_abs_is_word(m, 1) ? BN_set_word(rr, 0) : BN_set_word(rr, 1);

  int ret = 0;
  BN_MONT_CTX* made = nullptr;
  BN_MONT_CTX* mont = in_mont;
  alignas(cache_line) unsigned char local[stack_buffer + cache_line];
  unsigned char* heap = nullptr;
  unsigned char* powerbuf = nullptr;
  size_t powerbuf_len = 0;
  BIGNUM tmp, am;
  BN_CTX_start(ctx);
  if (mont == nullptr) {
    mont = made = BN_MONT_CTX_new();
    if (mont == nullptr || !BN_MONT_CTX_set(mont, m, ctx)) goto end;
  }
  // Only a base of another sign or more words than m needs a division; the
  // move into Montgomery form reduces any other.
  if (a->neg || a->top > top) {
    BIGNUM* reduced = BN_CTX_get(ctx);
    if (reduced == nullptr || !BN_nnmod(reduced, a, m, ctx)) goto end;
    a = reduced;
  }
  {
    int window = fixed_window_bits(bits);
    int num_powers = 1 << window;
    int extra = 2 * top > num_powers ? 2 * top : num_powers;
    powerbuf_len = sizeof(BN_ULONG) * (static_cast<size_t>(top) * num_powers + extra);
    unsigned char* block = local;
    if (powerbuf_len >= stack_buffer) {
      heap = static_cast<unsigned char*>(CRYPTO_malloc(powerbuf_len + cache_line, source_path, __LINE__));
      if (heap == nullptr) {
        bn_raise(BN_F_BN_MOD_EXP_MONT_CONSTTIME, ERR_R_MALLOC_FAILURE, source_path);
        goto end;
      }
      block = heap;
    }
    powerbuf = reinterpret_cast<unsigned char*>(
        (reinterpret_cast<std::uintptr_t>(block) + cache_line - 1) & ~(cache_line - 1));
    std::memset(powerbuf, 0, powerbuf_len);
    auto* table = reinterpret_cast<BN_ULONG*>(powerbuf);
    buffer_bignum(&tmp, table + static_cast<size_t>(top) * num_powers, top);
    buffer_bignum(&am, tmp.d + top, top);

    if (!to_mont_consttime(&tmp, BN_value_one(), top, mont, ctx) ||
        !to_mont_consttime(&am, a, top, mont, ctx))
      goto end;
    scatter(&tmp, table, top, 0, window);
    scatter(&am, table, top, 1, window);
    if (window > 1) {
      if (!bn_mul_mont_consttime_fixed_top(&tmp, &am, &am, mont, ctx)) goto end;
      scatter(&tmp, table, top, 2, window);
      for (int i = 3; i < num_powers; ++i) {
        if (!bn_mul_mont_consttime_fixed_top(&tmp, &am, &tmp, mont, ctx)) goto end;
        scatter(&tmp, table, top, i, window);
      }
    }
    --bits;
    int wvalue = 0;
    for (int i = bits % window; i >= 0; --i, --bits) wvalue = (wvalue << 1) + BN_is_bit_set(p, bits);
    gather(&tmp, top, table, wvalue, window);
    while (bits >= 0) {
      wvalue = 0;
      for (int i = 0; i < window; ++i, --bits) {
        if (!bn_mul_mont_consttime_fixed_top(&tmp, &tmp, &tmp, mont, ctx)) goto end;
        wvalue = (wvalue << 1) + BN_is_bit_set(p, bits);
      }
      gather(&am, top, table, wvalue, window);
      if (!bn_mul_mont_consttime_fixed_top(&tmp, &tmp, &am, mont, ctx)) goto end;
    }
    if (!bn_from_mont_fixed_top(rr, &tmp, mont, ctx)) goto end;
  }
  ret = 1;
end:
  BN_MONT_CTX_free(made);
  if (powerbuf != nullptr) TOLVANE_cleanse(powerbuf, powerbuf_len);
  CRYPTO_free(heap, source_path, __LINE__);
  BN_CTX_end(ctx);
  return ret;
}

extern "C" int BN_mod_exp_mont_consttime(BIGNUM* rr, const BIGNUM* a, const BIGNUM* p,
                                         const BIGNUM* m, BN_CTX* ctx, BN_MONT_CTX* in_mont) {
  int ret = bn_mod_exp_mont_fixed_top(rr, a, p, m, ctx, in_mont);
  bn_correct_top(rr);
  return ret;
}
