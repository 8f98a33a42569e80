// The binary-field method: curves y^2 + xy = x^3 + ax^2 + b over GF(2^m)
// in polynomial basis, points in affine coordinates, the field through the
// bignum layer's GF(2^m) arithmetic with the reduction polynomial kept as
// its exponents.
#include "crypto/bn/bn_local.h"
#include "crypto/ec/ec2_local.h"

namespace {

// Provides the group, point and field operations of a method record for binary curves, holding
// finite points as X and Y with Z equal to 1 and marking infinity by Z equal to 0. The curve has
// to be set before any field work, because that fills both group->field, used by division and
// inversion, and the exponent list group->poly, used by products and squares. The point formulas
// reach multiplication, squaring and division through the group's method record. Additions compute
// in temporaries and write the result last. Scalar products go to the ladder or to the windowed
// routine.
constexpr const char source_path[] = "crypto/ec/ec2_smpl";

// The coefficient keeps storage of the full field width with the spare
// words zeroed.
bool expand_to_field(BIGNUM* v, int degree) {
  // Rounds up to whole words: with 64-bit words a degree of 233 gives (233 + 63) / 64 = 4.
  const int words = (degree + BN_BITS2 - 1) / BN_BITS2;
  if (bn_wexpand(v, words) == nullptr) return false;
  // Words from top upward lie outside the value, so zeroing them leaves the number unchanged while
  // a fixed-width read finds no stale data.
  for (int i = v->top; i < words; ++i) v->d[i] = 0;
  return true;
}

// Dispatches through the method record rather than calling ec_GF2m_simple_field_mul directly, so a
// record with its own multiplication also governs the point formulas below.
int field_mul(const EC_GROUP* group, BIGNUM* r, const BIGNUM* a, const BIGNUM* b, BN_CTX* ctx) {
  return ec_call(group->method->field_mul, group, r, a, b, ctx);
}
int field_sqr(const EC_GROUP* group, BIGNUM* r, const BIGNUM* a, BN_CTX* ctx) {
  return ec_call(group->method->field_sqr, group, r, a, ctx);
}
int field_div(const EC_GROUP* group, BIGNUM* r, const BIGNUM* a, const BIGNUM* b, BN_CTX* ctx) {
  return ec_call(group->method->field_div, group, r, a, b, ctx);
}

}  // namespace

extern "C" const EC_METHOD* EC_GF2m_simple_method(void) { return &ec_GF2m_simple_record; }

// On failure the bignums are released but the pointers are not reset, so a group whose init
// returned 0 must not go through either finish method. BN_free ignores null, which covers a
// partial allocation.
int ec_GF2m_simple_group_init(EC_GROUP* group) {
  group->field = BN_new();
  group->a = BN_new();
  group->b = BN_new();
  if (group->field == nullptr || group->a == nullptr || group->b == nullptr) {
    BN_free(group->field);
    BN_free(group->a);
    BN_free(group->b);
    return 0;
  }
  return 1;
}

void ec_GF2m_simple_group_finish(EC_GROUP* group) {
  BN_free(group->field);
  BN_free(group->a);
  BN_free(group->b);
}

// Wipes the numbers before releasing them, unlike the plain finish, and resets the exponent list
// to zeros with the -1 terminator in its last slot.
void ec_GF2m_simple_group_clear_finish(EC_GROUP* group) {
  BN_clear_free(group->field);
  BN_clear_free(group->a);
  BN_clear_free(group->b);
  for (int i = 0; i < 5; ++i) group->poly[i] = 0;
  group->poly[5] = -1;
}

// dest must already own its three bignums from group_init, since BN_copy writes into them.
int ec_GF2m_simple_group_copy(EC_GROUP* dest, const EC_GROUP* src) {
  if (BN_copy(dest->field, src->field) == nullptr || BN_copy(dest->a, src->a) == nullptr ||
      BN_copy(dest->b, src->b) == nullptr)
    return 0;
  for (int i = 0; i < 6; ++i) dest->poly[i] = src->poly[i];
  // The polynomial's top term is x^m, so its bit length is m + 1. The coefficients are widened
  // again because BN_copy carries over the value, not a promise of zeroed spare words.
  const int degree = BN_num_bits(dest->field) - 1;
  return expand_to_field(dest->a, degree) && expand_to_field(dest->b, degree);
}

