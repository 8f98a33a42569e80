// Probable-prime testing (trial division and Miller-Rabin) and random prime
// generation with a sieve of small-prime residues.
#include "crypto/bn/bn_local.h"
#include "crypto/bn/bn_prime_table.h"

namespace {

constexpr const char* source_path = "crypto/bn/bn_prime";
constexpr BN_ULONG plain_maxdelta = BN_MASK2 - bn_primes[bn_num_primes - 1];
constexpr int max_sieve_restarts = 1 << 16;

using residues = std::uint16_t*;

// One Miller-Rabin round: 1 when w shows a composite, 0 when a passes, -1
// on failure.
int witness(BIGNUM* w, const BIGNUM* a, const BIGNUM* a1, const BIGNUM* a1_odd, int k,
            BN_CTX* ctx, BN_MONT_CTX* mont) {
  if (!BN_mod_exp_mont(w, w, a1_odd, a, ctx, mont)) return -1;
  if (BN_is_one(w)) return 0;
  if (BN_cmp(w, a1) == 0) return 0;
  while (--k) {
    if (!BN_mod_mul(w, w, w, a, ctx)) return -1;
    if (BN_is_one(w)) return 1;
    if (BN_cmp(w, a1) == 0) return 0;
  }
  return 1;
}

int miller_rabin(const BIGNUM* a, int checks, BN_CTX* ctx, BN_GENCB* cb) {
  int ret = -1;
  BN_MONT_CTX* mont = nullptr;
  BN_CTX_start(ctx);
  BIGNUM* A1 = BN_CTX_get(ctx);
  BIGNUM* A3 = BN_CTX_get(ctx);
  BIGNUM* A1_odd = BN_CTX_get(ctx);
  BIGNUM* check = BN_CTX_get(ctx);
  if (check == nullptr) goto end;
  if (BN_copy(A1, a) == nullptr || !BN_sub_word(A1, 1)) goto end;
  if (BN_copy(A3, a) == nullptr || !BN_sub_word(A3, 3)) goto end;
  {
    int k = 1;
    while (!BN_is_bit_set(A1, k)) ++k;
    if (!BN_rshift(A1_odd, A1, k)) goto end;
    mont = BN_MONT_CTX_new();
    if (mont == nullptr || !BN_MONT_CTX_set(mont, a, ctx)) goto end;
    for (int i = 0; i < checks; ++i) {
      // 2 <= check <= a - 2
      if (!BN_priv_rand_range(check, A3) || !BN_add_word(check, 2)) goto end;
      int j = witness(check, a, A1, A1_odd, k, ctx, mont);
      if (j == -1) goto end;
      if (j) {
        ret = 0;
        goto end;
      }
      if (!BN_GENCB_call(cb, 1, i)) goto end;
    }
  }
  ret = 1;
end:
  BN_CTX_end(ctx);
  BN_MONT_CTX_free(mont);
  return ret;
}

// The residues of rnd modulo the table primes; 0 on failure.
int fill_residues(const BIGNUM* rnd, residues mods) {
  for (int i = 1; i < bn_num_primes; ++i) {
    BN_ULONG mod = BN_mod_word(rnd, bn_primes[i]);
    if (mod == BN_MASK2) return 0;
    mods[i] = static_cast<std::uint16_t>(mod);
  }
  return 1;
}

// The smallest delta (in steps of step, at most maxdelta) that makes rnd +
// delta free of the table primes (and, for a safe prime, (rnd + delta - 1)
// / 2 too). False when none is found below maxdelta.
bool sieve(const BIGNUM* rnd, int bits, bool safe, const residues mods, BN_ULONG step,
           BN_ULONG maxdelta, BN_ULONG* out) {
  BN_ULONG delta = 0;
again:
  for (int i = 1; i < bn_num_primes; ++i) {
    BN_ULONG p = bn_primes[i];
    // A small candidate has passed once the primes exceed its square root.
    if (bits <= 31 && delta <= 0x7FFFFFFF && p * p > BN_get_word(rnd) + delta) break;
    BN_ULONG r = (mods[i] + delta) % p;
    if (safe ? r <= 1 : r == 0) {
      delta += step;
      if (delta > maxdelta) return false;
      goto again;
    }
  }
  *out = delta;
  return true;
}

int probable_prime(BIGNUM* rnd, int bits, bool safe, residues mods) {
  for (;;) {
    if (!BN_priv_rand(rnd, bits, BN_RAND_TOP_TWO, BN_RAND_BOTTOM_ODD)) return 0;
    if (safe && !BN_set_bit(rnd, 1)) return 0;
    if (!fill_residues(rnd, mods)) return 0;
    BN_ULONG delta;
    if (!sieve(rnd, bits, safe, mods, safe ? 4 : 2, plain_maxdelta, &delta)) continue;
    if (!BN_add_word(rnd, delta)) return 0;
    if (BN_num_bits(rnd) == bits) return 1;
  }
}

int probable_prime_dh(BIGNUM* rnd, int bits, bool safe, residues mods, const BIGNUM* add,
                      const BIGNUM* rem, BN_CTX* ctx) {
  BN_ULONG step = BN_get_word(add);
  BN_ULONG maxdelta = BN_MASK2 - step < plain_maxdelta ? BN_MASK2 - step : plain_maxdelta;
  int ret = 0;
  BN_CTX_start(ctx);
  BIGNUM* t = BN_CTX_get(ctx);
  if (t == nullptr) goto end;
  for (int restarts = 0;; ++restarts) {
    // The class holds primes (checked up front), so the sieve finds
    // candidates; the bound only keeps a freak run from going on forever.
    if (restarts == max_sieve_restarts) {
      bn_raise(BN_F_BN_GENERATE_PRIME_EX, BN_R_TOO_MANY_ITERATIONS, source_path);
      goto end;
    }
    if (!BN_rand(rnd, bits, BN_RAND_TOP_ONE, BN_RAND_BOTTOM_ODD)) goto end;
    // rnd = rem (1, or 3 for a safe prime, without one) mod add.
    if (!BN_div(nullptr, t, rnd, add, ctx) || !BN_sub(rnd, rnd, t)) goto end;
    if (rem == nullptr ? !BN_add_word(rnd, safe ? 3 : 1) : !BN_add(rnd, rnd, rem)) goto end;
    if ((BN_num_bits(rnd) < bits || (rnd->top > 0 ? rnd->d[0] : 0) < (safe ? 5U : 3U)) &&
        !BN_add(rnd, rnd, add))
      goto end;
    if (!fill_residues(rnd, mods)) goto end;
    BN_ULONG delta;
    if (!sieve(rnd, bits, safe, mods, step, maxdelta, &delta)) continue;
    if (!BN_add_word(rnd, delta)) goto end;
    break;
  }
  ret = 1;
end:
  BN_CTX_end(ctx);
  return ret;
}

// Whether the class p = rem mod add (rem 1, or 3 for a safe prime, when
// not given) can hold a prime: rem and add coprime; for a safe prime also
// (p - 1) / 2, so that p - 1 shares no factor but a single 2 with add.
// 1 yes, 0 no (error raised), -1 failure.
int class_holds_primes(const BIGNUM* add, const BIGNUM* rem, bool safe, BN_CTX* ctx) {
  int ret = -1;
  BN_CTX_start(ctx);
  BIGNUM* r = BN_CTX_get(ctx);
  BIGNUM* g = BN_CTX_get(ctx);
  if (g == nullptr) goto end;
  if (rem != nullptr ? BN_copy(r, rem) == nullptr : !BN_set_word(r, safe ? 3 : 1)) goto end;
  if (!BN_gcd(g, r, add, ctx)) goto end;
  ret = BN_is_one(g);
  if (ret && safe) {
    if (!BN_sub_word(r, 1) || !BN_gcd(g, r, add, ctx)) {
      ret = -1;
      goto end;
    }
    ret = BN_is_one(g) || BN_is_word(g, 2);
  }
  if (ret == 0) bn_raise(BN_F_BN_GENERATE_PRIME_EX, BN_R_NO_SOLUTION, source_path);
end:
  BN_CTX_end(ctx);
  return ret;
}

}  // namespace

