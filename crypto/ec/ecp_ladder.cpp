// The prime-field ladder steps: x-only homogeneous coordinates (X : Z) for
// x = X/Z, both working points blinded with random projective factors at
// the start, a fixed sequence of field operations per step, and the y of
// the result recovered from r = kP, s = (k+1)P and P at the end.
#include <cstdint>

#include "crypto/bn/bn_local.h"
#include "crypto/ec/ec_local.h"
#include "crypto/ec/ecp_fixed.h"
#include "tolvane/crypto.h"

namespace {

// The field operations of the ladder. On the Montgomery method they keep
// every value at the field's word count and take no branch on it (the
// fixed-width kernel of the field where it has one, else the products, sums
// and differences of the fixed-width bignum forms), so that the coordinates
// that the swaps make secret are never normalised; other methods go through
// their field slots.
class ladder_field {
 public:
  ladder_field(const EC_GROUP* g, BN_CTX* ctx)
      : g_(g),
        ctx_(ctx),
        mont_(g->method->field_mul == EC_GFp_mont_method()->field_mul
                  ? static_cast<BN_MONT_CTX*>(g->method_data1)
                  : nullptr),
        prime_(mont_ != nullptr ? g->fixed_prime : EC_FIXED_NONE) {}
  // One wipe of the kernel's scratch for the whole run of operations.
  ~ladder_field() { TOLVANE_cleanse(&work_, sizeof(work_)); }
  ladder_field(const ladder_field&) = delete;
  ladder_field& operator=(const ladder_field&) = delete;

  bool fixed() const { return mont_ != nullptr; }
  int words() const { return bn_get_top(g_->field); }

  int mul(BIGNUM* r, const BIGNUM* a, const BIGNUM* b) const {
    if (kernel_takes(r, a, b)) {
      ec_fixed_mul(prime_, r->d, a->d, b->d, work_);
      return at_width(r);
    }
    if (fixed()) return bn_mul_mont_fixed_top(r, a, b, mont_, ctx_);
    return ec_call(g_->method->field_mul, g_, r, a, b, ctx_);
  }
  int sqr(BIGNUM* r, const BIGNUM* a) const {
    if (kernel_takes(r, a, a)) {
      ec_fixed_sqr(prime_, r->d, a->d, work_);
      return at_width(r);
    }
    if (fixed()) return bn_mul_mont_fixed_top(r, a, a, mont_, ctx_);
    return ec_call(g_->method->field_sqr, g_, r, a, ctx_);
  }
  int add(BIGNUM* r, const BIGNUM* a, const BIGNUM* b) const {
    if (kernel_takes(r, a, b)) {
      ec_fixed_add(prime_, r->d, a->d, b->d, work_);
      return at_width(r);
    }
    if (fixed()) return bn_mod_add_fixed_top(r, a, b, g_->field);
    return BN_mod_add_quick(r, a, b, g_->field);
  }
  int sub(BIGNUM* r, const BIGNUM* a, const BIGNUM* b) const {
    if (kernel_takes(r, a, b)) {
      ec_fixed_sub(prime_, r->d, a->d, b->d);
      return at_width(r);
    }
    if (fixed()) return bn_mod_sub_fixed_top(r, a, b, g_->field);
    return BN_mod_sub_quick(r, a, b, g_->field);
  }
  // r = 2^n · a
  int shift(BIGNUM* r, const BIGNUM* a, int n) const {
    if (!fixed()) return BN_mod_lshift_quick(r, a, n, g_->field);
    if (!add(r, a, a)) return 0;
    for (int i = 1; i < n; ++i) {
      if (!add(r, r, r)) return 0;
    }
    return 1;
  }
  int encode(BIGNUM* r, const BIGNUM* a) const {
    if (fixed()) return bn_to_mont_fixed_top(r, a, mont_, ctx_);
    return g_->method->field_encode == nullptr || ec_call(g_->method->field_encode, g_, r, a, ctx_);
  }
  int decode(BIGNUM* r, const BIGNUM* a) const {
    if (fixed()) return bn_from_mont_fixed_top(r, a, mont_, ctx_);
    return g_->method->field_decode == nullptr || ec_call(g_->method->field_decode, g_, r, a, ctx_);
  }
  // a at the field's word count, spare words zero.
  int widen(BIGNUM* a) const {
    if (!fixed()) return 1;
    const int top = bn_get_top(a);
    if (top > words() || bn_wexpand(a, words()) == nullptr) return 0;
    BN_ULONG* d = bn_get_words(a);
    for (int i = top; i < words(); ++i) d[i] = 0;
    a->top = words();
    return 1;
  }

 private:
  // The kernel takes operands at the field's width, as the ladder keeps
  // them; the word count is public.
  bool kernel_takes(BIGNUM* r, const BIGNUM* a, const BIGNUM* b) const {
    const int n = ec_fixed_words(prime_);
    return n != 0 && a->top == n && b->top == n && bn_wexpand(r, n) != nullptr;
  }
  int at_width(BIGNUM* r) const {
    r->top = ec_fixed_words(prime_);
    r->neg = 0;
    return 1;
  }

