// Modular exponentiation: the dispatcher, the sliding-window methods
// (reciprocal, plain modular and Montgomery products), the one-word base,
// and the plain power.
#include <cstdint>

#include "crypto/bn/bn_local.h"

namespace {

constexpr const char* source_path = "crypto/bn/bn_exp";
// Room for the odd powers of the widest window: 6 bits need 2^(6-1) = 32 entries. A wider window
// in window_bits_for_exponent needs a larger table here.
constexpr int table_size = 32;

// A wider window saves products during the scan but costs more table entries up front, so it pays
// off only for longer exponents. A 256-bit exponent gets 5 bits, hence 16 odd powers; one of 23
// bits or fewer gets no table beyond the base.
int window_bits_for_exponent(int b) {
  if (b > 671) return 6;
  if (b > 239) return 5;
  if (b > 79) return 4;
  if (b > 23) return 3;
  return 1;
}

bool any_consttime(const BIGNUM* a, const BIGNUM* p, const BIGNUM* m) {
  return BN_get_flags(a, BN_FLG_CONSTTIME) || BN_get_flags(p, BN_FLG_CONSTTIME) ||
         BN_get_flags(m, BN_FLG_CONSTTIME);
}

// The result of an exponent 0: 1, or 0 modulo 1.
int power_zero(BIGNUM* r, const BIGNUM* m) {
  // The sign of m is ignored, so -1 counts as modulus 1 too.
  return BN_abs_is_word(m, 1) ? BN_set_word(r, 0) : BN_set_word(r, 1);
}

// val[i] = val[0]^(2i+1) for i < 2^(window-1), one scratch bignum each.
template <class Method>
int fill_odd_powers(Method& method, BIGNUM** val, int window, BN_CTX* ctx) {
  // With a window of 1 bit, val[0], which the caller has set, is the whole table.
  if (window <= 1) return 1;
  BIGNUM* d = BN_CTX_get(ctx);
  if (d == nullptr || !method.mul(d, val[0], val[0], ctx)) return 0;
  // Each entry is the one before times the square d: for window 3 the table becomes the powers 1,
  // 3, 5 and 7. The entries belong to the caller's BN_CTX frame, so they last until its
  // BN_CTX_end.
  for (int i = 1; i < (1 << (window - 1)); ++i) {
    val[i] = BN_CTX_get(ctx);
    if (val[i] == nullptr || !method.mul(val[i], val[i - 1], d, ctx)) return 0;
  }
  return 1;
}

// Scans p from the top with windows of odd values; r starts as the
// method's one.
template <class Method>
int sliding_window(Method& method, BIGNUM* r, const BIGNUM* p, BIGNUM** val, int window,
                   BN_CTX* ctx) {
  bool start = true;
  // p must not be 0, or the scan would start at bit -1; the callers answer that case beforehand.
  int wstart = BN_num_bits(p) - 1;
  for (;;) {
    if (!BN_is_bit_set(p, wstart)) {
      if (!start && !method.mul(r, r, r, ctx)) return 0;
      if (wstart == 0) break;
      --wstart;
      continue;
    }
    int wvalue = 1;
    int wend = 0;
    // Looks ahead up to window bits but ends the window at its last set bit, which keeps wvalue
    // odd. For p = 101101b and window 3, the first window is 101b = 5 with wend = 2.
    for (int i = 1; i < window; ++i) {
      if (wstart - i < 0) break;
      if (BN_is_bit_set(p, wstart - i)) {
        wvalue <<= (i - wend);
        wvalue |= 1;
        wend = i;
      }
    }
    // Squares once per bit of the window. In the example, the second window turns a^5 into a^40,
    // and the product below makes it a^45. Before the first window r is still one, so squaring is
    // skipped.
    if (!start) {
      for (int i = 0; i < wend + 1; ++i) {
        if (!method.mul(r, r, r, ctx)) return 0;
      }
    }
    // An odd wvalue 2i + 1 has its power at index i, so 5 selects val[2].
    if (!method.mul(r, r, val[wvalue >> 1], ctx)) return 0;
    wstart -= wend + 1;
    start = false;
    if (wstart < 0) break;
  }
  return 1;
}

// The three method structs share one mul signature, which lets the templates above serve them all.
// This one holds its context by value; the user must initialise and free it.
struct recp_method {
  BN_RECP_CTX recp;
  int mul(BIGNUM* r, const BIGNUM* a, const BIGNUM* b, BN_CTX* ctx) {
    return BN_mod_mul_reciprocal(r, a, b, &recp, ctx);
  }
};

struct simple_method {
  const BIGNUM* m;
  int mul(BIGNUM* r, const BIGNUM* a, const BIGNUM* b, BN_CTX* ctx) {
    return BN_mod_mul(r, a, b, m, ctx);
  }
};

struct mont_method {
  BN_MONT_CTX* mont;
  int mul(BIGNUM* r, const BIGNUM* a, const BIGNUM* b, BN_CTX* ctx) {
    return bn_mul_mont_fixed_top(r, a, b, mont, ctx);
  }
};

// The sliding window over residues: reciprocal and plain products. The
// power builds up in a scratch value when r is the exponent's or the
// modulus' record, which are read to the end.
template <class Method>
int residue_exp(Method& method, BIGNUM* r, const BIGNUM* a, const BIGNUM* p, const BIGNUM* m,
                BN_CTX* ctx) {
  BIGNUM* val[table_size];
  val[0] = BN_CTX_get(ctx);
  // r may also be a's record: a is last read by the reduction below, before power is set to 1.
  BIGNUM* power = (r == p || r == m) ? BN_CTX_get(ctx) : r;
  if (power == nullptr || !BN_nnmod(val[0], a, m, ctx)) return 0;
  // The exponent is not 0 here, so a zero residue gives 0. This also covers modulus 1.
  if (BN_is_zero(val[0])) return BN_set_word(r, 0);
  int window = window_bits_for_exponent(BN_num_bits(p));
  if (!fill_odd_powers(method, val, window, ctx) || !BN_set_word(power, 1)) return 0;
  if (!sliding_window(method, power, p, val, window, ctx)) return 0;
  return power == r || BN_copy(r, power) != nullptr;
}

// Montgomery context of the caller, or one made for m.
struct mont_holder {
  BN_MONT_CTX* mont = nullptr;
  BN_MONT_CTX* made = nullptr;
  // Frees just the context made here; one passed in by the caller stays the caller's. Since made
  // is set before BN_MONT_CTX_set runs, a failure there leaks nothing.
  ~mont_holder() { BN_MONT_CTX_free(made); }
  bool get(BN_MONT_CTX* in_mont, const BIGNUM* m, BN_CTX* ctx) {
    if (in_mont != nullptr) {
      mont = in_mont;
      return true;
    }
    made = BN_MONT_CTX_new();
    if (made == nullptr || !BN_MONT_CTX_set(made, m, ctx)) return false;
    mont = made;
    return true;
  }
};

// Whether |a|^|p| surely has more bits than a bignum can hold: with k bits in
// a, the power has at least (k - 1) p + 1. Bases 0 and 1 never grow.
bool power_too_long(const BIGNUM* a, const BIGNUM* p) {
  int k = BN_num_bits(a);
  // Without this exit, a base of 1 with an exponent of two words would be refused by the top > 1
  // test below.
  if (k <= 1) return false;
  constexpr std::uint64_t limit = std::uint64_t{BN_MAX_WORDS} * BN_BITS2;
  static_assert(limit < (std::uint64_t{1} << BN_BITS2));
  // An exponent of a word or more is past the limit alone (which is below
  // 2^32); a smaller one keeps the product inside 64 bits.
  if (p->top > 1) return true;
  std::uint64_t e = p->top == 1 ? p->d[0] : 0;
  // A lower bound: for a = 5 and p = 10, k is 3 and the bound is 21 bits, while 5^10 really has
  // 24.
  return std::uint64_t(k - 1) * e + 1 > limit;
}

}  // namespace

