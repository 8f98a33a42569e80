// Point slots of the prime-field methods: Jacobian coordinates (X, Y, Z)
// for the affine point (X/Z^2, Y/Z^3), Z = 0 at infinity; all arithmetic
// through the method's field slots, so plain and Montgomery form share it.
#include "crypto/ec/ec_local.h"

namespace {

// Creates, converts, adds, doubles and compares prime-field points, reaching products, squares and
// inversions through small wrappers over the method's slots. Sums and differences act on stored
// values directly, since adding encoded values gives the encoded sum. Z_is_one is shared state: it
// lets formulas skip multiplications by Z, so a function that writes Z must keep it in step.
// Arithmetic leaves results with a general Z, and the affine functions later remove it at the cost
// of an inversion. Coordinates are expected to be reduced below p, because equality and zero tests
// compare them directly.
constexpr const char* source_path = "crypto/ec/ecp_points";

int field_mul(const EC_GROUP* g, BIGNUM* r, const BIGNUM* a, const BIGNUM* b, BN_CTX* ctx) {
  return ec_call(g->method->field_mul, g, r, a, b, ctx);
}

int field_sqr(const EC_GROUP* g, BIGNUM* r, const BIGNUM* a, BN_CTX* ctx) {
  return ec_call(g->method->field_sqr, g, r, a, ctx);
}

// v in the method's representation (a plain copy without field_encode).
int field_encode(const EC_GROUP* g, BIGNUM* r, const BIGNUM* v, BN_CTX* ctx) {
  if (g->method->field_encode == nullptr) return BN_copy(r, v) != nullptr;
  return ec_call(g->method->field_encode, g, r, v, ctx);
}

// The reverse of field_encode: gives the plain residue, or a copy when the method stores plain
// values.
int field_decode(const EC_GROUP* g, BIGNUM* r, const BIGNUM* v, BN_CTX* ctx) {
  if (g->method->field_decode == nullptr) return BN_copy(r, v) != nullptr;
  return ec_call(g->method->field_decode, g, r, v, ctx);
}

// One in the method's representation. Under Montgomery form this is R mod p, so writing the
// integer 1 into Z would be wrong there.
int field_one(const EC_GROUP* g, BIGNUM* r, BN_CTX* ctx) {
  if (g->method->field_set_to_one == nullptr) return BN_set_word(r, 1);
  return ec_call(g->method->field_set_to_one, g, r, ctx);
}

}  // namespace

int ec_GFp_simple_point_init(EC_POINT* point) {
  point->X = BN_new();
  point->Y = BN_new();
  point->Z = BN_new();
  point->Z_is_one = 0;
  // Any single failure releases all three; BN_free accepts null, so it does not matter which
  // allocation failed.
  if (point->X == nullptr || point->Y == nullptr || point->Z == nullptr) {
    BN_free(point->X);
    BN_free(point->Y);
    BN_free(point->Z);
    return 0;
  }
  return 1;
}

void ec_GFp_simple_point_finish(EC_POINT* point) {
  BN_free(point->X);
  BN_free(point->Y);
  BN_free(point->Z);
}

void ec_GFp_simple_point_clear_finish(EC_POINT* point) {
  BN_clear_free(point->X);
  BN_clear_free(point->Y);
  BN_clear_free(point->Z);
  point->Z_is_one = 0;
}

// The flag travels with Z, otherwise the copy could be treated as affine with a Z that is not one.
int ec_GFp_simple_point_copy(EC_POINT* dest, const EC_POINT* src) {
  if (BN_copy(dest->X, src->X) == nullptr || BN_copy(dest->Y, src->Y) == nullptr ||
      BN_copy(dest->Z, src->Z) == nullptr) {
    return 0;
  }
  dest->curve_name = src->curve_name;
  dest->Z_is_one = src->Z_is_one;
  return 1;
}