int ec_GF2m_simple_group_set_curve(EC_GROUP* group, const BIGNUM* p, const BIGNUM* a, const BIGNUM* b,
                                   BN_CTX*) {
  if (BN_copy(group->field, p) == nullptr) return 0;
  // The count includes the closing -1 when there was room for it.
  int terms = BN_GF2m_poly2arr(group->field, group->poly, 6);
  // For x^233 + x^74 + 1 the list is 233, 74, 0, -1 and the count drops from 4 to 3; a pentanomial
  // fills all six slots and drops from 6 to 5. The bound of 6 keeps the index inside the array
  // when the polynomial has more terms than fit.
  if (terms > 0 && terms <= 6 && group->poly[terms - 1] == -1) --terms;
  // Just trinomials and pentanomials are accepted. The new polynomial is already stored at this
  // point, so a rejected call still changes the group.
  if (terms != 5 && terms != 3) {
    ec_raise(EC_F_EC_GF2M_SIMPLE_GROUP_SET_CURVE, EC_R_UNSUPPORTED_FIELD, source_path, __LINE__);
    return 0;
  }
  const int degree = group->poly[0];
  // Both coefficients are reduced before being stored, so their degree is below m and they fit the
  // width they are then expanded to.
  return BN_GF2m_mod_arr(group->a, a, group->poly) && expand_to_field(group->a, degree) &&
         BN_GF2m_mod_arr(group->b, b, group->poly) && expand_to_field(group->b, degree);
}

// Each output is optional, and a null pointer skips that value.
int ec_GF2m_simple_group_get_curve(const EC_GROUP* group, BIGNUM* p, BIGNUM* a, BIGNUM* b, BN_CTX*) {
  if (p != nullptr && BN_copy(p, group->field) == nullptr) return 0;
  if (a != nullptr && BN_copy(a, group->a) == nullptr) return 0;
  if (b != nullptr && BN_copy(b, group->b) == nullptr) return 0;
  return 1;
}

int ec_GF2m_simple_group_get_degree(const EC_GROUP* group) { return BN_num_bits(group->field) - 1; }

// The curve is non-singular exactly when b is not zero.
int ec_GF2m_simple_group_check_discriminant(const EC_GROUP* group, BN_CTX* ctx) {
  ec_scratch scratch(ctx);
  if (!scratch) {
    ec_raise(EC_F_EC_GF2M_SIMPLE_GROUP_CHECK_DISCRIMINANT, ERR_R_MALLOC_FAILURE, source_path, __LINE__);
    return 0;
  }
  ec_frame frame(scratch.get());
  BIGNUM* b = frame.get();
  // The partial derivatives of the curve equation are y + x^2 and x, which vanish together just at
  // (0, 0), and that point lies on the curve when b = 0. Reducing first makes the zero test one on
  // the field element.
  if (b == nullptr || !BN_GF2m_mod_arr(b, group->b, group->poly)) return 0;
  return BN_is_zero(b) ? 0 : 1;
}

// New bignums are zero, so a fresh point has Z = 0 and reads as infinity. As with the group, a
// failed init leaves nothing for the finish methods to free.
int ec_GF2m_simple_point_init(EC_POINT* point) {
  point->X = BN_new();
  point->Y = BN_new();
  point->Z = BN_new();
  if (point->X == nullptr || point->Y == nullptr || point->Z == nullptr) {
    BN_free(point->X);
    BN_free(point->Y);
    BN_free(point->Z);
    return 0;
  }
  return 1;
}

void ec_GF2m_simple_point_finish(EC_POINT* point) {
  BN_free(point->X);
  BN_free(point->Y);
  BN_free(point->Z);
}

void ec_GF2m_simple_point_clear_finish(EC_POINT* point) {
  BN_clear_free(point->X);
  BN_clear_free(point->Y);
  BN_clear_free(point->Z);
  point->Z_is_one = 0;
}

int ec_GF2m_simple_point_copy(EC_POINT* dest, const EC_POINT* src) {
  if (BN_copy(dest->X, src->X) == nullptr || BN_copy(dest->Y, src->Y) == nullptr ||
      BN_copy(dest->Z, src->Z) == nullptr)
    return 0;
  dest->curve_name = src->curve_name;
  dest->Z_is_one = src->Z_is_one;
  return 1;
}

int ec_GF2m_simple_point_set_to_infinity(const EC_GROUP*, EC_POINT* point) {
  // Z = 0 is the whole mark of infinity. X and Y keep their former contents, so a reader has to
  // test for infinity before using them.
  point->Z_is_one = 0;
  BN_zero_ex(point->Z);
  return 1;
}

