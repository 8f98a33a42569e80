// Curve448: the field GF(2^448 - 2^224 - 1) in sixteen 28-bit limbs, the
// scalars modulo the group order q, the points of the 4-isogenous twisted
// Edwards curve E' (-x^2 + y^2 = 1 - 39082x^2y^2) on which all point
// arithmetic runs, X448 and Ed448. Everything works on fixed-size records
// on the caller's stack; masks are all ones for true and zero for false.
#pragma once

#include <cstddef>
#include <cstdint>

using mask448 = std::uint32_t;

struct fe448 {
  std::uint32_t limb[16];
};

// Between operations a limb may hold a few bits above 28 (weakly reduced);
// the canonical form exists only inside serialisation, comparison and the
// parity tests.
void fe448_add(fe448* c, const fe448* a, const fe448* b);
void fe448_sub(fe448* c, const fe448* a, const fe448* b);
void fe448_mul(fe448* c, const fe448* a, const fe448* b);
void fe448_sqr(fe448* c, const fe448* a);
void fe448_mul_word(fe448* c, const fe448* a, std::uint32_t w);
void fe448_reduce(fe448* a);
void fe448_to_bytes(std::uint8_t out[56], const fe448* a);
mask448 fe448_from_bytes(fe448* x, const std::uint8_t in[56], int top_bit_allowed, std::uint8_t ignore_mask);
mask448 fe448_is_high(const fe448* a);
mask448 fe448_is_odd(const fe448* a);
mask448 fe448_equal(const fe448* a, const fe448* b);
mask448 fe448_inv_sqrt(fe448* r, const fe448* x);
void fe448_invert(fe448* r, const fe448* x);
void fe448_cswap(fe448* a, fe448* b, mask448 swap);
void fe448_select(fe448* r, const fe448* a, const fe448* b, mask448 pick_b);
void fe448_cond_neg(fe448* r, const fe448* a, mask448 negate);

extern const fe448 fe448_zero;
extern const fe448 fe448_one;
extern const fe448 fe448_modulus;

struct sc448 {
  std::uint32_t word[14];
};

void sc448_add(sc448* out, const sc448* a, const sc448* b);
void sc448_sub(sc448* out, const sc448* a, const sc448* b);
void sc448_mul(sc448* out, const sc448* a, const sc448* b);
void sc448_halve(sc448* out, const sc448* a);
mask448 sc448_from_bytes(sc448* s, const std::uint8_t in[56]);
void sc448_from_bytes_wide(sc448* s, const std::uint8_t* in, std::size_t len);
void sc448_to_bytes(std::uint8_t out[56], const sc448* s);
void sc448_wipe(sc448* s);

extern const sc448 sc448_order;
extern const sc448 sc448_montgomery_square;
extern const sc448 sc448_comb_offset;
extern const sc448 sc448_zero;
extern const sc448 sc448_one;
extern const std::uint8_t sc448_order_bytes[57];

// Extended coordinates: x = X/Z, y = Y/Z, XY = ZT.
struct point448 {
  fe448 X, Y, Z, T;
};
// Affine, halved: ((y - x)/2, (y + x)/2, d'xy).
struct niels448 {
  fe448 a, b, c;
};
// Projective: (Y - X, Y + X, 2d'T, 2Z).
struct pniels448 {
  fe448 a, b, c, z;
};

extern const point448 point448_identity;
extern const niels448 point448_base_comb[80];
extern const niels448 point448_base_wnaf[32];

// skip_t: leave T unset because a doubling follows, which does not read it.
void point448_double(point448* p, bool skip_t);
void point448_add_niels(point448* p, const niels448* n, bool skip_t);
void point448_sub_niels(point448* p, const niels448* n, bool skip_t);
void point448_add_pniels(point448* p, const pniels448* n, bool skip_t);
void point448_sub_pniels(point448* p, const pniels448* n, bool skip_t);
void point448_to_pniels(pniels448* out, const point448* p);
void niels448_to_point(point448* out, const niels448* n);
mask448 point448_equal(const point448* p, const point448* q);
mask448 point448_valid(const point448* p);
void point448_wipe(point448* p);

void point448_base_mul(point448* out, const sc448* k);
// s1*B' + s2*P in variable time: public inputs only.
void point448_double_mul_vartime(point448* out, const sc448* s1, const point448* p, const sc448* s2);

struct wnaf448_digit {
  int power;
  int addend;
};
constexpr int wnaf448_room(int width) { return 446 / (width + 1) + 3; }
// Signed odd digits below 2^(width+1) in size, most significant first,
// ended by power -1; returns the count.
int sc448_recode_wnaf(wnaf448_digit* control, const sc448* s, int width);

void point448_encode_x448(std::uint8_t out[56], const point448* p);
void point448_encode_ed448(std::uint8_t enc[57], const point448* p);
mask448 point448_decode_ed448(point448* p, const std::uint8_t enc[57]);

mask448 x448_ladder(std::uint8_t out[56], const std::uint8_t u[56], const std::uint8_t k[56]);

int X448(std::uint8_t out_shared_key[56], const std::uint8_t private_key[56],
         const std::uint8_t peer_public_value[56]);
void X448_public_from_private(std::uint8_t out_public_value[56], const std::uint8_t private_key[56]);

int ED448_public_from_private(std::uint8_t out_public_key[57], const std::uint8_t private_key[57]);
// The public key must be the one derived from the private key: it is hashed
// as given. Only the key methods call this, with the key they derived.
int ED448_sign(std::uint8_t out_sig[114], const std::uint8_t* message, std::size_t message_len,
               const std::uint8_t public_key[57], const std::uint8_t private_key[57], const std::uint8_t* context,
               std::size_t context_len);
int ED448_verify(const std::uint8_t* message, std::size_t message_len, const std::uint8_t signature[114],
                 const std::uint8_t public_key[57], const std::uint8_t* context, std::size_t context_len);
int ED448ph_sign(std::uint8_t out_sig[114], const std::uint8_t prehash[64], const std::uint8_t public_key[57],
                 const std::uint8_t private_key[57], const std::uint8_t* context, std::size_t context_len);
int ED448ph_verify(const std::uint8_t prehash[64], const std::uint8_t signature[114],
                   const std::uint8_t public_key[57], const std::uint8_t* context, std::size_t context_len);
