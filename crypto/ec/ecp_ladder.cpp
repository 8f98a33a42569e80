// The prime-field ladder steps: x-only homogeneous coordinates (X : Z) for
// x = X/Z, both working points blinded with random projective factors at
// the start, a fixed sequence of field operations per step, and the y of
// the result recovered from r = kP, s = (k+1)P and P at the end.
#include "crypto/ec/ec_local.h"

namespace {

int mul(const EC_GROUP* g, BIGNUM* r, const BIGNUM* a, const BIGNUM* b, BN_CTX* ctx) {
  return ec_call(g->method->field_mul, g, r, a, b, ctx);
}

int sqr(const EC_GROUP* g, BIGNUM* r, const BIGNUM* a, BN_CTX* ctx) {
  return ec_call(g->method->field_sqr, g, r, a, ctx);
}

int encode(const EC_GROUP* g, BIGNUM* r, const BIGNUM* a, BN_CTX* ctx) {
  return g->method->field_encode == nullptr || ec_call(g->method->field_encode, g, r, a, ctx);
}

int random_nonzero(BIGNUM* r, const BIGNUM* range) {
  do {
    if (!BN_priv_rand_range(r, range)) return 0;
  } while (BN_is_zero(r));
  return 1;
}

}  // namespace

int ec_GFp_simple_ladder_pre(const EC_GROUP* group, EC_POINT* r, EC_POINT* s, EC_POINT* p,
                             BN_CTX* ctx) {
  if (!p->Z_is_one) return 0;
  BIGNUM* t1 = s->Z;
  BIGNUM* t2 = r->Z;
  BIGNUM* t3 = s->X;
  BIGNUM* t4 = r->X;
  BIGNUM* t5 = s->Y;
  const BIGNUM* field = group->field;
  // r = 2p: X = (x^2 - a)^2 - 8·b·x, Z = 4·(x^3 + a·x + b)
  if (!sqr(group, t3, p->X, ctx) || !BN_mod_sub_quick(t4, t3, group->a, field) ||
      !sqr(group, t4, t4, ctx) || !mul(group, t5, p->X, group->b, ctx) ||
      !BN_mod_lshift_quick(t5, t5, 3, field) || !BN_mod_sub_quick(t4, t4, t5, field) ||
      !BN_mod_add_quick(t1, t3, group->a, field) || !mul(group, t2, p->X, t1, ctx) ||
      !BN_mod_add_quick(t2, group->b, t2, field) || !BN_mod_lshift_quick(t2, t2, 2, field)) {
    return 0;
  }
  if (!random_nonzero(r->Y, field) || !random_nonzero(s->Z, field) ||
      !encode(group, r->Y, r->Y, ctx) || !encode(group, s->Z, s->Z, ctx) ||
      !mul(group, r->Z, r->Z, r->Y, ctx) || !mul(group, r->X, r->X, r->Y, ctx) ||
      !mul(group, s->X, p->X, s->Z, ctx)) {
    return 0;
  }
  r->Z_is_one = 0;
  s->Z_is_one = 0;
  return 1;
}

