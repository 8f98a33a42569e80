// Blinding factors for private-key operations: A = r^e and Ai = r^-1 mod n,
// squared after each use and made afresh every 32 uses.
#include "crypto/bn/bn_ct.h"
#include "crypto/bn/bn_local.h"
#include "frame/callback.h"

namespace {

// Hides the input of a private-key operation by multiplying it with A beforehand and removes the
// effect with Ai afterwards: (n * r^e)^d is n^d * r, and r^-1 cancels the r. The convert functions
// advance the factors first and then multiply, so a matching invert must use the Ai that belonged
// to that convert. None of these functions takes the lock itself; callers who share a blinding
// hold it through BN_BLINDING_lock.
constexpr const char* source_path = "crypto/bn/bn_blind";
constexpr int refresh_period = 32;
constexpr int max_inverse_retries = 32;

}  // namespace

struct bn_blinding_st {
  BIGNUM* A;
  BIGNUM* Ai;
  // Own copy of the public exponent. Without it the factors can only be squared, not made afresh.
  BIGNUM* e;
  BIGNUM* mod;
  CRYPTO_THREAD_ID tid;
  // Updates since the factors were last made; -1 marks factors that have not been used yet.
  int counter;
  unsigned int flags;
  // Borrowed, not freed with the blinding, so it must outlive it. When set, A and Ai are held in
  // Montgomery form.
  BN_MONT_CTX* m_ctx;
  BN_BLINDING_exp_fn bn_mod_exp;
  CRYPTO_RWLOCK* lock;
};

namespace {

// With a Montgomery context, one factor in Montgomery form times a plain n gives a plain product,
// while two such factors give a product still in that form. That is why both uses can share this
// function.
int mod_mul(BIGNUM* r, const BIGNUM* a, const BIGNUM* b, BN_BLINDING* bl, BN_CTX* ctx,
            bool fixed_top) {
  if (bl->m_ctx == nullptr) return BN_mod_mul(r, a, b, bl->mod, ctx);
  return fixed_top ? bn_mul_mont_fixed_top(r, a, b, bl->m_ctx, ctx)
                   : BN_mod_mul_montgomery(r, a, b, bl->m_ctx, ctx);
}

}  // namespace