// Z = 0 alone marks infinity; X and Y keep their old values and carry no meaning. The flag is
// cleared because zero is not one.
int ec_GFp_simple_point_set_to_infinity(const EC_GROUP*, EC_POINT* point) {
  point->Z_is_one = 0;
  BN_zero_ex(point->Z);
  return 1;
}

// Each coordinate is optional, and a null one leaves the stored value as it was. Inputs may be
// negative or larger than p: they are reduced first and then encoded.
int ec_GFp_simple_set_Jprojective_coordinates_GFp(const EC_GROUP* group, EC_POINT* point,
                                                  const BIGNUM* x, const BIGNUM* y,
                                                  const BIGNUM* z, BN_CTX* ctx) {
  ec_scratch scratch(ctx);
  if (!scratch) return 0;
  ctx = scratch.get();
  const BIGNUM* p = group->field;
  if (x != nullptr &&
      (!BN_nnmod(point->X, x, p, ctx) || !field_encode(group, point->X, point->X, ctx))) {
    return 0;
  }
  if (y != nullptr &&
      (!BN_nnmod(point->Y, y, p, ctx) || !field_encode(group, point->Y, point->Y, ctx))) {
    return 0;
  }
  if (z != nullptr) {
    if (!BN_nnmod(point->Z, z, p, ctx)) return 0;
    // Tested before encoding, while Z is still a plain residue; afterwards one would look like R
    // mod p.
    const int is_one = BN_is_one(point->Z);
    if (group->method->field_encode != nullptr) {
      // The method's ready-made one replaces a conversion in the common affine case.
      if (is_one && group->method->field_set_to_one != nullptr) {
        if (!field_one(group, point->Z, ctx)) return 0;
      } else if (!field_encode(group, point->Z, point->Z, ctx)) {
        return 0;
      }
    }
    point->Z_is_one = is_one;
  }
  return 1;
}

int ec_GFp_simple_get_Jprojective_coordinates_GFp(const EC_GROUP* group, const EC_POINT* point,
                                                  BIGNUM* x, BIGNUM* y, BIGNUM* z,
                                                  BN_CTX* ctx) {
  ec_scratch scratch(ctx);
  // A context is required only when decoding takes place; plain coordinates are simply copied.
  if (group->method->field_decode != nullptr && !scratch) return 0;
  return (x == nullptr || field_decode(group, x, point->X, scratch.get())) &&
         (y == nullptr || field_decode(group, y, point->Y, scratch.get())) &&
         (z == nullptr || field_decode(group, z, point->Z, scratch.get()));
}

int ec_GFp_simple_point_set_affine_coordinates(const EC_GROUP* group, EC_POINT* point,
                                               const BIGNUM* x, const BIGNUM* y, BN_CTX* ctx) {
  if (x == nullptr || y == nullptr) {
    ec_raise(EC_F_EC_GFP_SIMPLE_POINT_SET_AFFINE_COORDINATES, ERR_R_PASSED_NULL_PARAMETER,
             source_path);
    return 0;
  }
  // An affine point is the Jacobian point with Z = 1, so reduction, encoding and the flag are all
  // handled by the projective setter.
  return EC_POINT_set_Jprojective_coordinates_GFp(group, point, x, y, BN_value_one(), ctx);
}

