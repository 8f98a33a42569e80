// The López–Dahab steps of the ladder on binary curves: x-only projective
// coordinates (X : Z) for x = X/Z, both working points blinded with random
// Z at the start, six products, five squares and three sums per step, and
// y of the result recovered from r = kP, s = (k+1)P and P with one
// inversion at the end.
#include "crypto/ec/ec2_local.h"

namespace {

constexpr const char source_path[] = "crypto/ec/ec2_ladder";

class field_ops {
 public:
  field_ops(const EC_GROUP* g, BN_CTX* ctx) : g_(g), ctx_(ctx) {}
  bool mul(BIGNUM* r, const BIGNUM* a, const BIGNUM* b) const {
    return ec_call(g_->method->field_mul, g_, r, a, b, ctx_) != 0;
  }
  bool sqr(BIGNUM* r, const BIGNUM* a) const { return ec_call(g_->method->field_sqr, g_, r, a, ctx_) != 0; }
  static bool add(BIGNUM* r, const BIGNUM* a, const BIGNUM* b) { return BN_GF2m_add(r, a, b) != 0; }
  bool inv(BIGNUM* r, const BIGNUM* a) const { return ec_call(g_->method->field_inv, g_, r, a, ctx_) != 0; }
  // A non-zero random field element for blinding, in the method's field
  // form when it has one.
  bool random_nonzero(BIGNUM* r) const {
    const int bits = BN_num_bits(g_->field) - 1;
    do {
      if (!BN_priv_rand(r, bits, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY)) {
        ec_raise(EC_F_EC_GF2M_SIMPLE_LADDER_PRE, ERR_R_BN_LIB, source_path, __LINE__);
        return false;
      }
    } while (BN_is_zero(r));
    return g_->method->field_encode == nullptr || ec_call(g_->method->field_encode, g_, r, r, ctx_);
  }

 private:
  const EC_GROUP* g_;
  BN_CTX* ctx_;
};

}  // namespace

int ec_GF2m_simple_ladder_pre(const EC_GROUP* group, EC_POINT* r, EC_POINT* s, EC_POINT* p, BN_CTX* ctx) {
  if (!p->Z_is_one) return 0;
  const field_ops f(group, ctx);
  // s = (x·Z : Z) for a random Z; r = 2p = (x^4 + b : x^2), scaled by a
  // random λ kept in r.Y until the product.
  if (!f.random_nonzero(s->Z) || !f.mul(s->X, p->X, s->Z) || !f.random_nonzero(r->Y) || !f.sqr(r->Z, p->X) ||
      !f.sqr(r->X, r->Z) || !f.add(r->X, r->X, group->b) || !f.mul(r->Z, r->Z, r->Y) || !f.mul(r->X, r->X, r->Y))
    return 0;
  r->Z_is_one = 0;
  s->Z_is_one = 0;
  return 1;
}

// s = r + s (their difference is always p) and r = 2r, with r.Y and s.Y as
// scratch.
int ec_GF2m_simple_ladder_step(const EC_GROUP* group, EC_POINT* r, EC_POINT* s, EC_POINT* p, BN_CTX* ctx) {
  const field_ops f(group, ctx);
  return f.mul(r->Y, r->Z, s->X) && f.mul(s->X, r->X, s->Z) && f.sqr(s->Y, r->Z) && f.sqr(r->Z, r->X) &&
         f.add(s->Z, r->Y, s->X) && f.sqr(s->Z, s->Z) && f.mul(s->X, r->Y, s->X) && f.mul(r->Y, s->Z, p->X) &&
         f.add(s->X, s->X, r->Y) && f.sqr(r->Y, r->Z) && f.mul(r->Z, r->Z, s->Y) && f.sqr(s->Y, s->Y) &&
         f.mul(s->Y, s->Y, group->b) && f.add(r->X, r->Y, s->Y);
}

// x1 = X1/Z1, y1 = (x + x1)·((X1 + x·Z1)(X2 + x·Z2) + (x^2 + y)·Z1·Z2) / (x·Z1·Z2) + y.
int ec_GF2m_simple_ladder_post(const EC_GROUP* group, EC_POINT* r, EC_POINT* s, EC_POINT* p, BN_CTX* ctx) {
  if (BN_is_zero(r->Z)) return EC_POINT_set_to_infinity(group, r);
  if (BN_is_zero(s->Z)) {
    if (!EC_POINT_copy(r, p) || !EC_POINT_invert(group, r, ctx)) {
      ec_raise(EC_F_EC_GF2M_SIMPLE_LADDER_POST, ERR_R_EC_LIB, source_path, __LINE__);
      return 0;
    }
    return 1;
  }
  ec_frame frame(ctx);
  BIGNUM* t0 = frame.get();
  BIGNUM* t1 = frame.get();
  BIGNUM* t2 = frame.get();
  if (t2 == nullptr) {
    ec_raise(EC_F_EC_GF2M_SIMPLE_LADDER_POST, ERR_R_MALLOC_FAILURE, source_path, __LINE__);
    return 0;
  }
  const field_ops f(group, ctx);
  if (!f.mul(t0, r->Z, s->Z) || !f.mul(t1, p->X, r->Z) || !f.add(t1, r->X, t1) || !f.mul(t2, p->X, s->Z) ||
      !f.mul(r->Z, r->X, t2) || !f.add(t2, t2, s->X) || !f.mul(t1, t1, t2) || !f.sqr(t2, p->X) ||
      !f.add(t2, p->Y, t2) || !f.mul(t2, t2, t0) || !f.add(t1, t2, t1) || !f.mul(t2, p->X, t0) || !f.inv(t2, t2) ||
      !f.mul(t1, t1, t2) || !f.mul(r->X, r->Z, t2) || !f.add(t2, p->X, r->X) || !f.mul(t2, t2, t1) ||
      !f.add(r->Y, p->Y, t2) || !BN_set_word(r->Z, 1))
    return 0;
  r->Z_is_one = 1;
  BN_set_negative(r->X, 0);
  BN_set_negative(r->Y, 0);
  return 1;
}
