// Points of E' (a = -1 twisted Edwards, d' = -39082) in extended
// coordinates, the Niels forms that additions take, and the maps to and
// from the Ed448 and X448 encodings. All constant time.
#include "crypto/ec/curve448/curve448.h"

#include "tolvane/crypto.h"

namespace {

constexpr std::uint32_t twice_d_twisted = 78164;  // -2d'
constexpr std::uint32_t d_ed448 = 39081;          // -d of Ed448

void fe448_two(fe448* r) { fe448_add(r, &fe448_one, &fe448_one); }

// The shared tail of every addition: with A, B, C formed from the addend
// and Z already scaled, X = (B - A)(Z - C), Y = (B + A)(Z + C),
// Z = (Z - C)(Z + C), T = (B - A)(B + A).
void finish_add(point448* p, const fe448* A, const fe448* B, const fe448* C, bool negated, bool skip_t) {
  fe448 e, h, f, g;
  fe448_sub(&e, B, A);
  fe448_add(&h, B, A);
  if (negated) {
    fe448_add(&f, &p->Z, C);
    fe448_sub(&g, &p->Z, C);
  } else {
    fe448_sub(&f, &p->Z, C);
    fe448_add(&g, &p->Z, C);
  }
  fe448_mul(&p->X, &e, &f);
  fe448_mul(&p->Y, &h, &g);
  fe448_mul(&p->Z, &f, &g);
  if (!skip_t) fe448_mul(&p->T, &e, &h);
}

// Adds (a, b, c) or, with negated, the negated addend (a and b exchanged,
// the sign of c reversed).
void add_parts(point448* p, const fe448* a, const fe448* b, const fe448* c, bool negated, bool skip_t) {
  fe448 diff, sum, A, B, C;
  fe448_sub(&diff, &p->Y, &p->X);
  fe448_add(&sum, &p->Y, &p->X);
  fe448_mul(&A, negated ? b : a, &diff);
  fe448_mul(&B, negated ? a : b, &sum);
  fe448_mul(&C, c, &p->T);
  finish_add(p, &A, &B, &C, negated, skip_t);
}

}  // namespace

const point448 point448_identity = {{{0}}, {{1}}, {{1}}, {{0}}};

// 2P with A = X^2, B = Y^2, E = 2XY, G = B - A, H = A + B, F = 2Z^2 - G.
void point448_double(point448* p, bool skip_t) {
  fe448 a, b, c, e, g, h, f;
  fe448_sqr(&a, &p->X);
  fe448_sqr(&b, &p->Y);
  fe448_sqr(&c, &p->Z);
  fe448_add(&c, &c, &c);
  fe448_add(&e, &p->X, &p->Y);
  fe448_sqr(&e, &e);
  fe448_add(&h, &a, &b);
  fe448_sub(&e, &e, &h);
  fe448_sub(&g, &b, &a);
  fe448_sub(&f, &c, &g);
  fe448_mul(&p->X, &e, &f);
  fe448_mul(&p->Y, &g, &h);
  fe448_mul(&p->Z, &f, &g);
  if (!skip_t) fe448_mul(&p->T, &e, &h);
}

void point448_add_niels(point448* p, const niels448* n, bool skip_t) {
  add_parts(p, &n->a, &n->b, &n->c, false, skip_t);
}

void point448_sub_niels(point448* p, const niels448* n, bool skip_t) {
  add_parts(p, &n->a, &n->b, &n->c, true, skip_t);
}

void point448_add_pniels(point448* p, const pniels448* n, bool skip_t) {
  fe448_mul(&p->Z, &p->Z, &n->z);
  add_parts(p, &n->a, &n->b, &n->c, false, skip_t);
}

void point448_sub_pniels(point448* p, const pniels448* n, bool skip_t) {
  fe448_mul(&p->Z, &p->Z, &n->z);
  add_parts(p, &n->a, &n->b, &n->c, true, skip_t);
}

void point448_to_pniels(pniels448* out, const point448* p) {
  fe448 t;
  fe448_sub(&out->a, &p->Y, &p->X);
  fe448_add(&out->b, &p->Y, &p->X);
  fe448_mul_word(&t, &p->T, twice_d_twisted);
  fe448_sub(&out->c, &fe448_zero, &t);
  fe448_add(&out->z, &p->Z, &p->Z);
}

void niels448_to_point(point448* out, const niels448* n) {
  fe448_sub(&out->X, &n->b, &n->a);
  fe448_add(&out->Y, &n->b, &n->a);
  out->Z = fe448_one;
  fe448_mul(&out->T, &out->X, &out->Y);
}

mask448 point448_equal(const point448* p, const point448* q) {
  fe448 l, r;
  fe448_mul(&l, &p->Y, &q->X);
  fe448_mul(&r, &q->Y, &p->X);
  return fe448_equal(&l, &r);
}

