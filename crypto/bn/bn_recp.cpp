// Reciprocal contexts: division by a fixed divisor through a cached
// floor(2^k / N), for any non-zero divisor.
#include "crypto/bn/bn_local.h"

namespace {
// Replaces repeated long division by one divisor with multiplications and shifts. Setting a
// context stores the divisor and drops the old reciprocal; the first division that needs one
// computes it, and later divisions reuse it while the required shift stays the same. Modular
// multiplication forms the full product and hands it to the division for its remainder. A context
// holds this changing cache, so a division writes to it.
constexpr const char* source_path = "crypto/bn/bn_recp";
}

void BN_RECP_CTX_init(BN_RECP_CTX* recp) {
  bn_init(&recp->N);
  bn_init(&recp->Nr);
  recp->num_bits = 0;
  recp->shift = 0;
  recp->flags = 0;
}

extern "C" {

BN_RECP_CTX* BN_RECP_CTX_new(void) {
  auto* ret = static_cast<BN_RECP_CTX*>(CRYPTO_zalloc(sizeof(BN_RECP_CTX), source_path, __LINE__));
  if (ret == nullptr) {
    bn_raise(BN_F_BN_RECP_CTX_NEW, ERR_R_MALLOC_FAILURE, source_path);
    return nullptr;
  }
  BN_RECP_CTX_init(ret);
  // Set after the init call, which clears flags. BN_RECP_CTX_free releases the record itself only
  // when this bit is present, so a context initialised in the caller's storage loses just its
  // numbers.
  ret->flags = BN_FLG_MALLOCED;
  return ret;
}

void BN_RECP_CTX_free(BN_RECP_CTX* recp) {
  if (recp == nullptr) return;
  BN_free(&recp->N);
  BN_free(&recp->Nr);
  if (recp->flags & BN_FLG_MALLOCED) CRYPTO_free(recp, source_path, __LINE__);
}

int BN_RECP_CTX_set(BN_RECP_CTX* recp, const BIGNUM* d, BN_CTX* /*ctx*/) {
  if (BN_copy(&recp->N, d) == nullptr) return 0;
  BN_zero_ex(&recp->Nr);
  recp->num_bits = BN_num_bits(d);
  // Zero marks the reciprocal as not yet computed: a non-zero divisor needs a shift of at least 2,
  // so the next full division rebuilds Nr.
  recp->shift = 0;
  return 1;
}

// Sets r to floor(2^len / m) and returns len, which the caller stores as the cached shift. A
// failure returns -1, which matches no real shift and so forces a rebuild next time.
int BN_reciprocal(BIGNUM* r, const BIGNUM* m, int len, BN_CTX* ctx) {
  int ret = -1;
  BN_CTX_start(ctx);
  BIGNUM* t = BN_CTX_get(ctx);
  if (t != nullptr && BN_set_bit(t, len) && BN_div(r, nullptr, t, m, ctx)) ret = len;
  BN_CTX_end(ctx);
  return ret;
}

int BN_div_recp(BIGNUM* dv, BIGNUM* rem, const BIGNUM* m, BN_RECP_CTX* recp, BN_CTX* ctx) {
  int ret = 0;
  BN_CTX_start(ctx);
  BIGNUM* d = dv != nullptr ? dv : BN_CTX_get(ctx);
  BIGNUM* r = rem != nullptr ? rem : BN_CTX_get(ctx);
  BIGNUM* a = BN_CTX_get(ctx);
  BIGNUM* b = BN_CTX_get(ctx);
  if (b == nullptr || d == nullptr || r == nullptr) goto end;
  // A dividend smaller in magnitude than the divisor is its own remainder, sign included, and
  // needs no reciprocal.
  if (BN_ucmp(m, &recp->N) < 0) {
    if (!BN_set_word(d, 0) || BN_copy(r, m) == nullptr) goto end;
    ret = 1;
    goto end;
  }
  {
    int i = BN_num_bits(m);
    int j = recp->num_bits << 1;
    if (j > i) i = j;
    if (i != recp->shift) recp->shift = BN_reciprocal(&recp->Nr, &recp->N, i, ctx);
    if (recp->shift == -1) goto end;
    // d = ((m >> num_bits) * Nr) >> (i - num_bits), at most 3 short of the
    // quotient.
    if (!BN_rshift(a, m, recp->num_bits) || !BN_mul(b, a, &recp->Nr, ctx) ||
        !BN_rshift(d, b, i - recp->num_bits))
      goto end;
    d->neg = 0;
    if (!BN_mul(b, &recp->N, d, ctx) || !BN_usub(r, m, b)) goto end;
    r->neg = 0;
    int corrections = 0;
    // Each pass moves one N from the remainder to the quotient. For 63 / 7 the shift is 6 and Nr =
    // 9, so d starts at (7 * 9) >> 3 = 7 with r = 14; two passes give 9 and 0. A fourth pass would
    // mean that Nr does not belong to N.
    while (BN_ucmp(r, &recp->N) >= 0) {
      if (corrections++ > 2) {
        bn_raise(BN_F_BN_DIV_RECP, BN_R_BAD_RECIPROCAL, source_path);
        goto end;
      }
      if (!BN_usub(r, r, &recp->N) || !BN_add_word(d, 1)) goto end;
    }
    // Division truncates toward zero: the remainder takes the dividend's sign, and zero is never
    // negative.
    r->neg = BN_is_zero(r) ? 0 : m->neg;
    d->neg = m->neg ^ recp->N.neg;
  }
  ret = 1;
end:
  BN_CTX_end(ctx);
  return ret;
}

int BN_mod_mul_reciprocal(BIGNUM* r, const BIGNUM* x, const BIGNUM* y, BN_RECP_CTX* recp,
                          BN_CTX* ctx) {
  int ret = 0;
  BN_CTX_start(ctx);
  BIGNUM* a = BN_CTX_get(ctx);
  if (a == nullptr) goto end;
  {
    const BIGNUM* ca = x;
    // A null y means that x is only reduced. Squaring is chosen by pointer identity, not by equal
    // values.
    if (y != nullptr) {
      if (!(x == y ? BN_sqr(a, x, ctx) : BN_mul(a, x, y, ctx))) goto end;
      ca = a;
    }
    ret = BN_div_recp(nullptr, r, ca, recp, ctx);
  }
end:
  BN_CTX_end(ctx);
  return ret;
}

}  // extern "C"