// Returns plain x = X/Z^2 and y = Y/Z^3; either output may be null. Infinity has no affine form
// and is an error.
int ec_GFp_simple_point_get_affine_coordinates(const EC_GROUP* group, const EC_POINT* point,
                                               BIGNUM* x, BIGNUM* y, BN_CTX* ctx) {
  if (EC_POINT_is_at_infinity(group, point)) {
    ec_raise(EC_F_EC_GFP_SIMPLE_POINT_GET_AFFINE_COORDINATES, EC_R_POINT_AT_INFINITY,
             source_path);
    return 0;
  }
  ec_scratch scratch(ctx);
  if (!scratch) return 0;
  ctx = scratch.get();
  ec_frame frame(ctx);
  BIGNUM* Z = frame.get();
  BIGNUM* Z1 = frame.get();
  BIGNUM* Z2 = frame.get();
  BIGNUM* Z3 = frame.get();
  // Testing the last temporary is enough, as BN_CTX_get keeps failing once it has failed. Z is
  // decoded so that the test for one and the inversion see the plain value.
  if (Z3 == nullptr || !field_decode(group, Z, point->Z, ctx)) return 0;
  // With Z = 1 the coordinates are affine already, so the inversion is skipped and only decoding
  // remains.
  if (BN_is_one(Z)) {
    return (x == nullptr || field_decode(group, x, point->X, ctx)) &&
           (y == nullptr || field_decode(group, y, point->Y, ctx));
  }
  if (!ec_call(group->method->field_inv, group, Z1, Z, ctx)) {
    ec_raise(EC_F_EC_GFP_SIMPLE_POINT_GET_AFFINE_COORDINATES, ERR_R_BN_LIB, source_path);
    return 0;
  }
  const BIGNUM* p = group->field;
  // With an encoding, X and Y carry the factor R and the plain Z2, Z3 make
  // the Montgomery products come out plain.
  const bool encoded = group->method->field_encode != nullptr;
  // Z1 is plain here. Under an encoding the square must stay plain too, and the method's own
  // squaring would divide it by R.
  if (encoded ? !BN_mod_sqr(Z2, Z1, p, ctx) : !field_sqr(group, Z2, Z1, ctx)) return 0;
  // For encoded X this is (X·R)·Z2/R = X·Z2, so the product also does the decoding.
  if (x != nullptr && !field_mul(group, x, point->X, Z2, ctx)) return 0;
  if (y != nullptr) {
    if (encoded ? !BN_mod_mul(Z3, Z2, Z1, p, ctx) : !field_mul(group, Z3, Z2, Z1, ctx)) return 0;
    if (!field_mul(group, y, point->Y, Z3, ctx)) return 0;
  }
  return 1;
}

