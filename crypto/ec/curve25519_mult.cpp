// Scalar multiplication on edwards25519: a*B in constant time from the
// table of multiples of B, and a*A + b*B in variable time for verification.
#include "crypto/ec/curve25519.h"
#include "tolvane/crypto.h"

#include "crypto/ec/curve25519_tables.inc"

namespace {

const point25519_ext ext_identity = {{{0}}, {{1}}, {{1}}, {{0}}};

// 1 when b == c, without a branch.
unsigned int equal(unsigned int b, unsigned int c) { return ((b ^ c) - 1u) >> 31; }

// Adds t to h in place. The sum goes back to extended form because the next addition reads h's T.
void add_and_extend(point25519_ext* h, const point25519_precomp* t) {
  point25519_completed r;
  point25519_add_precomp(&r, h, t);
  point25519_completed_to_ext(h, &r);
}

// Signed sliding-window digits: every nonzero digit odd and within +-15.
void slide(signed char r[256], const std::uint8_t a[32]) {
  for (int i = 0; i < 256; ++i) r[i] = static_cast<signed char>(1 & (a[i >> 3] >> (i & 7)));
  // Each nonzero digit absorbs the set bits above it while it stays within 15. For a = 31, bits 0
  // to 3 merge into 15; bit 4 would give 31, so the digit becomes 15 - 16 = -1 and a carry leaves
  // 1 at position 5: 32 - 1 = 31.
  for (int i = 0; i < 256; ++i) {
    if (r[i] == 0) continue;
    for (int k = 1; k <= 6 && i + k < 256; ++k) {
      if (r[i + k] == 0) continue;
      const int shifted = r[i + k] * (1 << k);
      if (r[i] + shifted <= 15) {
        r[i] = static_cast<signed char>(r[i] + shifted);
        r[i + k] = 0;
      } else if (r[i] - shifted >= -15) {
        r[i] = static_cast<signed char>(r[i] - shifted);
        // Subtracting where the bit called for adding is made up by adding 1 at position i + k,
        // which ripples through set bits to the first clear one. Scalars below L leave clear bits
        // at the top for it.
        for (int m = i + k; m < 256; ++m) {
          if (r[m] == 0) {
            r[m] = 1;
            break;
          }
          r[m] = 0;
        }
      } else {
        break;
      }
    }
  }
}

}  // namespace

// Takes a digit from -8 to 8 and runs the same steps for each value, since the digits come from
// secret scalars.
void point25519_select_base(point25519_precomp* t, int pos, signed char b) {
  const unsigned int bnegative = static_cast<unsigned int>(static_cast<std::uint8_t>(b) >> 7);
  // The absolute value without a branch: for b = -3 the mask keeps -3, doubled to -6, and -3 + 6 =
  // 3.
  const unsigned int babs = static_cast<std::uint8_t>(b - ((-static_cast<int>(bnegative) & b) * 2));
  std::int32_t hit[8];
  // A matching entry gets an all-ones mask and the others zero. Digit 0 matches none, which leaves
  // the identity.
  for (unsigned int j = 0; j < 8; ++j) hit[j] = -static_cast<std::int32_t>(equal(babs, j + 1));
  // Limb by limb over the eight entries, so that the limb being chosen
  // stays in a register; the identity (1, 1, 0) where no entry matches.
  const auto select_field = [&](elem25519* out, elem25519 point25519_precomp::*field,
                                std::int32_t identity) {
#pragma GCC unroll 10
    for (int i = 0; i < 10; ++i) {
      std::int32_t limb = i == 0 ? identity : 0;
#pragma GCC unroll 8
      // All eight entries are read whatever the digit, so the memory access pattern does not
      // depend on it.
      for (int j = 0; j < 8; ++j) limb ^= hit[j] & (limb ^ (base25519_table[pos][j].*field).v[i]);
      out->v[i] = limb;
    }
  };
  select_field(&t->yplusx, &point25519_precomp::yplusx, 1);
  select_field(&t->yminusx, &point25519_precomp::yminusx, 1);
  select_field(&t->xy2d, &point25519_precomp::xy2d, 0);
  // Negating a point flips x, which swaps y+x with y-x and changes the sign of xy2d. The negated
  // form is built for positive digits too, and the moves below pick one.
  point25519_precomp minust;
  minust.yplusx = t->yminusx;
  minust.yminusx = t->yplusx;
  elem25519_neg(&minust.xy2d, &t->xy2d);
  elem25519_cmov(&t->yplusx, &minust.yplusx, bnegative);
  elem25519_cmov(&t->yminusx, &minust.yminusx, bnegative);
  elem25519_cmov(&t->xy2d, &minust.xy2d, bnegative);
}