// Stored as given: the front checks the curve equation.
int ec_GF2m_simple_point_set_affine_coordinates(const EC_GROUP*, EC_POINT* point, const BIGNUM* x, const BIGNUM* y,
                                                BN_CTX*) {
  if (x == nullptr || y == nullptr) {
    ec_raise(EC_F_EC_GF2M_SIMPLE_POINT_SET_AFFINE_COORDINATES, ERR_R_PASSED_NULL_PARAMETER, source_path, __LINE__);
    return 0;
  }
  if (BN_copy(point->X, x) == nullptr || BN_copy(point->Y, y) == nullptr || !BN_set_word(point->Z, 1)) return 0;
  // Field elements have no sign. Clearing it matters because ec_GF2m_simple_cmp uses the signed
  // BN_cmp, which would call equal magnitudes with different signs unequal.
  BN_set_negative(point->X, 0);
  BN_set_negative(point->Y, 0);
  point->Z_is_one = 1;
  return 1;
}

int ec_GF2m_simple_point_get_affine_coordinates(const EC_GROUP* group, const EC_POINT* point, BIGNUM* x, BIGNUM* y,
                                                BN_CTX*) {
  if (EC_POINT_is_at_infinity(group, point)) {
    ec_raise(EC_F_EC_GF2M_SIMPLE_POINT_GET_AFFINE_COORDINATES, EC_R_POINT_AT_INFINITY, source_path, __LINE__);
    return 0;
  }
  // There is no projective conversion here, so a Z other than 0 or 1 is an error. The test reads Z
  // itself, not Z_is_one, so a point whose flag was left clear still passes when its Z is 1.
  if (!BN_is_one(point->Z)) {
    ec_raise(EC_F_EC_GF2M_SIMPLE_POINT_GET_AFFINE_COORDINATES, ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED, source_path,
             __LINE__);
    return 0;
  }
  if (x != nullptr) {
    if (BN_copy(x, point->X) == nullptr) return 0;
    BN_set_negative(x, 0);
  }
  if (y != nullptr) {
    if (BN_copy(y, point->Y) == nullptr) return 0;
    BN_set_negative(y, 0);
  }
  return 1;
}

// The affine chord-and-tangent rule; a doubling when the points agree.
int ec_GF2m_simple_add(const EC_GROUP* group, EC_POINT* r, const EC_POINT* a, const EC_POINT* b, BN_CTX* ctx) {
  // Infinity is the neutral element, so the sum is the other operand. This must come first because
  // the formulas below need real coordinates.
  if (EC_POINT_is_at_infinity(group, a)) return EC_POINT_copy(r, b);
  if (EC_POINT_is_at_infinity(group, b)) return EC_POINT_copy(r, a);
  ec_scratch scratch(ctx);
  if (!scratch) return 0;
  ctx = scratch.get();
  ec_frame frame(ctx);
  BIGNUM* x0 = frame.get();
  BIGNUM* y0 = frame.get();
  BIGNUM* x1 = frame.get();
  BIGNUM* y1 = frame.get();
  BIGNUM* x2 = frame.get();
  BIGNUM* y2 = frame.get();
  BIGNUM* s = frame.get();
  BIGNUM* t = frame.get();
  // Checking the last temporary covers the earlier ones, since a BN_CTX that has failed once keeps
  // returning null within the frame.
  if (t == nullptr) return 0;
  if (a->Z_is_one) {
    if (BN_copy(x0, a->X) == nullptr || BN_copy(y0, a->Y) == nullptr) return 0;
  } else if (!EC_POINT_get_affine_coordinates(group, a, x0, y0, ctx)) {
    return 0;
  }
  if (b->Z_is_one) {
    if (BN_copy(x1, b->X) == nullptr || BN_copy(y1, b->Y) == nullptr) return 0;
  } else if (!EC_POINT_get_affine_coordinates(group, b, x1, y1, ctx)) {
    return 0;
  }
  // With t = x0 + x1 and s = (y0 + y1) / t, x2 is s^2 + s + a + t; unequal x makes t nonzero, so
  // the division is defined. For a = 0, b = 1, adding (1, 0) and (0, 1) gives t = 1, s = 1, x2 =
  // 1, and the shared step below gives y2 = 1.
  if (BN_ucmp(x0, x1) != 0) {
    if (!BN_GF2m_add(t, x0, x1) || !BN_GF2m_add(s, y0, y1) || !field_div(group, s, s, t, ctx) ||
        !field_sqr(group, x2, s, ctx) || !BN_GF2m_add(x2, x2, group->a) || !BN_GF2m_add(x2, x2, s) ||
        !BN_GF2m_add(x2, x2, t))
      return 0;
  } else {
    // Two points with the same x and different y are negatives of each other, and a point with x =
    // 0 is its own negative, so the sum is infinity. This also keeps a zero divisor away from the
    // next step.
    if (BN_ucmp(y0, y1) != 0 || BN_is_zero(x1)) return EC_POINT_set_to_infinity(group, r);
    // Tangent case: s = x1 + y1 / x1 and x2 = s^2 + s + a. For a = 0, b = 1, doubling (1, 0) gives
    // s = 1, x2 = 0 and then y2 = 1.
    if (!field_div(group, s, y1, x1, ctx) || !BN_GF2m_add(s, s, x1) || !field_sqr(group, x2, s, ctx) ||
        !BN_GF2m_add(x2, x2, s) || !BN_GF2m_add(x2, x2, group->a))
      return 0;
  }
  // Both cases share y2 = (x1 + x2)s + x2 + y1. It uses the second operand's coordinates, which is
  // why the tangent slope is also taken from x1 and y1.
  if (!BN_GF2m_add(y2, x1, x2) || !field_mul(group, y2, y2, s, ctx) || !BN_GF2m_add(y2, y2, x2) ||
      !BN_GF2m_add(y2, y2, y1))
    return 0;
  // r is first written after the last read of a and b, so it may be the same point as either.
  return EC_POINT_set_affine_coordinates(group, r, x2, y2, ctx);
}

