// a1^p1 * a2^p2 mod m with one shared chain of squarings.
#include <initializer_list>

#include "crypto/bn/bn_local.h"

namespace {

constexpr const char* source_path = "crypto/bn/bn_exp2";
// Holds the 2^(6-1) = 32 odd powers of the widest window; each exponent has its own table.
constexpr int table_size = 32;

int window_bits_for_exponent(int b) {
  if (b > 671) return 6;
  if (b > 239) return 5;
  if (b > 79) return 4;
  if (b > 23) return 3;
  return 1;
}

// State of one exponent during the shared scan. A wvalue of 0 means no window is open; otherwise
// it is the odd value to multiply in when the scan reaches bit wpos.
struct exponent {
  const BIGNUM* p;
  int window;
  BIGNUM* val[table_size];
  int wvalue = 0;
  int wpos = 0;
};

// Reduces the base into [0, m) and fills its odd powers in Montgomery form.
// Sets *zero for a base that reduces to 0.
int prepare(exponent& e, const BIGNUM* a, const BIGNUM* m, BN_MONT_CTX* mont, BN_CTX* ctx,
            bool* zero) {
  e.val[0] = BN_CTX_get(ctx);
  if (e.val[0] == nullptr) return 0;
  const BIGNUM* a_mod_m = a;
  if (a->neg || BN_ucmp(a, m) >= 0) {
    // A non-negative residue: a negative one would leave its sign on the
    // result.
    if (!BN_nnmod(e.val[0], a, m, ctx)) return 0;
    a_mod_m = e.val[0];
  }
  // The caller stops as soon as zero is set, so the table is left unfilled.
  if (BN_is_zero(a_mod_m)) {
    *zero = true;
    return 1;
  }
  if (!BN_to_montgomery(e.val[0], a_mod_m, mont, ctx)) return 0;
  if (e.window > 1) {
    BIGNUM* d = BN_CTX_get(ctx);
    if (d == nullptr || !BN_mod_mul_montgomery(d, e.val[0], e.val[0], mont, ctx)) return 0;
    // Steps by the square d, so window 3 yields the powers 1, 3, 5 and 7 of the base.
    for (int i = 1; i < (1 << (e.window - 1)); ++i) {
      e.val[i] = BN_CTX_get(ctx);
      if (e.val[i] == nullptr || !BN_mod_mul_montgomery(e.val[i], e.val[i - 1], d, mont, ctx))
        return 0;
    }
  }
  return 1;
}

// Opens a window at bit b: its bottom is the lowest set bit at or above
// b - window + 1.
void open_window(exponent& e, int b) {
  if (e.wvalue != 0 || !BN_is_bit_set(e.p, b)) return;
  // May start below 0 near the low end, where bits must read as clear. The search stops at b at
  // the latest, since that bit is set. For p = 1101b, window 3 and b = 3, it settles on wpos = 2
  // with wvalue = 3.
  int i = b - e.window + 1;
  while (!BN_is_bit_set(e.p, i)) ++i;
  e.wpos = i;
  e.wvalue = 1;
  for (i = b - 1; i >= e.wpos; --i) {
    e.wvalue <<= 1;
    if (BN_is_bit_set(e.p, i)) e.wvalue++;
  }
}

}  // namespace

extern "C" int BN_mod_exp2_mont(BIGNUM* rr, const BIGNUM* a1, const BIGNUM* p1, const BIGNUM* a2,
                                const BIGNUM* p2, const BIGNUM* m, BN_CTX* ctx,
                                BN_MONT_CTX* in_mont) {
  if (!BN_is_odd(m)) {
    bn_raise(BN_F_BN_MOD_EXP2_MONT, BN_R_CALLED_WITH_EVEN_MODULUS, source_path);
    return 0;
  }
  int bits1 = BN_num_bits(p1);
  int bits2 = BN_num_bits(p2);
  if (bits1 == 0 && bits2 == 0) return BN_set_word(rr, 1);
  // The longer exponent sets the number of rounds; the shorter one opens no window until its own
  // top bit.
  int bits = bits1 > bits2 ? bits1 : bits2;

  int ret = 0;
  BN_MONT_CTX* made = nullptr;
  // mont is the context in use, made the one to free; made stays null when the caller supplies a
  // context.
  BN_MONT_CTX* mont = in_mont;
  exponent e1{p1, window_bits_for_exponent(bits1), {}};
  exponent e2{p2, window_bits_for_exponent(bits2), {}};
  bool zero = false;
  BN_CTX_start(ctx);
  BIGNUM* r = BN_CTX_get(ctx);
  if (r == nullptr) goto end;
  if (mont == nullptr) {
    mont = made = BN_MONT_CTX_new();
    if (mont == nullptr || !BN_MONT_CTX_set(mont, m, ctx)) goto end;
  }
  if (!prepare(e1, a1, m, mont, ctx, &zero)) goto end;
  if (!zero && !prepare(e2, a2, m, mont, ctx, &zero)) goto end;
  if (zero) {
    ret = BN_set_word(rr, 0);
    goto end;
  }
  {
    bool r_is_one = true;
    if (!BN_to_montgomery(r, BN_value_one(), mont, ctx)) goto end;
    for (int b = bits - 1; b >= 0; --b) {
      // Squaring comes before this bit's products. With p1 = 3 and p2 = 2 and windows of 1 bit, r
      // goes from a1 a2 to a1^2 a2^2 and then to a1^3 a2^2.
      if (!r_is_one && !BN_mod_mul_montgomery(r, r, r, mont, ctx)) goto end;
      open_window(e1, b);
      open_window(e2, b);
      for (exponent* e : {&e1, &e2}) {
        // Multiplying at the window's lowest bit lets the remaining b squarings supply the factor
        // 2^wpos. Clearing wvalue then allows a new window at the next bit.
        if (e->wvalue != 0 && b == e->wpos) {
          if (!BN_mod_mul_montgomery(r, r, e->val[e->wvalue >> 1], mont, ctx)) goto end;
          e->wvalue = 0;
          r_is_one = false;
        }
      }
    }
    if (!BN_from_montgomery(rr, r, mont, ctx)) goto end;
  }
  ret = 1;
end:
  BN_MONT_CTX_free(made);
  BN_CTX_end(ctx);
  return ret;
}