// Jacobian addition. r may be a or b: by the time r is written, everything still needed has been
// moved into the temporaries. The general formula breaks down for equal points and for infinity,
// so these cases are sorted out separately.
int ec_GFp_simple_add(const EC_GROUP* group, EC_POINT* r, const EC_POINT* a, const EC_POINT* b,
                      BN_CTX* ctx) {
  if (a == b) return EC_POINT_dbl(group, r, a, ctx);
  // Infinity is the neutral element, so the sum is the other operand.
  if (EC_POINT_is_at_infinity(group, a)) return EC_POINT_copy(r, b);
  if (EC_POINT_is_at_infinity(group, b)) return EC_POINT_copy(r, a);
  ec_scratch scratch(ctx);
  if (!scratch) return 0;
  ctx = scratch.get();
  ec_frame frame(ctx);
  BIGNUM* n0 = frame.get();
  BIGNUM* n1 = frame.get();
  BIGNUM* n2 = frame.get();
  BIGNUM* n3 = frame.get();
  BIGNUM* n4 = frame.get();
  BIGNUM* n5 = frame.get();
  BIGNUM* n6 = frame.get();
  if (n6 == nullptr) return 0;
  const BIGNUM* p = group->field;

  // n1 = U1 = X1·Z2^2, n2 = S1 = Y1·Z2^3
  if (b->Z_is_one) {
    // With Z2 = 1 both multipliers are one, which saves a squaring and three products.
    if (BN_copy(n1, a->X) == nullptr || BN_copy(n2, a->Y) == nullptr) return 0;
  } else if (!field_sqr(group, n0, b->Z, ctx) || !field_mul(group, n1, a->X, n0, ctx) ||
             !field_mul(group, n0, n0, b->Z, ctx) || !field_mul(group, n2, a->Y, n0, ctx)) {
    return 0;
  }
  // n3 = U2 = X2·Z1^2, n4 = S2 = Y2·Z1^3
  if (a->Z_is_one) {
    if (BN_copy(n3, b->X) == nullptr || BN_copy(n4, b->Y) == nullptr) return 0;
  } else if (!field_sqr(group, n0, a->Z, ctx) || !field_mul(group, n3, b->X, n0, ctx) ||
             !field_mul(group, n0, n0, a->Z, ctx) || !field_mul(group, n4, b->Y, n0, ctx)) {
    return 0;
  }
  // n5 = H = U1 - U2, n6 = R = S1 - S2
  if (!BN_mod_sub_quick(n5, n1, n3, p) || !BN_mod_sub_quick(n6, n2, n4, p)) return 0;
  // Since U1 and U2 are x1 and x2 scaled by the same factor, H = 0 means equal x. Equal y as well
  // calls for doubling, where the addition formula would give Z = 0.
  if (BN_is_zero(n5)) {
    if (BN_is_zero(n6)) {
      // The same point.
      return EC_POINT_dbl(group, r, a, ctx);
    }
    // Equal x and different y means b = -a, so the sum is infinity.
    BN_zero_ex(r->Z);
    r->Z_is_one = 0;
    return 1;
  }
  // n1 = T = U1 + U2, n2 = M = S1 + S2
  if (!BN_mod_add_quick(n1, n1, n3, p) || !BN_mod_add_quick(n2, n2, n4, p)) return 0;
  // Z3 = Z1·Z2·H
  if (a->Z_is_one && b->Z_is_one) {
    // Each Z known to be one drops out of the product: with both one, Z3 is just H.
    if (BN_copy(r->Z, n5) == nullptr) return 0;
  } else {
    if (a->Z_is_one) {
      if (BN_copy(n0, b->Z) == nullptr) return 0;
    } else if (b->Z_is_one) {
      if (BN_copy(n0, a->Z) == nullptr) return 0;
    } else if (!field_mul(group, n0, a->Z, b->Z, ctx)) {
      return 0;
    }
    if (!field_mul(group, r->Z, n0, n5, ctx)) return 0;
  }
  r->Z_is_one = 0;
  // X3 = R^2 - T·H^2
  if (!field_sqr(group, n0, n6, ctx) || !field_sqr(group, n4, n5, ctx) ||
      !field_mul(group, n3, n1, n4, ctx) || !BN_mod_sub_quick(r->X, n0, n3, p)) {
    return 0;
  }
  // n0 = V = T·H^2 - 2·X3
  if (!BN_mod_lshift1_quick(n0, r->X, p) || !BN_mod_sub_quick(n0, n3, n0, p)) return 0;
  // Y3 = (R·V - M·H^3) / 2
  if (!field_mul(group, n0, n0, n6, ctx) || !field_mul(group, n5, n4, n5, ctx) ||
      !field_mul(group, n1, n2, n5, ctx) || !BN_mod_sub_quick(n0, n0, n1, p)) {
    return 0;
  }
  // Halving modulo an odd p: an odd value first gets p added to become even. With p = 7, 3 becomes
  // 10 and then 5, and 2·5 = 10 leaves 3. The sum is below 2p, so the half is below p and needs no
  // further reduction.
  if (BN_is_odd(n0) && !BN_add(n0, n0, p)) return 0;
  return BN_rshift1(r->Y, n0);
}

