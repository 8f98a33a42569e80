// Montgomery contexts: values kept as a*R mod N, multiplied with one
// word-level reduction whose final subtraction is selected by mask.
#include "crypto/bn/bn_ct.h"
#include "crypto/bn/bn_local.h"

namespace {

// Sets up contexts for a modulus N and multiplies in Montgomery form, where a product comes back
// divided by R = 2^ri. BN_MONT_CTX_set must run first: it fills N, ri, n0 and RR = R^2 mod N.
// Values enter by a multiplication with RR, are multiplied by the word routines, and leave through
// bn_from_montgomery_word, which also reduces the products those routines decline. The fixed-top
// forms keep N's word count, while the public wrappers trim leading zeros.
constexpr const char* source_path = "crypto/bn/bn_mont";

// n0 = -N^-1 mod 2^64 from N mod 2^64.
int compute_n0(BN_MONT_CTX* mont, const BIGNUM* mod, BIGNUM* Ri, BN_CTX* ctx) {
  BN_ULONG buf[2] = {mod->d[0], mod->top > 1 ? mod->d[1] : 0};
  BIGNUM tmod;
  bn_init(&tmod);
  tmod.d = buf;
  tmod.dmax = 2;
  tmod.top = buf[1] != 0 ? 2 : (buf[0] != 0 ? 1 : 0);
  tmod.flags = BN_FLG_STATIC_DATA | (mod->flags & BN_FLG_CONSTTIME);

  // RR is borrowed to hold 2^64 here, so BN_MONT_CTX_set has to compute its real value after this
  // call.
  BIGNUM* R = &mont->RR;
  BN_zero_ex(R);
  if (!BN_set_word(R, 0) || !BN_set_bit(R, 2 * BN_BITS2)) return 0;
  if (BN_is_one(&tmod)) {
    BN_zero_ex(Ri);
  } else if (BN_mod_inverse(Ri, R, &tmod, ctx) == nullptr) {
    return 0;
  }
  // Ri * 2^64 - 1 is a multiple of tmod, and the quotient is n0. The same steps with 2^4 and N =
  // 3: the inverse of 16 mod 3 is 1, 16 - 1 = 15, 15 / 3 = 5, and 5 * 3 = 15 is -1 mod 16.
  if (!BN_lshift(Ri, Ri, 2 * BN_BITS2)) return 0;
  if (!BN_is_zero(Ri)) {
    if (!BN_sub_word(Ri, 1)) return 0;
  } else {
    // Ri is 0 when tmod is 1; the value -1 mod 2^64 is then written directly as two full words.
    if (bn_expand_bits(Ri, 2 * BN_BITS2) == nullptr) return 0;
    Ri->neg = 0;
    Ri->d[0] = BN_MASK2;
    Ri->d[1] = BN_MASK2;
    Ri->top = 2;
  }
  if (!BN_div(Ri, nullptr, Ri, &tmod, ctx)) return 0;
  mont->n0[0] = Ri->top > 0 ? Ri->d[0] : 0;
  mont->n0[1] = Ri->top > 1 ? Ri->d[1] : 0;
  return 1;
}

BN_MONT_CTX* mont_new() {
  auto* ret = static_cast<BN_MONT_CTX*>(CRYPTO_malloc(sizeof(BN_MONT_CTX), source_path, __LINE__));
  if (ret == nullptr) {
    bn_raise(BN_F_BN_MONT_CTX_NEW, ERR_R_MALLOC_FAILURE, source_path);
    return nullptr;
  }
  BN_MONT_CTX_init(ret);
  ret->flags = BN_FLG_MALLOCED;
  return ret;
}

}  // namespace

void BN_MONT_CTX_init(BN_MONT_CTX* mont) {
  mont->ri = 0;
  bn_init(&mont->RR);
  bn_init(&mont->N);
  bn_init(&mont->Ni);
  mont->n0[0] = 0;
  mont->n0[1] = 0;
  mont->flags = 0;
}