// R mod m at the modulus width; written directly when the modulus' top
// bit is set, where it is 2^(32 t) - m.
int bn_mont_one(BIGNUM* r, const BIGNUM* m, BN_MONT_CTX* mont, BN_CTX* ctx) {
  int top = m->top;
  if (m->d[top - 1] & 0x80000000U) {
    if (bn_wexpand(r, top) == nullptr) return 0;
    // Negation as two's complement: the low word is negated and the others are inverted. This
    // needs no carry because m is odd, so its low word is not 0. The top is left untrimmed, so
    // leading words of r may be 0.
    r->d[0] = 0 - m->d[0];
    for (int i = 1; i < top; ++i) r->d[i] = ~m->d[i];
    r->top = top;
    r->neg = 0;
    return 1;
  }
  return bn_to_mont_fixed_top(r, BN_value_one(), mont, ctx);
}

extern "C" {

int BN_exp(BIGNUM* r, const BIGNUM* a, const BIGNUM* p, BN_CTX* ctx) {
  if (BN_get_flags(p, BN_FLG_CONSTTIME) || BN_get_flags(a, BN_FLG_CONSTTIME)) {
    bn_raise(BN_F_BN_EXP, ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED, source_path);
    return 0;
  }
  if (power_too_long(a, p)) {
    bn_raise(BN_F_BN_EXP, BN_R_BIGNUM_TOO_LONG, source_path);
    return 0;
  }
  int ret = 0;
  BN_CTX_start(ctx);
  BIGNUM* rr = (r == a || r == p) ? BN_CTX_get(ctx) : r;
  BIGNUM* v = BN_CTX_get(ctx);
  if (rr == nullptr || v == nullptr || BN_copy(v, a) == nullptr) goto end;
  if (!(BN_is_odd(p) ? BN_copy(rr, a) != nullptr : BN_set_word(rr, 1))) goto end;
  // Works from the low bit up: v runs through a^2, a^4, a^8 and rr collects those whose bit is
  // set. For p = 5, rr starts as a and is multiplied by a^4. For p = 0 the loop does not run and
  // the result is 1.
  for (int i = 1, bits = BN_num_bits(p); i < bits; ++i) {
    if (!BN_sqr(v, v, ctx)) goto end;
    if (BN_is_bit_set(p, i) && !BN_mul(rr, rr, v, ctx)) goto end;
  }
  if (r != rr && BN_copy(r, rr) == nullptr) goto end;
  ret = 1;
end:
  BN_CTX_end(ctx);
  return ret;
}

int BN_mod_exp(BIGNUM* r, const BIGNUM* a, const BIGNUM* p, const BIGNUM* m, BN_CTX* ctx) {
  if (BN_is_odd(m)) {
    // The one-word form takes the base as a plain word, which would lose its constant-time flag,
    // so flagged operands go to BN_mod_exp_mont, which forwards them.
    if (a->top == 1 && !a->neg && !any_consttime(a, p, m))
      return BN_mod_exp_mont_word(r, a->d[0], p, m, ctx, nullptr);
    return BN_mod_exp_mont(r, a, p, m, ctx, nullptr);
  }
  return BN_mod_exp_recp(r, a, p, m, ctx);
}

int BN_mod_exp_recp(BIGNUM* r, const BIGNUM* a, const BIGNUM* p, const BIGNUM* m, BN_CTX* ctx) {
  if (any_consttime(a, p, m)) {
    bn_raise(BN_F_BN_MOD_EXP_RECP, ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED, source_path);
    return 0;
  }
  if (BN_num_bits(p) == 0) return power_zero(r, m);
  int ret = 0;
  recp_method method;
  // Must come before the first jump to end, where the context is freed on success and failure
  // alike.
  BN_RECP_CTX_init(&method.recp);
  BN_CTX_start(ctx);
  BIGNUM* aa = BN_CTX_get(ctx);
  if (aa == nullptr) goto end;
  // The reciprocal is set up for |m|, while residue_exp still gets m itself.
  if (m->neg) {
    if (BN_copy(aa, m) == nullptr) goto end;
    aa->neg = 0;
    if (BN_RECP_CTX_set(&method.recp, aa, ctx) <= 0) goto end;
  } else if (BN_RECP_CTX_set(&method.recp, m, ctx) <= 0) {
    goto end;
  }
  ret = residue_exp(method, r, a, p, m, ctx);
end:
  BN_CTX_end(ctx);
  BN_RECP_CTX_free(&method.recp);
  return ret;
}

int BN_mod_exp_simple(BIGNUM* r, const BIGNUM* a, const BIGNUM* p, const BIGNUM* m,
                      BN_CTX* ctx) {
  if (any_consttime(a, p, m)) {
    bn_raise(BN_F_BN_MOD_EXP_SIMPLE, ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED, source_path);
    return 0;
  }
  if (BN_num_bits(p) == 0) return power_zero(r, m);
  simple_method method{m};
  BN_CTX_start(ctx);
  int ret = residue_exp(method, r, a, p, m, ctx);
  BN_CTX_end(ctx);
  return ret;
}

int BN_mod_exp_mont(BIGNUM* rr, const BIGNUM* a, const BIGNUM* p, const BIGNUM* m, BN_CTX* ctx,
                    BN_MONT_CTX* in_mont) {
  if (any_consttime(a, p, m)) return BN_mod_exp_mont_consttime(rr, a, p, m, ctx, in_mont);
  if (!BN_is_odd(m)) {
    bn_raise(BN_F_BN_MOD_EXP_MONT, BN_R_CALLED_WITH_EVEN_MODULUS, source_path);
    return 0;
  }
  int bits = BN_num_bits(p);
  if (bits == 0) return power_zero(rr, m);
  int ret = 0;
  mont_holder holder;
  BIGNUM* val[table_size];
  BN_CTX_start(ctx);
  BIGNUM* r = BN_CTX_get(ctx);
  val[0] = BN_CTX_get(ctx);
  if (val[0] == nullptr || !holder.get(in_mont, m, ctx)) goto end;
  {
    const BIGNUM* aa = a;
    // The base must lie in [0, m) before conversion. BN_ucmp compares magnitudes, so the sign is
    // tested separately.
    if (a->neg || BN_ucmp(a, m) >= 0) {
      if (!BN_nnmod(val[0], a, m, ctx)) goto end;
      aa = val[0];
    }
    if (!bn_to_mont_fixed_top(val[0], aa, holder.mont, ctx)) goto end;
    mont_method method{holder.mont};
    int window = window_bits_for_exponent(bits);
    // The accumulator r is scratch and rr is written last, so rr may share a record with an input.
    if (!fill_odd_powers(method, val, window, ctx) || !bn_mont_one(r, m, holder.mont, ctx) ||
        !sliding_window(method, r, p, val, window, ctx) ||
        !BN_from_montgomery(rr, r, holder.mont, ctx))
      goto end;
  }
  ret = 1;
end:
  BN_CTX_end(ctx);
  return ret;
}

int BN_mod_exp_mont_word(BIGNUM* rr, BN_ULONG a, const BIGNUM* p, const BIGNUM* m, BN_CTX* ctx,
                         BN_MONT_CTX* in_mont) {
  if (BN_get_flags(p, BN_FLG_CONSTTIME) || BN_get_flags(m, BN_FLG_CONSTTIME)) {
    bn_raise(BN_F_BN_MOD_EXP_MONT_WORD, ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED, source_path);
    return 0;
  }
  if (!BN_is_odd(m)) {
    bn_raise(BN_F_BN_MOD_EXP_MONT_WORD, BN_R_CALLED_WITH_EVEN_MODULUS, source_path);
    return 0;
  }
  // A modulus of more than one word already exceeds any a.
  if (m->top == 1) a %= m->d[0];
  int bits = BN_num_bits(p);
  if (bits == 0) return power_zero(rr, m);
  // Comes after the exponent test, so 0^0 gives 1. It also keeps a and w non-zero for the
  // divisions below.
  if (a == 0) return BN_set_word(rr, 0);
  int ret = 0;
  mont_holder holder;
  BN_CTX_start(ctx);
  BIGNUM* r = BN_CTX_get(ctx);
  BIGNUM* t = BN_CTX_get(ctx);
  if (t == nullptr || !holder.get(in_mont, m, ctx)) goto end;
  {
    // The value is r * w with w a plain word, folded into r on overflow.
    bool r_is_one = true;
    // The first fold converts w to Montgomery form. Later ones multiply by the plain word, which
    // keeps r in that form, and reduce; the remainder lands in t, so the two pointers swap.
    auto fold = [&](BN_ULONG w) -> int {
      if (r_is_one) {
        r_is_one = false;
        return BN_set_word(r, w) && BN_to_montgomery(r, r, holder.mont, ctx);
      }
      if (!BN_mul_word(r, w) || !BN_div(nullptr, t, r, m, ctx)) return 0;
      BIGNUM* swap = r;
      r = t;
      t = swap;
      return 1;
    };
    BN_ULONG w = a;
    for (int b = bits - 2; b >= 0; --b) {
      BN_ULONG next_w = w * w;
      // Detects wrap-around: 65536 squared wraps to 0, and 0 / 65536 is not 65536. The old w must
      // enter r before r is squared below, leaving 1 as the new word.
      if (next_w / w != w) {
        if (!fold(w)) goto end;
        next_w = 1;
      }
      w = next_w;
      if (!r_is_one && !BN_mod_mul_montgomery(r, r, r, holder.mont, ctx)) goto end;
      if (BN_is_bit_set(p, b)) {
        next_w = w * a;
        if (next_w / a != w) {
          if (!fold(w)) goto end;
          next_w = a;
        }
        w = next_w;
      }
    }
    if (w != 1 && !fold(w)) goto end;
    // Still set when no fold was needed, as for a = 1.
    if (r_is_one) {
      if (!BN_set_word(rr, 1)) goto end;
    } else if (!BN_from_montgomery(rr, r, holder.mont, ctx)) {
      goto end;
    }
  }
  ret = 1;
end:
  BN_CTX_end(ctx);
  return ret;
}

}  // extern "C"