  const EC_GROUP* g_;
  BN_CTX* ctx_;
  BN_MONT_CTX* mont_;
  int prime_;
  mutable ec_fixed_work work_;
};

int random_nonzero(BIGNUM* r, const BIGNUM* range) {
  do {
    if (!BN_priv_rand_range(r, range)) return 0;
  } while (BN_is_zero(r));
  return 1;
}

// The curve's coefficients and the base point's coordinates at the field's
// width, as the ladder's fixed-width operations take them.
struct ladder_constants {
  BIGNUM* a;
  BIGNUM* b;
  BIGNUM* x;
  BIGNUM* y;
  bool made(const ladder_field& f, const EC_GROUP* group, const EC_POINT* p) const {
    return y != nullptr && BN_copy(a, group->a) != nullptr && BN_copy(b, group->b) != nullptr &&
           BN_copy(x, p->X) != nullptr && BN_copy(y, p->Y) != nullptr && f.widen(a) &&
           f.widen(b) && f.widen(x) && f.widen(y);
  }
};

ladder_constants take_constants(const ec_frame& frame) {
  BIGNUM* a = frame.get();
  BIGNUM* b = frame.get();
  BIGNUM* x = frame.get();
  return {a, b, x, frame.get()};
}

// Whether the step runs on the field's kernel: the Montgomery method's
// field with one, the working points at its width as the ladder's start
// leaves them, the constants no wider. The word counts are public.
bool kernel_steps(const EC_GROUP* g, const EC_POINT* r, const EC_POINT* s, const EC_POINT* p) {
  if (g->method->field_mul != EC_GFp_mont_method()->field_mul) return false;
  const int n = ec_fixed_words(g->fixed_prime);
  return n != 0 && r->X->top == n && r->Z->top == n && s->X->top == n && s->Z->top == n &&
         g->a->top <= n && g->b->top <= n && p->X->top <= n;
}

// 1 when a's value is zero, computed over all its words.
BN_ULONG is_zero_value(const BIGNUM* a) {
  BN_ULONG acc = 0;
  const BN_ULONG* d = bn_get_words(a);
  for (int i = 0; i < bn_get_top(a); ++i) acc |= d[i];
  return static_cast<BN_ULONG>((static_cast<std::uint64_t>(acc) - 1) >> 63);
}

}  // namespace

int ec_GFp_simple_ladder_pre(const EC_GROUP* group, EC_POINT* r, EC_POINT* s, EC_POINT* p,
                             BN_CTX* ctx) {
  if (!p->Z_is_one) return 0;
  const ladder_field f(group, ctx);
  BIGNUM* t1 = s->Z;
  BIGNUM* t2 = r->Z;
  BIGNUM* t3 = s->X;
  BIGNUM* t4 = r->X;
  BIGNUM* t5 = s->Y;
  const BIGNUM* field = group->field;
  // The base point and the coefficients are public; the random factors
  // are not, so from here on every value is kept at the field's width.
  ec_frame frame(ctx);
  const ladder_constants c = take_constants(frame);
  if (!c.made(f, group, p)) return 0;
  BIGNUM* a = c.a;
  BIGNUM* b = c.b;
  BIGNUM* x = c.x;
  // r = 2p: X = (x^2 - a)^2 - 8·b·x, Z = 4·(x^3 + a·x + b)
  if (!f.sqr(t3, x) || !f.sub(t4, t3, a) || !f.sqr(t4, t4) || !f.mul(t5, x, b) ||
      !f.shift(t5, t5, 3) || !f.sub(t4, t4, t5) || !f.add(t1, t3, a) || !f.mul(t2, x, t1) ||
      !f.add(t2, b, t2) || !f.shift(t2, t2, 2)) {
    return 0;
  }
  if (!random_nonzero(r->Y, field) || !random_nonzero(s->Z, field) || !f.widen(r->Y) ||
      !f.widen(s->Z) || !f.encode(r->Y, r->Y) || !f.encode(s->Z, s->Z) ||
      !f.mul(r->Z, r->Z, r->Y) || !f.mul(r->X, r->X, r->Y) || !f.mul(s->X, x, s->Z) ||
      !f.widen(s->Y)) {
    return 0;
  }
  r->Z_is_one = 0;
  s->Z_is_one = 0;
  return 1;
}

