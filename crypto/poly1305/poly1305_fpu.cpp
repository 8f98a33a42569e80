// Poly1305 in double precision. h is four limbs at 2^0, 2^32, 2^64, 2^96,
// kept between calls as "biased" doubles 2^(52 + 32 i) + limb i, whose
// mantissa is then the limb's integer value. r is split into halves of at
// most 16 bits below and 12 bits above (and 5/2^130 r, the factor that
// folds products at 2^130 or above back to the bottom, likewise), so that
// every partial product is exact; sums of the low halves stay below 2^52
// and those of the high halves keep 48 significant bits, so they are exact
// too. Carries are taken by adding and subtracting a power of two, which
// under rounding toward zero truncates to a multiple of that power's ulp.
#include <bit>
#include <cstring>

#include "crypto/poly1305/fp_rounding.h"
#include "crypto/poly1305/poly1305_core.h"
#include "crypto/poly1305/poly1305_local.h"

namespace {

// The biases 2^52, 2^84, 2^116, 2^148 as high words of a double; a limb in
// the low word then has the weight of its place.
constexpr std::uint32_t bias_high[4] = {0x43300000, 0x45300000, 0x47300000, 0x49300000};
constexpr double bias[4] = {0x1p52, 0x1p84, 0x1p116, 0x1p148};
// Adding these truncates at 2^32 above each limb's place; the last at 2^130.
constexpr double carry_point[4] = {0x1p84, 0x1p116, 0x1p148, 0x1p182};
constexpr double five_over_2_130 = 5 * 0x1p-130;
// Split points of r_i (ulp 2^(32 i + 16)) and of 5/2^130 r_i (ulp
// 2^(32 i - 112)).
constexpr double split_r[4] = {0x1p68, 0x1p100, 0x1p132, 0x1p164};
constexpr double split_s[4] = {0, 0x1p-28, 0x1p4, 0x1p36};

// The layout of the state area.
struct fpu_state {
  double h[4];      // biased limbs
  double r[4][2];   // r_i split: low part, high part
  double s[3][2];   // 5/2^130 r_i for i = 1..3, split the same way
};
static_assert(sizeof(fpu_state) <= poly1305_state_size);

double biased(int i, std::uint32_t low_word, std::uint32_t high_bits = 0) {
  return std::bit_cast<double>(std::uint64_t{bias_high[i] | high_bits} << 32 | low_word);
}

// The part of x at or above ulp point p, under rounding toward zero.
double truncate(double x, double point) { return (x + point) - point; }

void split(double x, double point, double out[2]) {
  out[1] = truncate(x, point);
  out[0] = x - out[1];
}

}  // namespace

extern "C" int poly1305_init_fpu(void* ctx, const unsigned char key[16]) {
  if (key == nullptr) {
    std::memcpy(ctx, bias, sizeof bias);
    return 0;
  }
  poly1305::round_toward_zero rz;
  fpu_state st;
  std::memcpy(st.h, bias, sizeof bias);
  for (int i = 0; i < 4; ++i) {
    const std::uint32_t word = poly1305::clamp(poly1305::load_le32(key + 4 * i), i);
    const double r = biased(i, word) - bias[i];
    split(r, split_r[i], st.r[i]);
    if (i > 0) split(r * five_over_2_130, split_s[i], st.s[i - 1]);
  }
  std::memcpy(ctx, &st, sizeof st);
  return 0;
}

extern "C" void poly1305_blocks_fpu(void* ctx, const unsigned char* in, size_t len, unsigned int padbit) {
  if (len < 16) return;
  poly1305::round_toward_zero rz;
  fpu_state st;
  std::memcpy(&st, ctx, sizeof st);
  const double(&r)[4][2] = st.r;
  const double(&s)[3][2] = st.s;
  double h[4];
  for (int i = 0; i < 4; ++i) h[i] = st.h[i] - bias[i];

  for (; len >= 16; len -= 16, in += 16) {
    // The pad bit sits in the lowest mantissa bit of the top limb's high
    // word: the 2^128 position.
    double a[4];
    for (int i = 0; i < 4; ++i) {
      const double m = biased(i, poly1305::load_le32(in + 4 * i), i == 3 ? padbit : 0) - bias[i];
      a[i] = h[i] + m;
    }
    // Limb k collects a_i r_j with i + j = k, and a_i (5/2^130 r_j) with
    // i + j = k + 4; low and high halves apart.
    double lo[4], hi[4];
    for (int part = 0; part < 2; ++part) {
      double* sum = part == 0 ? lo : hi;
      sum[0] = a[0] * r[0][part] + a[1] * s[2][part] + a[2] * s[1][part] + a[3] * s[0][part];
      sum[1] = a[0] * r[1][part] + a[1] * r[0][part] + a[2] * s[2][part] + a[3] * s[1][part];
      sum[2] = a[0] * r[2][part] + a[1] * r[1][part] + a[2] * r[0][part] + a[3] * s[2][part];
      sum[3] = a[0] * r[3][part] + a[1] * r[2][part] + a[2] * r[1][part] + a[3] * r[0][part];
    }
    // The high sums give their bits above 2^32 of their place to the next
    // limb's low sum (above 2^130, times 5/2^130, to the bottom) and the
    // rest to their own.
    for (int k = 0; k < 4; ++k) {
      const double c = truncate(hi[k], carry_point[k]);
      lo[k] += hi[k] - c;
      if (k < 3) {
        lo[k + 1] += c;
      } else {
        lo[0] += c * five_over_2_130;
      }
    }
    // The same once more over the low sums leaves every limb below 2^32 of
    // its place (the top one below 2^130, the bottom one slightly above).
    for (int k = 0; k < 4; ++k) {
      const double c = truncate(lo[k], carry_point[k]);
      lo[k] -= c;
      if (k < 3) {
        lo[k + 1] += c;
      } else {
        lo[0] += c * five_over_2_130;
      }
    }
    std::memcpy(h, lo, sizeof h);
  }

  for (int i = 0; i < 4; ++i) st.h[i] = h[i] + bias[i];
  std::memcpy(ctx, st.h, sizeof st.h);
}

extern "C" void poly1305_emit_fpu(void* ctx, unsigned char mac[16], const std::uint32_t nonce[4]) {
  double hd[4];
  std::memcpy(hd, ctx, sizeof hd);
  // Each biased limb's mantissa: the low word is the limb, the 20 bits of
  // the high word its carry into the next one.
  std::uint32_t h[5];
  std::uint64_t t = 0;
  for (int i = 0; i < 4; ++i) {
    const auto bits = std::bit_cast<std::uint64_t>(hd[i]);
    t += bits & 0xffffffffu;
    h[i] = static_cast<std::uint32_t>(t);
    t = (t >> 32) + (bits >> 32 & 0xfffff);
  }
  // blocks leaves the top limb below 2^130 and the others below 2^32 of
  // their place (the bottom one up to 2^22 above), so h < 2^130 + 2^97:
  // within what the final reduction takes.
  h[4] = static_cast<std::uint32_t>(t);
  poly1305::finish(h, mac, nonce);
}
