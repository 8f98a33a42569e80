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
  // Plain locals, so that the whole state stays in registers.
  const double r0l = st.r[0][0], r0h = st.r[0][1], r1l = st.r[1][0], r1h = st.r[1][1];
  const double r2l = st.r[2][0], r2h = st.r[2][1], r3l = st.r[3][0], r3h = st.r[3][1];
  const double s1l = st.s[0][0], s1h = st.s[0][1], s2l = st.s[1][0], s2h = st.s[1][1];
  const double s3l = st.s[2][0], s3h = st.s[2][1];
  double h0 = st.h[0] - bias[0], h1 = st.h[1] - bias[1], h2 = st.h[2] - bias[2], h3 = st.h[3] - bias[3];

  for (; len >= 16; len -= 16, in += 16) {
    // The pad bit sits in the lowest mantissa bit of the top limb's high
    // word: the 2^128 position.
    const double a0 = h0 + (biased(0, poly1305::load_le32(in)) - bias[0]);
    const double a1 = h1 + (biased(1, poly1305::load_le32(in + 4)) - bias[1]);
    const double a2 = h2 + (biased(2, poly1305::load_le32(in + 8)) - bias[2]);
    const double a3 = h3 + (biased(3, poly1305::load_le32(in + 12), padbit) - bias[3]);

    // Limb k collects a_i r_j with i + j = k, and a_i (5/2^130 r_j) with
    // i + j = k + 4; low and high halves apart.
    double lo0 = a0 * r0l + a1 * s3l + a2 * s2l + a3 * s1l;
    double lo1 = a0 * r1l + a1 * r0l + a2 * s3l + a3 * s2l;
    double lo2 = a0 * r2l + a1 * r1l + a2 * r0l + a3 * s3l;
    double lo3 = a0 * r3l + a1 * r2l + a2 * r1l + a3 * r0l;
    const double hi0 = a0 * r0h + a1 * s3h + a2 * s2h + a3 * s1h;
    const double hi1 = a0 * r1h + a1 * r0h + a2 * s3h + a3 * s2h;
    const double hi2 = a0 * r2h + a1 * r1h + a2 * r0h + a3 * s3h;
    const double hi3 = a0 * r3h + a1 * r2h + a2 * r1h + a3 * r0h;

    // The high sums give their bits above 2^32 of their place to the next
    // limb's low sum (above 2^130, times 5/2^130, to the bottom) and the
    // rest to their own.
    const double c0 = truncate(hi0, carry_point[0]), c1 = truncate(hi1, carry_point[1]);
    const double c2 = truncate(hi2, carry_point[2]), c3 = truncate(hi3, carry_point[3]);
    lo0 += (hi0 - c0) + c3 * five_over_2_130;
    lo1 += (hi1 - c1) + c0;
    lo2 += (hi2 - c2) + c1;
    lo3 += (hi3 - c3) + c2;

    // The same once more over the low sums, the four carries taken at once:
    // every limb ends below 2^32 of its place plus a carry below 2^22 (the
    // top one below 2^130 plus that).
    const double d0 = truncate(lo0, carry_point[0]), d1 = truncate(lo1, carry_point[1]);
    const double d2 = truncate(lo2, carry_point[2]), d3 = truncate(lo3, carry_point[3]);
    h0 = (lo0 - d0) + d3 * five_over_2_130;
    h1 = (lo1 - d1) + d0;
    h2 = (lo2 - d2) + d1;
    h3 = (lo3 - d3) + d2;
  }

  st.h[0] = h0 + bias[0], st.h[1] = h1 + bias[1], st.h[2] = h2 + bias[2], st.h[3] = h3 + bias[3];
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
  // blocks leaves the top limb below 2^130 + 2^117 and the others below
  // 2^32 + 2^22 of their place, so h < 2^131 - 10: within what the final
  // reduction takes.
  h[4] = static_cast<std::uint32_t>(t);
  poly1305::finish(h, mac, nonce);
}
