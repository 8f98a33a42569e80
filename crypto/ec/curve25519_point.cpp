// edwards25519 points: additions of cached and precomputed points, the
// doubling, the conversions between forms, and the 32-byte encoding.
#include "crypto/ec/curve25519.h"

namespace {

// Steps shared by the additions and subtractions: (Y1 + X1)*a, (Y1 - X1)*b.
void sum_and_difference(point25519_completed* r, const point25519_ext* p, const elem25519* a,
                        const elem25519* b) {
  elem25519_add(&r->X, &p->Y, &p->X);
  elem25519_sub(&r->Y, &p->Y, &p->X);
  elem25519_mul(&r->Z, &r->X, a);
  // Multiplying in place works because elem25519_mul collects its result in a local before
  // writing.
  elem25519_mul(&r->Y, &r->Y, b);
}

// r.X = Z - Y, r.Y = Z + Y, then t0 +- T into Z and T (sign by subtract).
void finish(point25519_completed* r, const elem25519* t0, bool subtract) {
  // The order matters: X takes Z - Y before Y is overwritten, and Z is replaced only after Y has
  // used it. Likewise T is read for Z before it changes itself.
  elem25519_sub(&r->X, &r->Z, &r->Y);
  elem25519_add(&r->Y, &r->Z, &r->Y);
  if (subtract) {
    elem25519_sub(&r->Z, t0, &r->T);
    elem25519_add(&r->T, t0, &r->T);
  } else {
    elem25519_add(&r->Z, t0, &r->T);
    elem25519_sub(&r->T, t0, &r->T);
  }
}

void add_cached(point25519_completed* r, const point25519_ext* p, const point25519_cached* q, bool subtract) {
  // Subtracting q means adding -q, whose y+x and y-x are swapped and whose T2d has the opposite
  // sign. The swap is done here by choosing pointers, the sign in finish, so q is never copied.
  sum_and_difference(r, p, subtract ? &q->YminusX : &q->YplusX, subtract ? &q->YplusX : &q->YminusX);
  elem25519 t0;
  elem25519_mul(&r->T, &q->T2d, &p->T);
  elem25519_mul(&r->X, &p->Z, &q->Z);
  // t0 is 2*Z1*Z2, to be combined with T = 2d*T1*T2.
  elem25519_add(&t0, &r->X, &r->X);
  finish(r, &t0, subtract);
}

void add_precomp(point25519_completed* r, const point25519_ext* p, const point25519_precomp* q, bool subtract) {
  sum_and_difference(r, p, subtract ? &q->yminusx : &q->yplusx, subtract ? &q->yplusx : &q->yminusx);
  elem25519 t0;
  elem25519_mul(&r->T, &q->xy2d, &p->T);
  // A precomputed point has Z = 1, so 2*Z1 replaces the product of the two Z and saves a
  // multiplication over add_cached.
  elem25519_add(&t0, &p->Z, &p->Z);
  finish(r, &t0, subtract);
}

void encode(std::uint8_t s[32], const elem25519* X, const elem25519* Y, const elem25519* Z) {
  elem25519 recip, x, y;
  std::uint8_t x_bytes[32];
  // One inversion serves both coordinates, x = X/Z and y = Y/Z.
  elem25519_invert(&recip, Z);
  elem25519_mul(&x, X, &recip);
  elem25519_mul(&y, Y, &recip);
  elem25519_store(s, &y);
  elem25519_store(x_bytes, &x);
  // The stored y is below 2^255, so the top bit of s[31] is clear and the XOR simply places the
  // parity of x there.
  s[31] ^= static_cast<std::uint8_t>((x_bytes[0] & 1) << 7);
}

}  // namespace

void point25519_add_cached(point25519_completed* r, const point25519_ext* p, const point25519_cached* q) {
  add_cached(r, p, q, false);
}

void point25519_sub_cached(point25519_completed* r, const point25519_ext* p, const point25519_cached* q) {
  add_cached(r, p, q, true);
}

void point25519_add_precomp(point25519_completed* r, const point25519_ext* p, const point25519_precomp* q) {
  add_precomp(r, p, q, false);
}

void point25519_sub_precomp(point25519_completed* r, const point25519_ext* p, const point25519_precomp* q) {
  add_precomp(r, p, q, true);
}