// XY = ZT, Y^2 - X^2 = Z^2 + d'T^2 and Z != 0.
mask448 point448_valid(const point448* p) {
  fe448 l, r, x2, y2, t2;
  fe448_mul(&l, &p->X, &p->Y);
  fe448_mul(&r, &p->Z, &p->T);
  mask448 ok = fe448_equal(&l, &r);
  fe448_sqr(&x2, &p->X);
  fe448_sqr(&y2, &p->Y);
  fe448_sub(&l, &y2, &x2);
  fe448_sqr(&t2, &p->T);
  fe448_mul_word(&t2, &t2, twice_d_twisted / 2);
  fe448_sqr(&r, &p->Z);
  fe448_sub(&r, &r, &t2);
  ok &= fe448_equal(&l, &r);
  return ok & ~fe448_equal(&p->Z, &fe448_zero);
}

void point448_wipe(point448* p) { TOLVANE_cleanse(p, sizeof *p); }

// u = (Y/X)^2.
void point448_encode_x448(std::uint8_t out[56], const point448* p) {
  fe448 t;
  fe448_invert(&t, &p->X);
  fe448_mul(&t, &t, &p->Y);
  fe448_sqr(&t, &t);
  fe448_to_bytes(out, &t);
  TOLVANE_cleanse(&t, sizeof t);
}

// phi(x, y) = (2xy/(x^2 + y^2), (y^2 - x^2)/(2 - y^2 + x^2)), made affine
// with one inversion of the product of both denominators.
void point448_encode_ed448(std::uint8_t enc[57], const point448* p) {
  fe448 x2, y2, z2, xy2, den_x, num_y, den_y, inv, x, y;
  fe448_sqr(&x2, &p->X);
  fe448_sqr(&y2, &p->Y);
  fe448_sqr(&z2, &p->Z);
  fe448_add(&xy2, &p->X, &p->Y);
  fe448_sqr(&xy2, &xy2);
  fe448_add(&den_x, &x2, &y2);
  fe448_sub(&xy2, &xy2, &den_x);
  fe448_sub(&num_y, &y2, &x2);
  fe448_add(&den_y, &z2, &z2);
  fe448_sub(&den_y, &den_y, &num_y);
  fe448_mul(&inv, &den_x, &den_y);
  fe448_invert(&inv, &inv);
  fe448_mul(&x, &xy2, &den_y);
  fe448_mul(&x, &x, &inv);
  fe448_mul(&y, &num_y, &den_x);
  fe448_mul(&y, &y, &inv);
  fe448_to_bytes(enc, &y);
  enc[56] = static_cast<std::uint8_t>(0x80 & fe448_is_odd(&x));
  fe448* temporaries[] = {&x2, &y2, &z2, &xy2, &den_x, &num_y, &den_y, &inv, &x, &y};
  for (fe448* t : temporaries) TOLVANE_cleanse(t, sizeof *t);
}

mask448 point448_decode_ed448(point448* p, const std::uint8_t enc[57]) {
  std::uint8_t copy[57];
  for (int i = 0; i < 57; ++i) copy[i] = enc[i];
  const mask448 sign = static_cast<mask448>(0) - (copy[56] >> 7);
  copy[56] &= 0x7F;
  fe448 x, y, y2, u, v, r, x2, xy2, two, sum, diff, rest;
  mask448 ok = fe448_from_bytes(&y, copy, 1, 0);
  ok &= static_cast<mask448>(0) - static_cast<mask448>((static_cast<std::uint32_t>(copy[56]) - 1) >> 31);

  // x^2 = (1 - y^2)/(1 - dy^2), d = -39081.
  fe448_sqr(&y2, &y);
  fe448_sub(&u, &fe448_one, &y2);
  fe448_mul_word(&v, &y2, d_ed448);
  fe448_add(&v, &v, &fe448_one);
  fe448_mul(&r, &u, &v);
  ok &= fe448_inv_sqrt(&r, &r);
  fe448_mul(&x, &r, &u);
  fe448_cond_neg(&x, &x, fe448_is_odd(&x) ^ sign);

  // psi(x, y) = (2xy/(y^2 - x^2), (x^2 + y^2)/(2 - x^2 - y^2)), extended.
  fe448_sqr(&x2, &x);
  fe448_mul(&xy2, &x, &y);
  fe448_add(&xy2, &xy2, &xy2);
  fe448_two(&two);
  fe448_add(&sum, &x2, &y2);
  fe448_sub(&diff, &y2, &x2);
  fe448_sub(&rest, &two, &sum);
  fe448_mul(&p->X, &xy2, &rest);
  fe448_mul(&p->Y, &diff, &sum);
  fe448_mul(&p->Z, &diff, &rest);
  fe448_mul(&p->T, &xy2, &sum);

  TOLVANE_cleanse(copy, sizeof copy);
  fe448* temporaries[] = {&x, &y, &y2, &u, &v, &r, &x2, &xy2, &sum, &diff, &rest};
  for (fe448* t : temporaries) TOLVANE_cleanse(t, sizeof *t);
  return ok;
}