// Puts r / R mod N into ret and uses up r. r must be below N * R for the single subtraction at the
// end to suffice.
int bn_from_montgomery_word(BIGNUM* ret, BIGNUM* r, BN_MONT_CTX* mont) {
  const BIGNUM* n = &mont->N;
  int nl = n->top;
  if (nl == 0) {
    ret->top = 0;
    return 1;
  }
  int max = 2 * nl;
  if (bn_wexpand(r, max) == nullptr) return 0;
  r->neg ^= n->neg;
  BN_ULONG* np = n->d;
  BN_ULONG* rp = r->d;
  // Clear the words above top without branching on it.
  for (int i = 0; i < max; ++i) rp[i] &= bn_ct_lt_int(i, r->top);
  r->top = max;
  BN_ULONG n0 = mont->n0[0];
  BN_ULONG carry = 0;
  for (int i = 0; i < nl; ++i, ++rp) {
    BN_ULONG v = bn_mul_add_words(rp, np, nl, rp[0] * n0);
    v = v + carry + rp[nl];
    // Finds the carry out of v + carry + rp[nl] without a wider type: a smaller sum means
    // overflow, a larger one none, and an equal one keeps the old carry. For v = 2^32 - 1, carry 1
    // and rp[nl] = 5 the sum is 5 again, and the carry rightly stays 1.
    carry |= (v != rp[nl]);
    carry &= (v <= rp[nl]);
    rp[nl] = v;
  }
  if (bn_wexpand(ret, nl) == nullptr) return 0;
  ret->top = nl;
  ret->neg = r->neg;
  rp = ret->d;
  BN_ULONG* ap = &r->d[nl];
  carry -= bn_sub_words(rp, ap, np, nl);
  for (int i = 0; i < nl; ++i) {
    rp[i] = bn_ct_select(carry, ap[i], rp[i]);
    // The loop above has already turned the low nl words to 0, so r ends up all zero.
    ap[i] = 0;
  }
  return 1;
}

int bn_mul_mont_fixed_top(BIGNUM* r, const BIGNUM* a, const BIGNUM* b, BN_MONT_CTX* mont,
                          BN_CTX* ctx) {
  int num = mont->N.top;
  if (num > 1 && a->top == num && b->top == num) {
    if (bn_wexpand(r, num) == nullptr) return 0;
    // A 0 from here means declined, not failed; the general product below then takes over.
    if (bn_mul_mont(r->d, a->d, b->d, mont->N.d, mont->n0, num)) {
      r->neg = a->neg ^ b->neg;
      r->top = num;
      return 1;
    }
  }
  // The reduction has room for 2 * num words, so a longer product is refused.
  if (a->top + b->top > 2 * num) return 0;
  int ret = 0;
  BN_CTX_start(ctx);
  BIGNUM* tmp = BN_CTX_get(ctx);
  if (tmp != nullptr && (a == b ? bn_sqr_fixed_top(tmp, a, ctx) : bn_mul_fixed_top(tmp, a, b, ctx)) &&
      bn_from_montgomery_word(r, tmp, mont))
    ret = 1;
  BN_CTX_end(ctx);
  return ret;
}

int bn_mul_mont_consttime_fixed_top(BIGNUM* r, const BIGNUM* a, const BIGNUM* b,
                                    BN_MONT_CTX* mont, BN_CTX* ctx) {
  int num = mont->N.top;
  if (a->top != num || b->top != num) return bn_mul_mont_fixed_top(r, a, b, mont, ctx);
  if (bn_wexpand(r, num) == nullptr) return 0;
  // bn_mul_mont_words declines only when its scratch memory cannot be had, hence the malloc error.
  if (!bn_mul_mont(r->d, a->d, b->d, mont->N.d, mont->n0, num) &&
      !bn_mul_mont_words(r->d, a->d, b->d, mont->N.d, mont->n0, num)) {
    bn_raise(BN_F_BN_MOD_EXP_MONT_CONSTTIME, ERR_R_MALLOC_FAILURE, source_path);
    return 0;
  }
  r->neg = a->neg ^ b->neg;
  r->top = num;
  return 1;
}

int bn_to_mont_fixed_top(BIGNUM* r, const BIGNUM* a, BN_MONT_CTX* mont, BN_CTX* ctx) {
  // a * R^2 / R leaves a * R, the Montgomery form of a.
  return bn_mul_mont_fixed_top(r, a, &mont->RR, mont, ctx);
}

int bn_from_mont_fixed_top(BIGNUM* ret, const BIGNUM* a, BN_MONT_CTX* mont, BN_CTX* ctx) {
  int retn = 0;
  BN_CTX_start(ctx);
  BIGNUM* t = BN_CTX_get(ctx);
  // The reduction overwrites its input, so it works on a copy and a stays intact.
  if (t != nullptr && BN_copy(t, a) != nullptr) retn = bn_from_montgomery_word(ret, t, mont);
  BN_CTX_end(ctx);
  return retn;
}

