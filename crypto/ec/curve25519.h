// Curve25519 and edwards25519: the field GF(2^255 - 19) in ten signed
// limbs of 26 and 25 bits, the Edwards point forms, the two scalar
// multiplications, X25519, scalars modulo L and Ed25519. Everything works
// on fixed-size records on the caller's stack; nothing allocates or fails.
#pragma once

#include <cstddef>
#include <cstdint>

struct elem25519 {
  std::int32_t v[10];
};

void elem25519_load(elem25519* h, const std::uint8_t s[32]);
void elem25519_store(std::uint8_t s[32], const elem25519* h);
// Sums and differences carry nothing: the products absorb their wider limbs.
// Inline, so that a formula's operands stay in registers between them.
inline void elem25519_add(elem25519* h, const elem25519* f, const elem25519* g) {
#pragma GCC unroll 10
  for (int i = 0; i < 10; ++i) h->v[i] = f->v[i] + g->v[i];
}
inline void elem25519_sub(elem25519* h, const elem25519* f, const elem25519* g) {
#pragma GCC unroll 10
  for (int i = 0; i < 10; ++i) h->v[i] = f->v[i] - g->v[i];
}
inline void elem25519_neg(elem25519* h, const elem25519* f) {
#pragma GCC unroll 10
  for (int i = 0; i < 10; ++i) h->v[i] = -f->v[i];
}
void elem25519_mul(elem25519* h, const elem25519* f, const elem25519* g);
void elem25519_square(elem25519* h, const elem25519* f);
void elem25519_square_double(elem25519* h, const elem25519* f);
void elem25519_mul_a24(elem25519* h, const elem25519* f);
void elem25519_invert(elem25519* out, const elem25519* z);
void elem25519_pow_p58(elem25519* out, const elem25519* z);
void elem25519_cmov(elem25519* f, const elem25519* g, unsigned int b);
int elem25519_is_negative(const elem25519* f);
int elem25519_is_nonzero(const elem25519* f);

extern const elem25519 elem25519_d;
extern const elem25519 elem25519_2d;
extern const elem25519 elem25519_sqrtm1;

struct point25519_proj {
  elem25519 X, Y, Z;
};
struct point25519_ext {
  elem25519 X, Y, Z, T;
};
struct point25519_completed {
  elem25519 X, Y, Z, T;
};
struct point25519_precomp {
  elem25519 yplusx, yminusx, xy2d;
};
struct point25519_cached {
  elem25519 YplusX, YminusX, Z, T2d;
};

void point25519_add_cached(point25519_completed* r, const point25519_ext* p, const point25519_cached* q);
void point25519_sub_cached(point25519_completed* r, const point25519_ext* p, const point25519_cached* q);
void point25519_add_precomp(point25519_completed* r, const point25519_ext* p, const point25519_precomp* q);
void point25519_sub_precomp(point25519_completed* r, const point25519_ext* p, const point25519_precomp* q);
void point25519_double(point25519_completed* r, const point25519_proj* p);
void point25519_completed_to_proj(point25519_proj* r, const point25519_completed* p);
void point25519_completed_to_ext(point25519_ext* r, const point25519_completed* p);
void point25519_ext_to_proj(point25519_proj* r, const point25519_ext* p);
void point25519_ext_to_cached(point25519_cached* r, const point25519_ext* p);
void point25519_encode(std::uint8_t s[32], const point25519_proj* p);
void point25519_encode(std::uint8_t s[32], const point25519_ext* p);
// 1 on success, 0 when the bytes encode no point.
int point25519_decode(point25519_ext* h, const std::uint8_t s[32]);

extern const point25519_precomp base25519_table[32][8];
extern const point25519_precomp base25519_odd_multiples[8];

void point25519_select_base(point25519_precomp* t, int pos, signed char b);
void point25519_base_mul(point25519_ext* h, const std::uint8_t a[32]);
void point25519_double_mul_vartime(point25519_proj* r, const std::uint8_t a[32], const point25519_ext* A,
                                   const std::uint8_t b[32]);

void scalar25519_reduce(std::uint8_t s[64]);
void scalar25519_muladd(std::uint8_t s[32], const std::uint8_t a[32], const std::uint8_t b[32],
                        const std::uint8_t c[32]);

int X25519(std::uint8_t out_shared_key[32], const std::uint8_t private_key[32],
           const std::uint8_t peer_public_value[32]);
void X25519_public_from_private(std::uint8_t out_public_value[32], const std::uint8_t private_key[32]);

void ED25519_public_from_private(std::uint8_t out_public_key[32], const std::uint8_t private_key[32]);
// The public key must be the one derived from the private key: it is hashed
// as given. Only the key methods call this, with the key they derived.
int ED25519_sign(std::uint8_t out_sig[64], const std::uint8_t* message, std::size_t message_len,
                 const std::uint8_t public_key[32], const std::uint8_t private_key[32]);
int ED25519_verify(const std::uint8_t* message, std::size_t message_len, const std::uint8_t signature[64],
                   const std::uint8_t public_key[32]);
