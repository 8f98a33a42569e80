// X25519: the Montgomery ladder on Curve25519 for shared values, and the
// Edwards fixed-base table for public values (u = (1 + y)/(1 - y)).
#include "crypto/ec/curve25519.h"

#include <cstring>
#include <initializer_list>

#include "tolvane/crypto.h"

namespace {

const std::uint8_t zero_bytes[32] = {};

void clamp(std::uint8_t e[32], const std::uint8_t private_key[32]) {
  std::memcpy(e, private_key, 32);
  e[0] &= 0xF8;
  e[31] = static_cast<std::uint8_t>((e[31] & 0x7F) | 0x40);
}

// The ladder's conditional swap of (x2, z2) with (x3, z3) folded into the
// sums and differences that open each step: the swapped limbs live only in
// registers, since the step overwrites all four before reading them again.
void swap_and_split(elem25519* x3_minus_z3, elem25519* x2_minus_z2, elem25519* x2_plus_z2,
                    elem25519* x3_plus_z3, const elem25519* x2, const elem25519* z2,
                    const elem25519* x3, const elem25519* z3, unsigned int swap) {
  const std::int32_t mask = -static_cast<std::int32_t>(swap);
#pragma GCC unroll 10
  for (int i = 0; i < 10; ++i) {
    const std::int32_t dx = (x2->v[i] ^ x3->v[i]) & mask;
    const std::int32_t dz = (z2->v[i] ^ z3->v[i]) & mask;
    const std::int32_t a = x2->v[i] ^ dx, b = z2->v[i] ^ dz;
    const std::int32_t c = x3->v[i] ^ dx, d = z3->v[i] ^ dz;
    x3_minus_z3->v[i] = c - d;
    x2_minus_z2->v[i] = a - b;
    x2_plus_z2->v[i] = a + b;
    x3_plus_z3->v[i] = c + d;
  }
}

}  // namespace

int X25519(std::uint8_t out_shared_key[32], const std::uint8_t private_key[32],
           const std::uint8_t peer_public_value[32]) {
  std::uint8_t e[32];
  clamp(e, private_key);
  elem25519 x1, x2 = {{1}}, z2 = {{0}}, x3, z3 = {{1}}, tmp0, tmp1;
  elem25519_load(&x1, peer_public_value);
  x3 = x1;
  unsigned int swap = 0;
  for (int pos = 254; pos >= 0; --pos) {
    const unsigned int b = 1u & (e[pos / 8] >> (pos & 7));
    swap_and_split(&tmp0, &tmp1, &x2, &z2, &x2, &z2, &x3, &z3, swap ^ b);
    swap = b;
    elem25519_mul(&z3, &tmp0, &x2);
    elem25519_mul(&z2, &z2, &tmp1);
    elem25519_square(&tmp0, &tmp1);
    elem25519_square(&tmp1, &x2);
    elem25519_add(&x3, &z3, &z2);
    elem25519_sub(&z2, &z3, &z2);
    elem25519_mul(&x2, &tmp1, &tmp0);
    elem25519_sub(&tmp1, &tmp1, &tmp0);
    elem25519_square(&z2, &z2);
    elem25519_mul_a24(&z3, &tmp1);
    elem25519_square(&x3, &x3);
    elem25519_add(&tmp0, &tmp0, &z3);
    elem25519_mul(&z3, &x1, &z2);
    elem25519_mul(&z2, &tmp1, &tmp0);
  }
  // Bit 0 of the clamped scalar is 0, so the last swap is already undone.
  elem25519_invert(&z2, &z2);
  elem25519_mul(&x2, &x2, &z2);
  elem25519_store(out_shared_key, &x2);
  TOLVANE_cleanse(e, sizeof e);
  // The ladder's values tell of the scalar's bits.
  for (elem25519* v : {&x2, &z2, &x3, &z3, &tmp0, &tmp1}) TOLVANE_cleanse(v, sizeof *v);
  return CRYPTO_memcmp(out_shared_key, zero_bytes, 32) != 0 ? 1 : 0;
}

void X25519_public_from_private(std::uint8_t out_public_value[32], const std::uint8_t private_key[32]) {
  std::uint8_t e[32];
  clamp(e, private_key);
  point25519_ext A;
  point25519_base_mul(&A, e);
  elem25519 zplusy, zminusy;
  elem25519_add(&zplusy, &A.Z, &A.Y);
  elem25519_sub(&zminusy, &A.Z, &A.Y);
  elem25519_invert(&zminusy, &zminusy);
  elem25519_mul(&zplusy, &zplusy, &zminusy);
  elem25519_store(out_public_value, &zplusy);
  TOLVANE_cleanse(e, sizeof e);
  // The projective coordinates tell more than the affine value.
  TOLVANE_cleanse(&A, sizeof A);
}