extern "C" {

BN_MONT_CTX* BN_MONT_CTX_new(void) { return mont_new(); }

void BN_MONT_CTX_free(BN_MONT_CTX* mont) {
  if (mont == nullptr) return;
  BN_clear_free(&mont->RR);
  BN_clear_free(&mont->N);
  BN_clear_free(&mont->Ni);
  // A record set up by BN_MONT_CTX_init alone has flags 0 and stays with its owner.
  if (mont->flags & BN_FLG_MALLOCED) CRYPTO_free(mont, source_path, __LINE__);
}

int BN_MONT_CTX_set(BN_MONT_CTX* mont, const BIGNUM* mod, BN_CTX* ctx) {
  if (BN_is_zero(mod)) return 0;
  int ret = 0;
  BN_CTX_start(ctx);
  BIGNUM* Ri = BN_CTX_get(ctx);
  if (Ri == nullptr) goto end;
  if (BN_copy(&mont->N, mod) == nullptr) goto end;
  if (BN_get_flags(mod, BN_FLG_CONSTTIME)) BN_set_flags(&mont->N, BN_FLG_CONSTTIME);
  mont->N.neg = 0;
  // Rounds the bit length up to whole words: 1000 bits give ri = 1024.
  mont->ri = (BN_num_bits(mod) + (BN_BITS2 - 1)) / BN_BITS2 * BN_BITS2;
  if (!compute_n0(mont, mod, Ri, ctx)) goto end;
  {
    BIGNUM* RR = &mont->RR;
    if (!BN_set_word(RR, 0) || !BN_set_bit(RR, mont->ri * 2)) goto end;
    if (!BN_div(nullptr, RR, RR, &mont->N, ctx)) goto end;
    int nw = mont->N.top;
    if (bn_wexpand(RR, nw) == nullptr) goto end;
    // RR is padded to N's word count because bn_mul_mont_fixed_top tries the word routine only
    // when both operands have exactly num words.
    for (int i = RR->top; i < nw; ++i) RR->d[i] = 0;
    RR->top = nw;
  }
  ret = 1;
end:
  BN_CTX_end(ctx);
  return ret;
}

BN_MONT_CTX* BN_MONT_CTX_copy(BN_MONT_CTX* to, BN_MONT_CTX* from) {
  if (to == from) return to;
  if (BN_copy(&to->RR, &from->RR) == nullptr || BN_copy(&to->N, &from->N) == nullptr ||
      BN_copy(&to->Ni, &from->Ni) == nullptr)
    return nullptr;
  // flags is left alone, since it records how the target itself was allocated.
  to->ri = from->ri;
  to->n0[0] = from->n0[0];
  to->n0[1] = from->n0[1];
  return to;
}

BN_MONT_CTX* BN_MONT_CTX_set_locked(BN_MONT_CTX** pmont, CRYPTO_RWLOCK* lock, const BIGNUM* mod,
                                    BN_CTX* ctx) {
  CRYPTO_THREAD_read_lock(lock);
  BN_MONT_CTX* ret = *pmont;
  CRYPTO_THREAD_unlock(lock);
  if (ret != nullptr) return ret;
  ret = mont_new();
  if (ret == nullptr) return nullptr;
  // The context is built outside the lock, so two threads may both get this far. The one that
  // finds *pmont already set frees its own and returns the stored one. Later calls return that
  // context without looking at mod, so a given pmont must go with one modulus.
  if (!BN_MONT_CTX_set(ret, mod, ctx)) {
    BN_MONT_CTX_free(ret);
    return nullptr;
  }
  CRYPTO_THREAD_write_lock(lock);
  if (*pmont != nullptr) {
    BN_MONT_CTX_free(ret);
    ret = *pmont;
  } else {
    *pmont = ret;
  }
  CRYPTO_THREAD_unlock(lock);
  return ret;
}

int BN_mod_mul_montgomery(BIGNUM* r, const BIGNUM* a, const BIGNUM* b, BN_MONT_CTX* mont,
                          BN_CTX* ctx) {
  int ret = bn_mul_mont_fixed_top(r, a, b, mont, ctx);
  // Trimming can leave fewer than num words, and a later product with such a value takes the
  // general path.
  bn_correct_top(r);
  return ret;
}

int BN_to_montgomery(BIGNUM* r, const BIGNUM* a, BN_MONT_CTX* mont, BN_CTX* ctx) {
  return BN_mod_mul_montgomery(r, a, &mont->RR, mont, ctx);
}

int BN_from_montgomery(BIGNUM* r, const BIGNUM* a, BN_MONT_CTX* mont, BN_CTX* ctx) {
  int ret = bn_from_mont_fixed_top(r, a, mont, ctx);
  bn_correct_top(r);
  return ret;
}

}  // extern "C"