extern "C" {

BN_BLINDING* BN_BLINDING_new(const BIGNUM* A, const BIGNUM* Ai, BIGNUM* mod) {
  auto* ret = static_cast<BN_BLINDING*>(CRYPTO_zalloc(sizeof(BN_BLINDING), source_path, __LINE__));
  if (ret == nullptr) {
    bn_raise(BN_F_BN_BLINDING_NEW, ERR_R_MALLOC_FAILURE, source_path);
    return nullptr;
  }
  ret->lock = CRYPTO_THREAD_lock_new();
  if (ret->lock == nullptr) {
    bn_raise(BN_F_BN_BLINDING_NEW, ERR_R_MALLOC_FAILURE, source_path);
    CRYPTO_free(ret, source_path, __LINE__);
    return nullptr;
  }
  BN_BLINDING_set_current_thread(ret);
  // The structure starts zeroed, so BN_BLINDING_free can release it at whatever point a copy
  // fails.
  if ((A != nullptr && (ret->A = BN_dup(A)) == nullptr) ||
      (Ai != nullptr && (ret->Ai = BN_dup(Ai)) == nullptr) || (ret->mod = BN_dup(mod)) == nullptr) {
    BN_BLINDING_free(ret);
    return nullptr;
  }
  if (BN_get_flags(mod, BN_FLG_CONSTTIME)) BN_set_flags(ret->mod, BN_FLG_CONSTTIME);
  // Fresh factors need no update before their first use.
  ret->counter = -1;
  return ret;
}

void BN_BLINDING_free(BN_BLINDING* r) {
  if (r == nullptr) return;
  BN_free(r->A);
  BN_free(r->Ai);
  BN_free(r->e);
  BN_free(r->mod);
  CRYPTO_THREAD_lock_free(r->lock);
  CRYPTO_free(r, source_path, __LINE__);
}

int BN_BLINDING_update(BN_BLINDING* b, BN_CTX* ctx) {
  int ret = 0;
  if (b->A == nullptr || b->Ai == nullptr) {
    bn_raise(BN_F_BN_BLINDING_UPDATE, BN_R_NOT_INITIALIZED, source_path);
    goto end;
  }
  // A direct call on unused factors counts from 0, like a first convert.
  if (b->counter == -1) b->counter = 0;
  // The first convert leaves the counter at 0 and each later one adds 1, so the 33rd convert is
  // the first to draw a new r. The null arguments keep the stored exponent, function and context.
  if (++b->counter == refresh_period && b->e != nullptr && !(b->flags & BN_BLINDING_NO_RECREATE)) {
    if (BN_BLINDING_create_param(b, nullptr, nullptr, ctx, nullptr, nullptr) == nullptr) goto end;
  } else if (!(b->flags & BN_BLINDING_NO_UPDATE)) {
    // Squaring both keeps them a pair: (r^e)^2 is (r^2)^e, and (r^-1)^2 is the inverse of r^2.
    if (!mod_mul(b->Ai, b->Ai, b->Ai, b, ctx, true) || !mod_mul(b->A, b->A, b->A, b, ctx, true))
      goto end;
  }
  ret = 1;
end:
  if (b->counter == refresh_period) b->counter = 0;
  return ret;
}

int BN_BLINDING_convert(BIGNUM* n, BN_BLINDING* b, BN_CTX* ctx) {
  return BN_BLINDING_convert_ex(n, nullptr, b, ctx);
}

int BN_BLINDING_convert_ex(BIGNUM* n, BIGNUM* r, BN_BLINDING* b, BN_CTX* ctx) {
  if (b->A == nullptr || b->Ai == nullptr) {
    bn_raise(BN_F_BN_BLINDING_CONVERT_EX, BN_R_NOT_INITIALIZED, source_path);
    return 0;
  }
  if (b->counter == -1)
    b->counter = 0;
  else if (!BN_BLINDING_update(b, ctx))
    return 0;
  // Hands out the Ai that matches this A, so the caller can invert later even if other converts
  // have moved the shared factors on.
  if (r != nullptr && BN_copy(r, b->Ai) == nullptr) return 0;
  return mod_mul(n, n, b->A, b, ctx, false);
}

int BN_BLINDING_invert(BIGNUM* n, BN_BLINDING* b, BN_CTX* ctx) {
  return BN_BLINDING_invert_ex(n, nullptr, b, ctx);
}

int BN_BLINDING_invert_ex(BIGNUM* n, const BIGNUM* r, BN_BLINDING* b, BN_CTX* ctx) {
  if (r == nullptr && (r = b->Ai) == nullptr) {
    bn_raise(BN_F_BN_BLINDING_INVERT_EX, BN_R_NOT_INITIALIZED, source_path);
    return 0;
  }
  if (b->m_ctx == nullptr) return BN_mod_mul(n, n, r, b->mod, ctx);
  // Extend n to r's word count by masks, so that the product takes the
  // same path whatever n's value.
  if (n->dmax >= r->top) {
    int rtop = r->top;
    int ntop = n->top;
    for (int i = 0; i < rtop; ++i) {
      // Words from ntop upwards may hold old data. With 3 words in n and 4 in r, word 3 is cleared
      // and top becomes 4.
      BN_ULONG mask = bn_ct_lt_int(i, ntop);
      n->d[i] &= mask;
    }
    BN_ULONG larger = bn_ct_lt_int(ntop, rtop);
    // The length only grows here; an n longer than r keeps its own.
    n->top = bn_ct_select_int(larger, rtop, ntop);
  }
  return BN_mod_mul_montgomery(n, n, r, b->m_ctx, ctx);
}

int BN_BLINDING_is_current_thread(BN_BLINDING* b) {
  return CRYPTO_THREAD_compare_id(CRYPTO_THREAD_get_current_id(), b->tid);
}

void BN_BLINDING_set_current_thread(BN_BLINDING* b) { b->tid = CRYPTO_THREAD_get_current_id(); }

int BN_BLINDING_lock(BN_BLINDING* b) { return CRYPTO_THREAD_write_lock(b->lock); }

int BN_BLINDING_unlock(BN_BLINDING* b) { return CRYPTO_THREAD_unlock(b->lock); }

unsigned int BN_BLINDING_get_flags(const BN_BLINDING* b) { return b->flags; }

// Replaces the whole set of flags, so keep the old ones by passing them back in.
void BN_BLINDING_set_flags(BN_BLINDING* b, unsigned int flags) { b->flags = flags; }

// Fills b, or a new blinding when b is null, with a random r. The modulus m is read only for a new
// blinding, since an existing one uses its own copy. On failure a new blinding is freed, but b
// stays with its caller.
BN_BLINDING* BN_BLINDING_create_param(BN_BLINDING* b, const BIGNUM* e, BIGNUM* m, BN_CTX* ctx,
                                      BN_BLINDING_exp_fn bn_mod_exp, BN_MONT_CTX* m_ctx) {
  BN_BLINDING* ret = b != nullptr ? b : BN_BLINDING_new(nullptr, nullptr, m);
  if (ret == nullptr) return nullptr;
  if ((ret->A == nullptr && (ret->A = BN_new()) == nullptr) ||
      (ret->Ai == nullptr && (ret->Ai = BN_new()) == nullptr))
    goto err;
  if (e != nullptr) {
    BN_free(ret->e);
    ret->e = BN_dup(e);
  }
  // Catches both a failed copy and an exponent that was never given.
  if (ret->e == nullptr) goto err;
  if (bn_mod_exp != nullptr) ret->bn_mod_exp = bn_mod_exp;
  if (m_ctx != nullptr) ret->m_ctx = m_ctx;
  for (int retry = 0;; ++retry) {
    if (!BN_priv_rand_range(ret->A, ret->mod)) goto err;
    int noinv = 0;
    // Ai must be taken while A is still the plain r, because the next step overwrites A with r^e.
    if (bn_mod_inverse_flagged(ret->Ai, ret->A, ret->mod, ctx, &noinv) != nullptr) break;
    // Only an r without an inverse is worth another draw; other failures end the work.
    if (!noinv) goto err;
    if (retry == max_inverse_retries) {
      bn_raise(BN_F_BN_BLINDING_CREATE_PARAM, BN_R_TOO_MANY_ITERATIONS, source_path);
      goto err;
    }
  }
  if (ret->bn_mod_exp != nullptr && ret->m_ctx != nullptr) {
    if (!frame::invoke_callback(ret->bn_mod_exp, ret->A, static_cast<const BIGNUM*>(ret->A),
                                static_cast<const BIGNUM*>(ret->e),
                                static_cast<const BIGNUM*>(ret->mod), ctx, ret->m_ctx))
      goto err;
  } else if (!BN_mod_exp(ret->A, ret->A, ret->e, ret->mod, ctx)) {
    goto err;
  }
  // Done last, as the inverse and the exponentiation above work on plain values.
  if (ret->m_ctx != nullptr && (!bn_to_mont_fixed_top(ret->Ai, ret->Ai, ret->m_ctx, ctx) ||
                                !bn_to_mont_fixed_top(ret->A, ret->A, ret->m_ctx, ctx)))
    goto err;
  return ret;
err:
  if (b == nullptr) BN_BLINDING_free(ret);
  return nullptr;
}

}  // extern "C"