int ec_GF2m_simple_dbl(const EC_GROUP* group, EC_POINT* r, const EC_POINT* a, BN_CTX* ctx) {
  return ec_GF2m_simple_add(group, r, a, a, ctx);
}

// -(x, y) = (x, x + y).
int ec_GF2m_simple_invert(const EC_GROUP* group, EC_POINT* point, BN_CTX* ctx) {
  if (EC_POINT_is_at_infinity(group, point) || BN_is_zero(point->Y)) return 1;
  // The formula holds for affine coordinates, so conversion has to precede the XOR below, which
  // overwrites Y and leaves X alone.
  if (!EC_POINT_make_affine(group, point, ctx)) return 0;
  return BN_GF2m_add(point->Y, point->X, point->Y);
}

int ec_GF2m_simple_is_at_infinity(const EC_GROUP*, const EC_POINT* point) { return BN_is_zero(point->Z); }

// ((x + a)·x + y)·x + b + y^2 is zero on the curve.
int ec_GF2m_simple_is_on_curve(const EC_GROUP* group, const EC_POINT* point, BN_CTX* ctx) {
  if (EC_POINT_is_at_infinity(group, point)) return 1;
  // A point not flagged affine yields -1, as do failures, while 0 means off the curve. Since -1
  // counts as true, a caller has to compare with 1 or test for a positive result.
  if (!point->Z_is_one) return -1;
  ec_scratch scratch(ctx);
  if (!scratch) return -1;
  ctx = scratch.get();
  ec_frame frame(ctx);
  BIGNUM* lh = frame.get();
  BIGNUM* y2 = frame.get();
  if (y2 == nullptr) return -1;
  // Horner's form needs two multiplications and one squaring. For (1, 0) with a = 0, b = 1, lh
  // runs 1, 1, 1, 1, then 0 after adding b, and y^2 = 0 leaves it zero.
  if (!BN_GF2m_add(lh, point->X, group->a) || !field_mul(group, lh, lh, point->X, ctx) ||
      !BN_GF2m_add(lh, lh, point->Y) || !field_mul(group, lh, lh, point->X, ctx) ||
      !BN_GF2m_add(lh, lh, group->b) || !field_sqr(group, y2, point->Y, ctx) || !BN_GF2m_add(lh, lh, y2))
    return -1;
  return BN_is_zero(lh) ? 1 : 0;
}

// Returns 0 for equal points, 1 for different ones and -1 on failure, so the result cannot be read
// as a boolean for equality.
int ec_GF2m_simple_cmp(const EC_GROUP* group, const EC_POINT* a, const EC_POINT* b, BN_CTX* ctx) {
  if (EC_POINT_is_at_infinity(group, a)) return EC_POINT_is_at_infinity(group, b) ? 0 : 1;
  if (EC_POINT_is_at_infinity(group, b)) return 1;
  if (a->Z_is_one && b->Z_is_one) return (BN_cmp(a->X, b->X) == 0 && BN_cmp(a->Y, b->Y) == 0) ? 0 : 1;
  ec_scratch scratch(ctx);
  if (!scratch) return -1;
  ctx = scratch.get();
  ec_frame frame(ctx);
  BIGNUM* ax = frame.get();
  BIGNUM* ay = frame.get();
  BIGNUM* bx = frame.get();
  BIGNUM* by = frame.get();
  if (by == nullptr || !EC_POINT_get_affine_coordinates(group, a, ax, ay, ctx) ||
      !EC_POINT_get_affine_coordinates(group, b, bx, by, ctx))
    return -1;
  return (BN_cmp(ax, bx) == 0 && BN_cmp(ay, by) == 0) ? 0 : 1;
}