int ec_GFp_simple_ladder_step(const EC_GROUP* group, EC_POINT* r, EC_POINT* s, EC_POINT* p,
                              BN_CTX* ctx) {
  ec_frame frame(ctx);
  BIGNUM* t0 = frame.get();
  BIGNUM* t1 = frame.get();
  BIGNUM* t2 = frame.get();
  BIGNUM* t3 = frame.get();
  BIGNUM* t4 = frame.get();
  BIGNUM* t5 = frame.get();
  BIGNUM* t6 = frame.get();
  if (t6 == nullptr) return 0;
  const BIGNUM* field = group->field;
  // s' from r and s, r' from r alone (differential addition and doubling).
  return mul(group, t6, r->X, s->X, ctx) && mul(group, t0, r->Z, s->Z, ctx) &&
         mul(group, t4, r->X, s->Z, ctx) && mul(group, t3, r->Z, s->X, ctx) &&
         mul(group, t5, group->a, t0, ctx) && BN_mod_add_quick(t5, t6, t5, field) &&
         BN_mod_add_quick(t6, t3, t4, field) && mul(group, t5, t6, t5, ctx) &&
         sqr(group, t0, t0, ctx) && BN_mod_lshift_quick(t2, group->b, 2, field) &&
         mul(group, t0, t2, t0, ctx) && BN_mod_lshift1_quick(t5, t5, field) &&
         BN_mod_sub_quick(t3, t4, t3, field) && sqr(group, s->Z, t3, ctx) &&
         mul(group, t4, s->Z, p->X, ctx) && BN_mod_add_quick(t0, t0, t5, field) &&
         BN_mod_sub_quick(s->X, t0, t4, field) && sqr(group, t4, r->X, ctx) &&
         sqr(group, t5, r->Z, ctx) && mul(group, t6, t5, group->a, ctx) &&
         BN_mod_add_quick(t1, r->X, r->Z, field) && sqr(group, t1, t1, ctx) &&
         BN_mod_sub_quick(t1, t1, t4, field) && BN_mod_sub_quick(t1, t1, t5, field) &&
         BN_mod_sub_quick(t3, t4, t6, field) && sqr(group, t3, t3, ctx) &&
         mul(group, t0, t5, t1, ctx) && mul(group, t0, t2, t0, ctx) &&
         BN_mod_sub_quick(r->X, t3, t0, field) && BN_mod_add_quick(t3, t4, t6, field) &&
         sqr(group, t4, t5, ctx) && mul(group, t4, t4, t2, ctx) &&
         mul(group, t1, t1, t3, ctx) && BN_mod_lshift1_quick(t1, t1, field) &&
         BN_mod_add_quick(r->Z, t4, t1, field);
}

int ec_GFp_simple_ladder_post(const EC_GROUP* group, EC_POINT* r, EC_POINT* s, EC_POINT* p,
                              BN_CTX* ctx) {
  if (BN_is_zero(r->Z)) return EC_POINT_set_to_infinity(group, r);
  if (BN_is_zero(s->Z)) return EC_POINT_copy(r, p) && EC_POINT_invert(group, r, ctx);
  ec_frame frame(ctx);
  BIGNUM* t0 = frame.get();
  BIGNUM* t1 = frame.get();
  BIGNUM* t2 = frame.get();
  BIGNUM* t3 = frame.get();
  BIGNUM* t4 = frame.get();
  BIGNUM* t5 = frame.get();
  BIGNUM* t6 = frame.get();
  if (t6 == nullptr) return 0;
  const BIGNUM* field = group->field;
  const EC_METHOD* m = group->method;
  if (!BN_mod_lshift1_quick(t4, p->Y, field) || !mul(group, t6, r->X, t4, ctx) ||
      !mul(group, t6, s->Z, t6, ctx) || !mul(group, t5, r->Z, t6, ctx) ||  // X4
      !BN_mod_lshift1_quick(t1, group->b, field) || !mul(group, t1, s->Z, t1, ctx) ||
      !sqr(group, t3, r->Z, ctx) || !mul(group, t2, t3, t1, ctx) ||
      !mul(group, t6, r->Z, group->a, ctx) || !mul(group, t1, p->X, r->X, ctx) ||
      !BN_mod_add_quick(t1, t1, t6, field) || !mul(group, t1, s->Z, t1, ctx) ||
      !mul(group, t0, p->X, r->Z, ctx) || !BN_mod_add_quick(t6, r->X, t0, field) ||
      !mul(group, t6, t6, t1, ctx) || !BN_mod_add_quick(t6, t6, t2, field) ||
      !BN_mod_sub_quick(t0, t0, r->X, field) || !sqr(group, t0, t0, ctx) ||
      !mul(group, t0, t0, s->X, ctx) || !BN_mod_sub_quick(t0, t6, t0, field) ||  // Y4
      !mul(group, t1, s->Z, t4, ctx) || !mul(group, t1, t3, t1, ctx)) {        // Z4
    return 0;
  }
  if (m->field_decode != nullptr && !ec_call(m->field_decode, group, t1, t1, ctx)) return 0;
  if (!ec_call(m->field_inv, group, t1, t1, ctx)) return 0;
  if (!encode(group, t1, t1, ctx) || !mul(group, r->X, t5, t1, ctx) ||
      !mul(group, r->Y, t0, t1, ctx)) {
    return 0;
  }
  if (m->field_set_to_one != nullptr ? !ec_call(m->field_set_to_one, group, r->Z, ctx)
                                     : !BN_set_word(r->Z, 1)) {
    return 0;
  }
  r->Z_is_one = 1;
  return 1;
}