int bn_prime_checks_for_size(int b) {
  if (b >= 3747) return 3;
  if (b >= 1345) return 4;
  if (b >= 476) return 5;
  if (b >= 400) return 6;
  if (b >= 347) return 7;
  if (b >= 308) return 8;
  if (b >= 55) return 27;
  return 34;
}

extern "C" {

int BN_is_prime_fasttest_ex(const BIGNUM* a, int checks, BN_CTX* ctx, int do_trial_division,
                            BN_GENCB* cb) {
  if (BN_is_word(a, 2) || BN_is_word(a, 3)) return 1;
  if (!BN_is_odd(a) || BN_cmp(a, BN_value_one()) <= 0) return 0;
  if (checks == 0) checks = bn_prime_checks_for_size(BN_num_bits(a));
  if (do_trial_division) {
    for (int i = 1; i < bn_num_primes; ++i) {
      BN_ULONG mod = BN_mod_word(a, bn_primes[i]);
      if (mod == BN_MASK2) return -1;
      if (mod == 0) return BN_is_word(a, bn_primes[i]);
    }
    if (!BN_GENCB_call(cb, 1, -1)) return -1;
  }
  BN_CTX* made = nullptr;
  if (ctx == nullptr) {
    ctx = made = BN_CTX_new();
    if (ctx == nullptr) return -1;
  }
  int ret = miller_rabin(a, checks, ctx, cb);
  BN_CTX_free(made);
  return ret;
}

int BN_is_prime_ex(const BIGNUM* a, int checks, BN_CTX* ctx, BN_GENCB* cb) {
  return BN_is_prime_fasttest_ex(a, checks, ctx, 0, cb);
}

int BN_generate_prime_ex(BIGNUM* ret, int bits, int safe, const BIGNUM* add, const BIGNUM* rem,
                         BN_GENCB* cb) {
  if (bits < 2 || (add == nullptr && safe && bits < 6 && bits != 3)) {
    bn_raise(BN_F_BN_GENERATE_PRIME_EX, BN_R_BITS_TOO_SMALL, source_path);
    return 0;
  }
  int checks = bn_prime_checks_for_size(bits);
  int found = 0;
  auto* mods = static_cast<residues>(
      CRYPTO_zalloc(sizeof(std::uint16_t) * bn_num_primes, source_path, __LINE__));
  BN_CTX* ctx = BN_CTX_new();
  BIGNUM* t = nullptr;
  if (mods == nullptr || ctx == nullptr) goto end;
  if (add != nullptr && class_holds_primes(add, rem, safe != 0, ctx) != 1) goto end;
  BN_CTX_start(ctx);
  t = BN_CTX_get(ctx);
  if (t == nullptr) goto frame_end;
  for (int c1 = 0;; ++c1) {
    if (add == nullptr ? !probable_prime(ret, bits, safe != 0, mods)
                       : !probable_prime_dh(ret, bits, safe != 0, mods, add, rem, ctx))
      goto frame_end;
    if (!BN_GENCB_call(cb, 0, c1)) goto frame_end;
    if (!safe) {
      int i = BN_is_prime_fasttest_ex(ret, checks, ctx, 0, cb);
      if (i == -1) goto frame_end;
      if (i == 0) continue;
    } else {
      // p and (p - 1) / 2 both prime, one round of each at a time.
      if (!BN_rshift1(t, ret)) goto frame_end;
      int i = 0;
      for (; i < checks; ++i) {
        int j = BN_is_prime_fasttest_ex(ret, 1, ctx, 0, cb);
        if (j == -1) goto frame_end;
        if (j == 0) break;
        j = BN_is_prime_fasttest_ex(t, 1, ctx, 0, cb);
        if (j == -1) goto frame_end;
        if (j == 0) break;
        if (!BN_GENCB_call(cb, 2, c1)) goto frame_end;
      }
      if (i < checks) continue;
    }
    found = 1;
    break;
  }
frame_end:
  BN_CTX_end(ctx);
end:
  CRYPTO_free(mods, source_path, __LINE__);
  BN_CTX_free(ctx);
  return found;
}

BIGNUM* BN_generate_prime(BIGNUM* ret, int bits, int safe, const BIGNUM* add, const BIGNUM* rem,
                          void (*callback)(int, int, void*), void* cb_arg) {
  BN_GENCB cb;
  BN_GENCB_set_old(&cb, callback, cb_arg);
  BIGNUM* rnd = ret != nullptr ? ret : BN_new();
  if (rnd == nullptr) return nullptr;
  if (BN_generate_prime_ex(rnd, bits, safe, add, rem, &cb)) return rnd;
  if (ret == nullptr) BN_free(rnd);
  return nullptr;
}

int BN_is_prime(const BIGNUM* a, int checks, void (*callback)(int, int, void*), BN_CTX* ctx,
                void* cb_arg) {
  BN_GENCB cb;
  BN_GENCB_set_old(&cb, callback, cb_arg);
  return BN_is_prime_ex(a, checks, ctx, &cb);
}

int BN_is_prime_fasttest(const BIGNUM* a, int checks, void (*callback)(int, int, void*),
                         BN_CTX* ctx, void* cb_arg, int do_trial_division) {
  BN_GENCB cb;
  BN_GENCB_set_old(&cb, callback, cb_arg);
  return BN_is_prime_fasttest_ex(a, checks, ctx, do_trial_division, &cb);
}

}  // extern "C"