int ec_GFp_simple_ladder_step(const EC_GROUP* group, EC_POINT* r, EC_POINT* s, EC_POINT* p,
                              BN_CTX* ctx) {
  if (kernel_steps(group, r, s, p)) {
    ec_fixed_ladder_step(group->fixed_prime, r->X->d, r->Z->d, s->X->d, s->Z->d, group->a, group->b,
                         p->X);
    return 1;
  }
  const ladder_field f(group, ctx);
  ec_frame frame(ctx);
  BIGNUM* t0 = frame.get();
  BIGNUM* t1 = frame.get();
  BIGNUM* t2 = frame.get();
  BIGNUM* t3 = frame.get();
  BIGNUM* t4 = frame.get();
  BIGNUM* t5 = frame.get();
  BIGNUM* t6 = frame.get();
  const ladder_constants c = take_constants(frame);
  if (t6 == nullptr || !c.made(f, group, p)) return 0;
  BIGNUM* a = c.a;
  BIGNUM* b = c.b;
  BIGNUM* x = c.x;
  // s' from r and s, r' from r alone (differential addition and doubling).
  return f.mul(t6, r->X, s->X) && f.mul(t0, r->Z, s->Z) && f.mul(t4, r->X, s->Z) &&
         f.mul(t3, r->Z, s->X) && f.mul(t5, a, t0) && f.add(t5, t6, t5) && f.add(t6, t3, t4) &&
         f.mul(t5, t6, t5) && f.sqr(t0, t0) && f.shift(t2, b, 2) && f.mul(t0, t2, t0) &&
         f.shift(t5, t5, 1) && f.sub(t3, t4, t3) && f.sqr(s->Z, t3) && f.mul(t4, s->Z, x) &&
         f.add(t0, t0, t5) && f.sub(s->X, t0, t4) && f.sqr(t4, r->X) && f.sqr(t5, r->Z) &&
         f.mul(t6, t5, a) && f.add(t1, r->X, r->Z) && f.sqr(t1, t1) && f.sub(t1, t1, t4) &&
         f.sub(t1, t1, t5) && f.sub(t3, t4, t6) && f.sqr(t3, t3) && f.mul(t0, t5, t1) &&
         f.mul(t0, t2, t0) && f.sub(r->X, t3, t0) && f.add(t3, t4, t6) && f.sqr(t4, t5) &&
         f.mul(t4, t4, t2) && f.mul(t1, t1, t3) && f.shift(t1, t1, 1) && f.add(r->Z, t4, t1);
}

int ec_GFp_simple_ladder_post(const EC_GROUP* group, EC_POINT* r, EC_POINT* s, EC_POINT* p,
                              BN_CTX* ctx) {
  // The result at infinity (k a multiple of the order) or at -p (s at
  // infinity) is the public outcome of the product, not of the scalar.
  if (is_zero_value(r->Z)) return EC_POINT_set_to_infinity(group, r);
  if (is_zero_value(s->Z)) return EC_POINT_copy(r, p) && EC_POINT_invert(group, r, ctx);
  const ladder_field f(group, ctx);
  ec_frame frame(ctx);
  BIGNUM* t0 = frame.get();
  BIGNUM* t1 = frame.get();
  BIGNUM* t2 = frame.get();
  BIGNUM* t3 = frame.get();
  BIGNUM* t4 = frame.get();
  BIGNUM* t5 = frame.get();
  BIGNUM* t6 = frame.get();
  const ladder_constants c = take_constants(frame);
  if (t6 == nullptr || !c.made(f, group, p)) return 0;
  BIGNUM* a = c.a;
  BIGNUM* b = c.b;
  BIGNUM* x = c.x;
  BIGNUM* y = c.y;
  if (!f.shift(t4, y, 1) || !f.mul(t6, r->X, t4) || !f.mul(t6, s->Z, t6) ||
      !f.mul(t5, r->Z, t6) ||  // X4
      !f.shift(t1, b, 1) || !f.mul(t1, s->Z, t1) || !f.sqr(t3, r->Z) || !f.mul(t2, t3, t1) ||
      !f.mul(t6, r->Z, a) || !f.mul(t1, x, r->X) || !f.add(t1, t1, t6) || !f.mul(t1, s->Z, t1) ||
      !f.mul(t0, x, r->Z) || !f.add(t6, r->X, t0) || !f.mul(t6, t6, t1) || !f.add(t6, t6, t2) ||
      !f.sub(t0, t0, r->X) || !f.sqr(t0, t0) || !f.mul(t0, t0, s->X) ||
      !f.sub(t0, t6, t0) ||                                   // Y4
      !f.mul(t1, s->Z, t4) || !f.mul(t1, t3, t1)) {  // Z4
    return 0;
  }
  // 1/Z4 by the method's inversion, on the constant-time path.
  BN_set_flags(t1, BN_FLG_CONSTTIME);
  if (!f.decode(t1, t1) || !ec_call(group->method->field_inv, group, t1, t1, ctx) ||
      !f.widen(t1) || !f.encode(t1, t1) || !f.mul(r->X, t5, t1) || !f.mul(r->Y, t0, t1)) {
    return 0;
  }
  // The product is the result: from here on it is the caller's value.
  bn_correct_top(r->X);
  bn_correct_top(r->Y);
  const EC_METHOD* m = group->method;
  if (m->field_set_to_one != nullptr ? !ec_call(m->field_set_to_one, group, r->Z, ctx)
                                     : !BN_set_word(r->Z, 1)) {
    return 0;
  }
  r->Z_is_one = 1;
  return 1;
}