// Jacobian doubling; r may be a, since each coordinate of a is read for the last time before its
// place is overwritten. On y^2 = x^3 + 2x + 3 mod 97, the point (3, 6, 1) gives M = 29, S = 44 and
// the result (74, 14, 12), which is (80, 10) in affine form. A point with Y = 0 yields Z = 0, so
// it doubles to infinity without a special case.
int ec_GFp_simple_dbl(const EC_GROUP* group, EC_POINT* r, const EC_POINT* a, BN_CTX* ctx) {
  if (EC_POINT_is_at_infinity(group, a)) {
    BN_zero_ex(r->Z);
    r->Z_is_one = 0;
    return 1;
  }
  ec_scratch scratch(ctx);
  if (!scratch) return 0;
  ctx = scratch.get();
  ec_frame frame(ctx);
  BIGNUM* n0 = frame.get();
  BIGNUM* n1 = frame.get();
  BIGNUM* n2 = frame.get();
  BIGNUM* n3 = frame.get();
  if (n3 == nullptr) return 0;
  const BIGNUM* p = group->field;

  // n1 = M
  if (a->Z_is_one) {
    // M is the slope numerator 3·X^2 + a·Z^4. For Z = 1 the last factor vanishes and a is added as
    // it stands.
    if (!field_sqr(group, n0, a->X, ctx) || !BN_mod_lshift1_quick(n1, n0, p) ||
        !BN_mod_add_quick(n0, n0, n1, p) || !BN_mod_add_quick(n1, n0, group->a, p)) {
      return 0;
    }
  } else if (group->a_is_minus3) {
    // For a = -3, M factors as 3·(X + Z^2)·(X - Z^2), which replaces two squarings and the product
    // with a by one multiplication.
    if (!field_sqr(group, n1, a->Z, ctx) || !BN_mod_add_quick(n0, a->X, n1, p) ||
        !BN_mod_sub_quick(n2, a->X, n1, p) || !field_mul(group, n1, n0, n2, ctx) ||
        !BN_mod_lshift1_quick(n0, n1, p) || !BN_mod_add_quick(n1, n0, n1, p)) {
      return 0;
    }
  } else if (!field_sqr(group, n0, a->X, ctx) || !BN_mod_lshift1_quick(n1, n0, p) ||
             !BN_mod_add_quick(n0, n0, n1, p) || !field_sqr(group, n1, a->Z, ctx) ||
             !field_sqr(group, n1, n1, ctx) || !field_mul(group, n1, n1, group->a, ctx) ||
             !BN_mod_add_quick(n1, n1, n0, p)) {
    return 0;
  }
  // Z3 = 2·Y·Z
  if (a->Z_is_one) {
    // The factor Z is one, so Y alone is doubled.
    if (BN_copy(n0, a->Y) == nullptr) return 0;
  } else if (!field_mul(group, n0, a->Y, a->Z, ctx)) {
    return 0;
  }
  if (!BN_mod_lshift1_quick(r->Z, n0, p)) return 0;
  r->Z_is_one = 0;
  // n2 = S = 4·X·Y^2, n3 = Y^2
  if (!field_sqr(group, n3, a->Y, ctx) || !field_mul(group, n2, a->X, n3, ctx) ||
      !BN_mod_lshift_quick(n2, n2, 2, p)) {
    return 0;
  }
  // X3 = M^2 - 2·S
  if (!BN_mod_lshift1_quick(n0, n2, p) || !field_sqr(group, r->X, n1, ctx) ||
      !BN_mod_sub_quick(r->X, r->X, n0, p)) {
    return 0;
  }
  // n3 = T = 8·Y^4
  if (!field_sqr(group, n0, n3, ctx) || !BN_mod_lshift_quick(n3, n0, 3, p)) return 0;
  // Y3 = M·(S - X3) - T
  return BN_mod_sub_quick(n0, n2, r->X, p) && field_mul(group, n0, n1, n0, ctx) &&
         BN_mod_sub_quick(r->Y, n0, n3, p);
}

// Negates y in place. The same subtraction serves both representations, because p - y·R is the
// encoding of -y. Y = 0 is left alone, since p - 0 = p would not be a reduced value.
int ec_GFp_simple_invert(const EC_GROUP* group, EC_POINT* point, BN_CTX*) {
  if (EC_POINT_is_at_infinity(group, point) || BN_is_zero(point->Y)) return 1;
  return BN_usub(point->Y, group->field, point->Y);
}

int ec_GFp_simple_is_at_infinity(const EC_GROUP*, const EC_POINT* point) {
  return BN_is_zero(point->Z);
}