void point25519_base_mul(point25519_ext* h, const std::uint8_t a[32]) {
  signed char e[64];
  for (int i = 0; i < 32; ++i) {
    e[2 * i] = static_cast<signed char>(a[i] & 15);
    e[2 * i + 1] = static_cast<signed char>(a[i] >> 4);
  }
  signed char carry = 0;
  // Recodes digits 0..15 to -8..7, so a table of eight multiples is enough: 7 stays, 8 becomes -8
  // with carry 1, and 15 becomes -1 with carry 1.
  for (int i = 0; i < 63; ++i) {
    e[i] = static_cast<signed char>(e[i] + carry);
    carry = static_cast<signed char>((e[i] + 8) >> 4);
    e[i] = static_cast<signed char>(e[i] - carry * 16);
  }
  // The top digit keeps its carry. With a[31] below 0x80 it is at most 7 + 1 = 8, the last table
  // entry.
  e[63] = static_cast<signed char>(e[63] + carry);

  point25519_precomp t;
  *h = ext_identity;
  // Odd digits weigh 16 times their even neighbours. They are summed first, the sum is multiplied
  // by 16 with four doublings, and the even digits follow, so both passes share one table row per
  // byte.
  for (int i = 1; i < 64; i += 2) {
    point25519_select_base(&t, i / 2, e[i]);
    add_and_extend(h, &t);
  }
  point25519_completed r;
  point25519_proj s;
  point25519_ext_to_proj(&s, h);
  for (int k = 0; k < 3; ++k) {
    point25519_double(&r, &s);
    point25519_completed_to_proj(&s, &r);
  }
  // The last doubling goes to extended form, as the additions need T; the three before it do
  // without.
  point25519_double(&r, &s);
  point25519_completed_to_ext(h, &r);
  for (int i = 0; i < 64; i += 2) {
    point25519_select_base(&t, i / 2, e[i]);
    add_and_extend(h, &t);
  }
  TOLVANE_cleanse(e, sizeof e);
}

void point25519_double_mul_vartime(point25519_proj* r, const std::uint8_t a[32], const point25519_ext* A,
                                   const std::uint8_t b[32]) {
  signed char aslide[256], bslide[256];
  slide(aslide, a);
  slide(bslide, b);

  point25519_cached Ai[8];
  point25519_completed t;
  point25519_ext u, A2;
  point25519_proj p;
  // Ai[i] becomes (2i + 1)*A, from A to 15A, by adding 2A repeatedly. Only odd multiples are
  // needed because nonzero digits are odd.
  point25519_ext_to_cached(&Ai[0], A);
  point25519_ext_to_proj(&p, A);
  point25519_double(&t, &p);
  point25519_completed_to_ext(&A2, &t);
  for (int i = 1; i < 8; ++i) {
    point25519_add_cached(&t, &A2, &Ai[i - 1]);
    point25519_completed_to_ext(&u, &t);
    point25519_ext_to_cached(&Ai[i], &u);
  }

  point25519_ext_to_proj(r, &ext_identity);
  int i = 255;
  while (i >= 0 && aslide[i] == 0 && bslide[i] == 0) --i;
  // Both scalars share one doubling per bit position. If both are zero the loop does not run and r
  // stays the identity.
  for (; i >= 0; --i) {
    point25519_double(&t, r);
    if (aslide[i] > 0) {
      point25519_completed_to_ext(&u, &t);
      // Halving an odd digit gives its index: 5 / 2 = 2 selects 5A. A digit of -5 uses the same
      // entry through subtraction.
      point25519_add_cached(&t, &u, &Ai[aslide[i] / 2]);
    } else if (aslide[i] < 0) {
      point25519_completed_to_ext(&u, &t);
      point25519_sub_cached(&t, &u, &Ai[-aslide[i] / 2]);
    }
    if (bslide[i] > 0) {
      point25519_completed_to_ext(&u, &t);
      point25519_add_precomp(&t, &u, &base25519_odd_multiples[bslide[i] / 2]);
    } else if (bslide[i] < 0) {
      point25519_completed_to_ext(&u, &t);
      point25519_sub_precomp(&t, &u, &base25519_odd_multiples[-bslide[i] / 2]);
    }
    // Doubling reads no T, so the projective form suffices, and positions with two zero digits
    // skip the multiplication for T.
    point25519_completed_to_proj(r, &t);
  }
}
