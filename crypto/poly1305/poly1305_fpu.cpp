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

// The state area as doubles: the biased limbs of h in 0 to 3, r_i split
// (low part, high part) from 4, and 5/2^130 r_i for i = 1 to 3 split the
// same way from 12. Read and written one by one, so that no copy of r is
// left behind.
constexpr int h_at = 0;
constexpr int r_at = 4;
constexpr int s_at = 12;
static_assert(8 * (s_at + 6) <= poly1305_state_size);

double value(const void* ctx, int i) {
  double v;
  std::memcpy(&v, static_cast<const unsigned char*>(ctx) + 8 * i, 8);
  return v;
}

void set_value(void* ctx, int i, double v) {
  std::memcpy(static_cast<unsigned char*>(ctx) + 8 * i, &v, 8);
}

double biased(int i, std::uint32_t low_word, std::uint32_t high_bits = 0) {
  return std::bit_cast<double>(std::uint64_t{bias_high[i] | high_bits} << 32 | low_word);
}

// The part of x at or above ulp point p, under rounding toward zero.
double truncate(double x, double point) { return (x + point) - point; }

// Stores x as its low part and its part from point on.
void set_split(void* ctx, int i, double x, double point) {
  const double high = truncate(x, point);
  set_value(ctx, i, x - high);
  set_value(ctx, i + 1, high);
}

}  // namespace

extern "C" int poly1305_init_fpu(void* ctx, const unsigned char key[16]) {
  for (int i = 0; i < 4; ++i) set_value(ctx, h_at + i, bias[i]);
  if (key == nullptr) return 0;
  poly1305::round_toward_zero rz;
  for (int i = 0; i < 4; ++i) {
    const std::uint32_t word = poly1305::clamp(poly1305::load_le32(key + 4 * i), i);
    const double r = biased(i, word) - bias[i];
    set_split(ctx, r_at + 2 * i, r, split_r[i]);
    if (i > 0) set_split(ctx, s_at + 2 * (i - 1), r * five_over_2_130, split_s[i]);
  }
  return 0;
}

extern "C" void poly1305_blocks_fpu(void* ctx, const unsigned char* in, size_t len,
                                    unsigned int padbit) {
  if (len < 16) return;
  poly1305::round_toward_zero rz;
  // Plain locals, so that the whole state stays in registers.
  const double r0l = value(ctx, r_at), r0h = value(ctx, r_at + 1);
  const double r1l = value(ctx, r_at + 2), r1h = value(ctx, r_at + 3);
  const double r2l = value(ctx, r_at + 4), r2h = value(ctx, r_at + 5);
  const double r3l = value(ctx, r_at + 6), r3h = value(ctx, r_at + 7);
  const double s1l = value(ctx, s_at), s1h = value(ctx, s_at + 1);
  const double s2l = value(ctx, s_at + 2), s2h = value(ctx, s_at + 3);
  const double s3l = value(ctx, s_at + 4), s3h = value(ctx, s_at + 5);
  double h0 = value(ctx, h_at) - bias[0], h1 = value(ctx, h_at + 1) - bias[1];
  double h2 = value(ctx, h_at + 2) - bias[2], h3 = value(ctx, h_at + 3) - bias[3];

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

  set_value(ctx, h_at, h0 + bias[0]), set_value(ctx, h_at + 1, h1 + bias[1]);
  set_value(ctx, h_at + 2, h2 + bias[2]), set_value(ctx, h_at + 3, h3 + bias[3]);
}

extern "C" void poly1305_emit_fpu(void* ctx, unsigned char mac[16], const std::uint32_t nonce[4]) {
  // Each biased limb's mantissa: the low word is the limb, the 20 bits of
  // the high word its carry into the next one.
  std::uint32_t h[5];
  std::uint64_t t = 0;
  for (int i = 0; i < 4; ++i) {
    const auto bits = std::bit_cast<std::uint64_t>(value(ctx, h_at + i));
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