// Returns 1 on the curve, 0 off it and -1 on an internal failure, so the result must not be tested
// as a plain boolean. Infinity counts as on the curve.
int ec_GFp_simple_is_on_curve(const EC_GROUP* group, const EC_POINT* point, BN_CTX* ctx) {
  if (EC_POINT_is_at_infinity(group, point)) return 1;
  ec_scratch scratch(ctx);
  if (!scratch) return -1;
  ctx = scratch.get();
  ec_frame frame(ctx);
  BIGNUM* rh = frame.get();
  BIGNUM* tmp = frame.get();
  BIGNUM* Z4 = frame.get();
  BIGNUM* Z6 = frame.get();
  if (Z6 == nullptr) return -1;
  const BIGNUM* p = group->field;
  // Y^2 = X^3 + a·X·Z^4 + b·Z^6
  if (!field_sqr(group, rh, point->X, ctx)) return -1;
  if (point->Z_is_one) {
    // Evaluates (X^2 + a)·X + b, which needs one product fewer than separate terms. On y^2 = x^3 +
    // 2x + 3 mod 97, X = 3 gives (9 + 2)·3 + 3 = 36, matching Y = 6.
    if (!BN_mod_add_quick(rh, rh, group->a, p) || !field_mul(group, rh, rh, point->X, ctx) ||
        !BN_mod_add_quick(rh, rh, group->b, p)) {
      return -1;
    }
  } else {
    if (!field_sqr(group, tmp, point->Z, ctx) || !field_sqr(group, Z4, tmp, ctx) ||
        !field_mul(group, Z6, Z4, tmp, ctx)) {
      return -1;
    }
    if (group->a_is_minus3) {
      // Subtracts 3·Z^4 as 2·Z^4 + Z^4, avoiding a multiplication by a.
      if (!BN_mod_lshift1_quick(tmp, Z4, p) || !BN_mod_add_quick(tmp, tmp, Z4, p) ||
          !BN_mod_sub_quick(rh, rh, tmp, p) || !field_mul(group, rh, rh, point->X, ctx)) {
        return -1;
      }
    } else if (!field_mul(group, tmp, Z4, group->a, ctx) ||
               !BN_mod_add_quick(rh, rh, tmp, p) || !field_mul(group, rh, rh, point->X, ctx)) {
      return -1;
    }
    if (!field_mul(group, tmp, group->b, Z6, ctx) || !BN_mod_add_quick(rh, rh, tmp, p)) return -1;
  }
  if (!field_sqr(group, tmp, point->Y, ctx)) return -1;
  return BN_ucmp(tmp, rh) == 0;
}

