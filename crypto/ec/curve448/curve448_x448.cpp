// X448 (RFC 7748): the Montgomery ladder over all 448 bits with the
// clamping applied on the fly, and the public value through the comb.
#include "crypto/ec/curve448/curve448.h"

#include "tolvane/crypto.h"

namespace {

constexpr std::uint32_t a24 = 39081;

}  // namespace

mask448 x448_ladder(std::uint8_t out[56], const std::uint8_t u[56], const std::uint8_t k[56]) {
  fe448 x1, x2 = fe448_one, z2 = fe448_zero, x3, z3 = fe448_one, t1, t2;
  fe448_from_bytes(&x1, u, 1, 0);
  x3 = x1;
  mask448 swap = 0;
  for (int t = 447; t >= 0; --t) {
    std::uint8_t byte = k[t / 8];
    if (t / 8 == 0) byte &= 0xFC;
    const mask448 bit = t == 447 ? ~static_cast<mask448>(0) : static_cast<mask448>(0) - ((byte >> (t % 8)) & 1);
    swap ^= bit;
    fe448_cswap(&x2, &x3, swap);
    fe448_cswap(&z2, &z3, swap);
    swap = bit;

    // One ladder step: (x2, z2) doubles, (x3, z3) becomes the sum.
    fe448_add(&t1, &x2, &z2);  // A
    fe448_sub(&t2, &x2, &z2);  // B
    fe448_sub(&z2, &x3, &z3);  // D
    fe448_mul(&x2, &t1, &z2);  // DA
    fe448_add(&z2, &x3, &z3);  // C
    fe448_mul(&x3, &t2, &z2);  // CB
    fe448_sub(&z3, &x2, &x3);
    fe448_sqr(&z3, &z3);
    fe448_mul(&z3, &z3, &x1);  // x1 (DA - CB)^2
    fe448_add(&x3, &x2, &x3);
    fe448_sqr(&x3, &x3);  // (DA + CB)^2
    fe448_sqr(&z2, &t1);  // AA
    fe448_sqr(&t1, &t2);  // BB
    fe448_mul(&x2, &z2, &t1);
    fe448_sub(&t2, &z2, &t1);  // E
    fe448_mul_word(&t1, &t2, a24);
    fe448_add(&t1, &t1, &z2);
    fe448_mul(&z2, &t2, &t1);  // E (AA + a24 E)
  }
  fe448_cswap(&x2, &x3, swap);
  fe448_cswap(&z2, &z3, swap);
  fe448_invert(&z2, &z2);
  fe448_mul(&x1, &x2, &z2);
  fe448_to_bytes(out, &x1);

  std::uint32_t any = 0;
  for (int i = 0; i < 56; ++i) any |= out[i];
  const mask448 nonzero = static_cast<mask448>(0) - ((static_cast<std::uint32_t>(0) - any) >> 31);
  fe448* temporaries[] = {&x1, &x2, &z2, &x3, &z3, &t1, &t2};
  for (fe448* t : temporaries) TOLVANE_cleanse(t, sizeof *t);
  return nonzero;
}

int X448(std::uint8_t out_shared_key[56], const std::uint8_t private_key[56],
         const std::uint8_t peer_public_value[56]) {
  return static_cast<int>(x448_ladder(out_shared_key, peer_public_value, private_key) & 1);
}

// The public value is u of (k/2)B': the encoding squares away the factor
// of 2 that the isogeny carries.
void X448_public_from_private(std::uint8_t out_public_value[56], const std::uint8_t private_key[56]) {
  std::uint8_t clamped[56];
  for (int i = 0; i < 56; ++i) clamped[i] = private_key[i];
  clamped[0] &= 0xFC;
  clamped[55] |= 0x80;
  sc448 k;
  sc448_from_bytes_wide(&k, clamped, 56);
  sc448_halve(&k, &k);
  point448 p;
  point448_base_mul(&p, &k);
  point448_encode_x448(out_public_value, &p);
  point448_wipe(&p);
  sc448_wipe(&k);
  TOLVANE_cleanse(clamped, sizeof clamped);
}