int ec_GF2m_simple_make_affine(const EC_GROUP* group, EC_POINT* point, BN_CTX* ctx) {
  if (point->Z_is_one || EC_POINT_is_at_infinity(group, point)) return 1;
  ec_scratch scratch(ctx);
  if (!scratch) return 0;
  ctx = scratch.get();
  ec_frame frame(ctx);
  BIGNUM* x = frame.get();
  BIGNUM* y = frame.get();
  // With the getter above this succeeds when Z is already 1, so its effect is to set a flag that
  // was left clear.
  if (y == nullptr || !EC_POINT_get_affine_coordinates(group, point, x, y, ctx) || BN_copy(point->X, x) == nullptr ||
      BN_copy(point->Y, y) == nullptr || !BN_set_word(point->Z, 1))
    return 0;
  point->Z_is_one = 1;
  return 1;
}

int ec_GF2m_simple_points_make_affine(const EC_GROUP* group, size_t num, EC_POINT* points[], BN_CTX* ctx) {
  for (size_t i = 0; i < num; ++i) {
    // Stops at the first failure, leaving the earlier points converted; an empty array succeeds.
    if (!ec_call(group->method->make_affine, group, points[i], ctx)) return 0;
  }
  return 1;
}

int ec_GF2m_simple_field_mul(const EC_GROUP* group, BIGNUM* r, const BIGNUM* a, const BIGNUM* b, BN_CTX* ctx) {
  return BN_GF2m_mod_mul_arr(r, a, b, group->poly, ctx);
}

int ec_GF2m_simple_field_sqr(const EC_GROUP* group, BIGNUM* r, const BIGNUM* a, BN_CTX* ctx) {
  return BN_GF2m_mod_sqr_arr(r, a, group->poly, ctx);
}

int ec_GF2m_simple_field_div(const EC_GROUP* group, BIGNUM* r, const BIGNUM* a, const BIGNUM* b, BN_CTX* ctx) {
  // Division takes the polynomial as a bignum, unlike the product and square, so group->field and
  // group->poly must describe the same one.
  return BN_GF2m_mod_div(r, a, b, group->field, ctx);
}

int ec_GF2m_simple_field_inv(const EC_GROUP* group, BIGNUM* r, const BIGNUM* a, BN_CTX* ctx) {
  // Zero has no inverse, but other failures of the inversion are reported under this same reason
  // too.
  if (BN_GF2m_mod_inv(r, a, group->field, ctx)) return 1;
  ec_raise(EC_F_EC_GF2M_SIMPLE_FIELD_INV, EC_R_CANNOT_INVERT, source_path, __LINE__);
  return 0;
}

// Single scalars, which may be secret, take the ladder; sums of several
// products, and groups of unknown order, the windowed method.
int ec_GF2m_simple_points_mul(const EC_GROUP* group, EC_POINT* r, const BIGNUM* scalar, size_t num,
                              const EC_POINT* points[], const BIGNUM* scalars[], BN_CTX* ctx) {
  if (num > 1 || BN_is_zero(group->order) || BN_is_zero(group->cofactor))
    return ec_wNAF_mul(group, r, scalar, num, points, scalars, ctx);
  if (scalar != nullptr && num == 0) return ec_scalar_mul_ladder(group, r, scalar, nullptr, ctx);
  if (scalar == nullptr && num == 1) return ec_scalar_mul_ladder(group, r, scalars[0], points[0], ctx);
  // Here num is 0 and no scalar was given, and the empty sum is infinity.
  if (scalar == nullptr) return EC_POINT_set_to_infinity(group, r);
  EC_POINT* t = EC_POINT_new(group);
  if (t == nullptr) {
    ec_raise(EC_F_EC_GF2M_SIMPLE_POINTS_MUL, ERR_R_MALLOC_FAILURE, source_path, __LINE__);
    return 0;
  }
  // The generator's product goes into t first because r then receives the other product, and the
  // two must exist together for the final addition.
  const int ok = ec_scalar_mul_ladder(group, t, scalar, nullptr, ctx) &&
                 ec_scalar_mul_ladder(group, r, scalars[0], points[0], ctx) && EC_POINT_add(group, r, t, r, ctx);
  EC_POINT_free(t);
  return ok;
}