// Returns 0 for equal points, 1 for different ones and -1 on failure. Cross-multiplying by the
// powers of Z avoids an inversion: mod 97, (3, 6, 1) and (12, 48, 2) are equal because 3·4 = 12
// and 6·8 = 48.
int ec_GFp_simple_cmp(const EC_GROUP* group, const EC_POINT* a, const EC_POINT* b, BN_CTX* ctx) {
  const int a_inf = EC_POINT_is_at_infinity(group, a);
  const int b_inf = EC_POINT_is_at_infinity(group, b);
  if (a_inf || b_inf) return a_inf && b_inf ? 0 : 1;
  // With both Z equal to one, the stored residues are unique for the point and can be compared
  // directly, encoded or not.
  if (a->Z_is_one && b->Z_is_one) {
    return BN_cmp(a->X, b->X) == 0 && BN_cmp(a->Y, b->Y) == 0 ? 0 : 1;
  }
  ec_scratch scratch(ctx);
  if (!scratch) return -1;
  ctx = scratch.get();
  ec_frame frame(ctx);
  BIGNUM* tmp1 = frame.get();
  BIGNUM* tmp2 = frame.get();
  BIGNUM* Za23 = frame.get();
  BIGNUM* Zb23 = frame.get();
  if (Zb23 == nullptr) return -1;
  // X1·Z2^2 against X2·Z1^2
  const BIGNUM* lhs = a->X;
  const BIGNUM* rhs = b->X;
  if (!b->Z_is_one) {
    if (!field_sqr(group, Zb23, b->Z, ctx) || !field_mul(group, tmp1, a->X, Zb23, ctx)) return -1;
    lhs = tmp1;
  }
  if (!a->Z_is_one) {
    if (!field_sqr(group, Za23, a->Z, ctx) || !field_mul(group, tmp2, b->X, Za23, ctx)) return -1;
    rhs = tmp2;
  }
  if (BN_cmp(lhs, rhs) != 0) return 1;
  // Y1·Z2^3 against Y2·Z1^3
  lhs = a->Y;
  rhs = b->Y;
  if (!b->Z_is_one) {
    // Zb23 still holds Z2^2 from the x comparison, so one product raises it to Z2^3. The x part
    // must therefore run first; Za23 works the same way below.
    if (!field_mul(group, Zb23, Zb23, b->Z, ctx) || !field_mul(group, tmp1, a->Y, Zb23, ctx)) {
      return -1;
    }
    lhs = tmp1;
  }
  if (!a->Z_is_one) {
    if (!field_mul(group, Za23, Za23, a->Z, ctx) || !field_mul(group, tmp2, b->Y, Za23, ctx)) {
      return -1;
    }
    rhs = tmp2;
  }
  return BN_cmp(lhs, rhs) != 0 ? 1 : 0;
}

// Goes out to plain affine coordinates and back in through the affine setter, which writes Z as
// one. Infinity succeeds unchanged, so a return of 1 does not prove that Z is one.
int ec_GFp_simple_make_affine(const EC_GROUP* group, EC_POINT* point, BN_CTX* ctx) {
  if (point->Z_is_one || EC_POINT_is_at_infinity(group, point)) return 1;
  ec_scratch scratch(ctx);
  if (!scratch) return 0;
  ctx = scratch.get();
  ec_frame frame(ctx);
  BIGNUM* x = frame.get();
  BIGNUM* y = frame.get();
  if (y == nullptr || !EC_POINT_get_affine_coordinates(group, point, x, y, ctx) ||
      !EC_POINT_set_affine_coordinates(group, point, x, y, ctx)) {
    return 0;
  }
  if (!point->Z_is_one) {
    ec_raise(EC_F_EC_GFP_SIMPLE_MAKE_AFFINE, ERR_R_INTERNAL_ERROR, source_path);
    return 0;
  }
  return 1;
}