// Uses (X + Y)^2 - X^2 - Y^2 = 2XY to avoid a general multiplication. The identity (0, 1, 1) gives
// X = 0, Y = 1, Z = 1 and T = 2 - 1 = 1, which converts back to (0, 1, 1).
void point25519_double(point25519_completed* r, const point25519_proj* p) {
  elem25519 t0;
  elem25519_square(&r->X, &p->X);
  elem25519_square(&r->Z, &p->Y);
  elem25519_square_double(&r->T, &p->Z);
  elem25519_add(&r->Y, &p->X, &p->Y);
  elem25519_square(&t0, &r->Y);
  elem25519_add(&r->Y, &r->Z, &r->X);
  elem25519_sub(&r->Z, &r->Z, &r->X);
  elem25519_sub(&r->X, &t0, &r->Y);
  elem25519_sub(&r->T, &r->T, &r->Z);
}

// A completed point stands for x = X/Z and y = Y/T. Scaling both to the common denominator Z*T
// takes three multiplications.
void point25519_completed_to_proj(point25519_proj* r, const point25519_completed* p) {
  elem25519_mul(&r->X, &p->X, &p->T);
  elem25519_mul(&r->Y, &p->Y, &p->Z);
  elem25519_mul(&r->Z, &p->Z, &p->T);
}

void point25519_completed_to_ext(point25519_ext* r, const point25519_completed* p) {
  elem25519_mul(&r->X, &p->X, &p->T);
  elem25519_mul(&r->Y, &p->Y, &p->Z);
  elem25519_mul(&r->Z, &p->Z, &p->T);
  // The fourth product keeps the extended rule T*Z = X*Y, which the additions depend on.
  elem25519_mul(&r->T, &p->X, &p->Y);
}

void point25519_ext_to_proj(point25519_proj* r, const point25519_ext* p) {
  r->X = p->X;
  r->Y = p->Y;
  r->Z = p->Z;
}

// The factor 2d is multiplied in once here, so each addition of the cached point is spared it.
void point25519_ext_to_cached(point25519_cached* r, const point25519_ext* p) {
  elem25519_add(&r->YplusX, &p->Y, &p->X);
  elem25519_sub(&r->YminusX, &p->Y, &p->X);
  r->Z = p->Z;
  elem25519_mul(&r->T2d, &p->T, &elem25519_2d);
}

void point25519_encode(std::uint8_t s[32], const point25519_proj* p) { encode(s, &p->X, &p->Y, &p->Z); }

void point25519_encode(std::uint8_t s[32], const point25519_ext* p) { encode(s, &p->X, &p->Y, &p->Z); }

// Public values only: branches on its intermediate results. A y from p
// upward and a set sign bit with x = 0 are accepted as they stand.
int point25519_decode(point25519_ext* h, const std::uint8_t s[32]) {
  static const elem25519 one = {{1}};
  elem25519 u, v, v3, vxx, check;
  // The load masks off bit 255, the sign of x, which is read from s[31] at the end.
  elem25519_load(&h->Y, s);
  h->Z = one;
  // The curve equation gives x^2 = u/v with u = y^2 - 1 and v = d*y^2 + 1.
  elem25519_square(&u, &h->Y);
  elem25519_mul(&v, &u, &elem25519_d);
  elem25519_sub(&u, &u, &h->Z);
  elem25519_add(&v, &v, &h->Z);

  elem25519_square(&v3, &v);
  elem25519_mul(&v3, &v3, &v);
  elem25519_square(&h->X, &v3);
  elem25519_mul(&h->X, &h->X, &v);
  elem25519_mul(&h->X, &h->X, &u);

  // Division and square root share one power: x = u*v^3 * (u*v^7)^((p - 5)/8), so v is never
  // inverted.
  elem25519_pow_p58(&h->X, &h->X);
  elem25519_mul(&h->X, &h->X, &v3);
  elem25519_mul(&h->X, &h->X, &u);

  // The candidate is tested through v*x^2. If it equals u, x is right; if it equals -u,
  // multiplying by the root of -1 corrects it; otherwise u/v has no root. On that failure h is
  // already partly written and must not be used.
  elem25519_square(&vxx, &h->X);
  elem25519_mul(&vxx, &vxx, &v);
  elem25519_sub(&check, &vxx, &u);
  if (elem25519_is_nonzero(&check) != 0) {
    elem25519_add(&check, &vxx, &u);
    if (elem25519_is_nonzero(&check) != 0) return 0;
    elem25519_mul(&h->X, &h->X, &elem25519_sqrtm1);
  }
  if (elem25519_is_negative(&h->X) != (s[31] >> 7)) elem25519_neg(&h->X, &h->X);
  // T comes last because it must follow the final sign of X; with Z = 1 it is just X*Y.
  elem25519_mul(&h->T, &h->X, &h->Y);
  return 1;
}