// Normalises a whole array with a single inversion. Prefix products are inverted once and unwound
// from the end: for three points t starts as 1/(Z0·Z1·Z2), t·(Z0·Z1) gives 1/Z2, and t·Z2 leaves
// 1/(Z0·Z1) for the next step. Points at infinity are left as they are.
int ec_GFp_simple_points_make_affine(const EC_GROUP* group, size_t num, EC_POINT* points[],
                                     BN_CTX* ctx) {
  if (num == 0) return 1;
  ec_scratch scratch(ctx);
  if (!scratch) return 0;
  ctx = scratch.get();
  ec_frame frame(ctx);
  BIGNUM* t = frame.get();
  BIGNUM* Zinv = frame.get();
  if (Zinv == nullptr) return 0;
  // Zeroed memory lets the cleanup stop at the first entry that was never allocated.
  auto** prod = static_cast<BIGNUM**>(CRYPTO_zalloc(num * sizeof(BIGNUM*), source_path, __LINE__));
  if (prod == nullptr) return 0;
  int ok = 0;
  for (size_t i = 0; i < num; ++i) {
    if ((prod[i] = BN_new()) == nullptr) goto done;
  }
  // Prefix products of the Z, a zero Z counting as one.
  if (!BN_is_zero(points[0]->Z)) {
    if (BN_copy(prod[0], points[0]->Z) == nullptr) goto done;
  } else if (!field_one(group, prod[0], ctx)) {
    goto done;
  }
  for (size_t i = 1; i < num; ++i) {
    if (!BN_is_zero(points[i]->Z)) {
      if (!field_mul(group, prod[i], prod[i - 1], points[i]->Z, ctx)) goto done;
    } else if (BN_copy(prod[i], prod[i - 1]) == nullptr) {
      goto done;
    }
  }
  if (!ec_call(group->method->field_inv, group, t, prod[num - 1], ctx)) {
    ec_raise(EC_F_EC_GFP_SIMPLE_POINTS_MAKE_AFFINE, ERR_R_BN_LIB, source_path);
    goto done;
  }
  if (group->method->field_encode != nullptr) {
    // The inversion turned R·H into 1/(R·H); two encodings give R/H.
    if (!field_encode(group, t, t, ctx) || !field_encode(group, t, t, ctx)) goto done;
  }
  for (size_t i = num - 1; i > 0; --i) {
    // Nothing was multiplied in for this point, so t already fits the next lower index.
    if (BN_is_zero(points[i]->Z)) continue;
    if (!field_mul(group, Zinv, prod[i - 1], t, ctx) ||
        !field_mul(group, t, t, points[i]->Z, ctx) || BN_copy(points[i]->Z, Zinv) == nullptr) {
      goto done;
    }
  }
  // All other factors have been removed from t, which leaves 1/Z0.
  if (!BN_is_zero(points[0]->Z) && BN_copy(points[0]->Z, t) == nullptr) goto done;
  for (size_t i = 0; i < num; ++i) {
    EC_POINT* pt = points[i];
    if (BN_is_zero(pt->Z)) continue;
    // t is first 1/Z^2 for X and then 1/Z^3 for Y, so X must be finished before t is raised.
    if (!field_sqr(group, t, pt->Z, ctx) || !field_mul(group, pt->X, pt->X, t, ctx) ||
        !field_mul(group, t, t, pt->Z, ctx) || !field_mul(group, pt->Y, pt->Y, t, ctx) ||
        !field_one(group, pt->Z, ctx)) {
      goto done;
    }
    pt->Z_is_one = 1;
  }
  ok = 1;
done:
  for (size_t i = 0; i < num && prod[i] != nullptr; ++i) BN_clear_free(prod[i]);
  CRYPTO_free(prod, source_path, __LINE__);
  return ok;
}

// (λ^2·X, λ^3·Y, λ·Z) is the same affine point for any λ ≠ 0.
int ec_GFp_simple_blind_coordinates(const EC_GROUP* group, EC_POINT* p, BN_CTX* ctx) {
  ec_frame frame(ctx);
  BIGNUM* lambda = frame.get();
  BIGNUM* t = frame.get();
  if (t == nullptr) {
    ec_raise(EC_F_EC_GFP_SIMPLE_BLIND_COORDINATES, ERR_R_MALLOC_FAILURE, source_path);
    return 0;
  }
  // A failed draw still returns success, so the mark lets the errors it queued be removed.
  ERR_set_mark();
  do {
    if (!BN_priv_rand_range(lambda, group->field)) {
      // Without randomness the point stays unblinded.
      ERR_pop_to_mark();
      return 1;
    }
  } while (BN_is_zero(lambda));
  ERR_pop_to_mark();
  // Z is scaled by λ, X by λ^2 and Y by λ^3; t holds the square first and then the cube.
  if (!field_encode(group, lambda, lambda, ctx) || !field_mul(group, p->Z, p->Z, lambda, ctx) ||
      !field_sqr(group, t, lambda, ctx) || !field_mul(group, p->X, p->X, t, ctx) ||
      !field_mul(group, t, t, lambda, ctx) || !field_mul(group, p->Y, p->Y, t, ctx)) {
    return 0;
  }
  // Z is now λ times its old value; a flag left set would make the formulas skip it and compute a
  // different point.
  p->Z_is_one = 0;
  return 1;
}
