// Scalar multiplication on E': k*B' in constant time by a signed-digit comb
// (5 combs of 5 teeth, spacing 18), and s1*B' + s2*P in variable time with
// signed windows for verification.
#include "crypto/ec/curve448/curve448.h"

#include "tolvane/crypto.h"

namespace {

constexpr int combs = 5;
constexpr int teeth = 5;
constexpr int spacing = 18;
constexpr int entries_per_comb = 16;

std::uint32_t scalar_bit(const sc448* k, int position) {
  if (position >= 446) return 0;
  return (k->word[position >> 5] >> (position & 31)) & 1;
}

// Reads entry `index` of comb j without an address that depends on it.
void read_comb_entry(niels448* out, int comb, std::uint32_t index) {
  *out = {};
  for (std::uint32_t e = 0; e < entries_per_comb; ++e) {
    const std::uint32_t pick = static_cast<std::uint32_t>(0) - (((e ^ index) - 1) >> 31);
    const niels448& entry = point448_base_comb[comb * entries_per_comb + static_cast<int>(e)];
    for (int i = 0; i < 16; ++i) {
      out->a.limb[i] |= entry.a.limb[i] & pick;
      out->b.limb[i] |= entry.b.limb[i] & pick;
      out->c.limb[i] |= entry.c.limb[i] & pick;
    }
  }
}

}  // namespace

// With k1 = (k + 2^450 - 1)/2, bit i of k1 stands for digit +1 (set) or -1
// (clear) at position i, and the digits sum to k.
void point448_base_mul(point448* out, const sc448* k) {
  sc448 k1;
  sc448_add(&k1, k, &sc448_comb_offset);
  sc448_halve(&k1, &k1);
  niels448 entry;
  for (int i = spacing - 1; i >= 0; --i) {
    if (i != spacing - 1) point448_double(out, false);
    for (int j = 0; j < combs; ++j) {
      std::uint32_t index = 0;
      for (int t = 0; t < teeth; ++t) index |= scalar_bit(&k1, i + spacing * (teeth * j + t)) << t;
      const std::uint32_t invert = (index >> 4) - 1;
      index = (index ^ invert) & 15;
      read_comb_entry(&entry, j, index);
      fe448_cswap(&entry.a, &entry.b, invert);
      fe448_cond_neg(&entry.c, &entry.c, invert);
      if (i == spacing - 1 && j == 0) {
        niels448_to_point(out, &entry);
      } else {
        point448_add_niels(out, &entry, j == combs - 1 && i > 0);
      }
    }
  }
  TOLVANE_cleanse(&entry, sizeof entry);
  sc448_wipe(&k1);
}

// Standard width-(w+2) NAF: odd digits of size below 2^(w+1), each
// followed by at least w+1 zero digits. Public scalars only.
int sc448_recode_wnaf(wnaf448_digit* control, const sc448* s, int width) {
  std::uint32_t k[15];
  for (int i = 0; i < 14; ++i) k[i] = s->word[i];
  k[14] = 0;
  const int window = 1 << (width + 2);
  wnaf448_digit found[448];
  int count = 0;
  for (int power = 0; power < 450; ++power) {
    if ((k[0] & 1) != 0) {
      int digit = static_cast<int>(k[0] & static_cast<std::uint32_t>(window - 1));
      if (digit >= window / 2) digit -= window;
      // k -= digit, with the carry or borrow through the words.
      std::int64_t carry = -static_cast<std::int64_t>(digit);
      for (int i = 0; i < 15 && carry != 0; ++i) {
        carry += k[i];
        k[i] = static_cast<std::uint32_t>(carry);
        carry >>= 32;
      }
      found[count++] = {power, digit};
    }
    for (int i = 0; i < 14; ++i) k[i] = k[i] >> 1 | k[i + 1] << 31;
    k[14] >>= 1;
  }
  for (int i = 0; i < count; ++i) control[i] = found[count - 1 - i];
  control[count] = {-1, 0};
  TOLVANE_cleanse(found, sizeof found);
  return count;
}

void point448_double_mul_vartime(point448* out, const sc448* s1, const point448* p, const sc448* s2) {
  wnaf448_digit base_digits[wnaf448_room(5)], point_digits[wnaf448_room(3)];
  sc448_recode_wnaf(base_digits, s1, 5);
  sc448_recode_wnaf(point_digits, s2, 3);

  pniels448 odd_multiples[8], twice;
  point448 sum = *p;
  point448_double(&sum, false);
  point448_to_pniels(&twice, &sum);
  sum = *p;
  point448_to_pniels(&odd_multiples[0], &sum);
  for (int i = 1; i < 8; ++i) {
    point448_add_pniels(&sum, &twice, false);
    point448_to_pniels(&odd_multiples[i], &sum);
  }

  *out = point448_identity;
  const wnaf448_digit* b = base_digits;
  const wnaf448_digit* q = point_digits;
  const int top = b->power > q->power ? b->power : q->power;
  for (int power = top; power >= 0; --power) {
    const bool base_here = b->power == power;
    const bool point_here = q->power == power;
    if (power != top) point448_double(out, !base_here && !point_here && power > 0);
    if (point_here) {
      const pniels448& entry = odd_multiples[(q->addend < 0 ? -q->addend : q->addend) >> 1];
      const bool skip_t = !base_here && power > 0;
      if (q->addend > 0) {
        point448_add_pniels(out, &entry, skip_t);
      } else {
        point448_sub_pniels(out, &entry, skip_t);
      }
      ++q;
    }
    if (base_here) {
      const niels448& entry = point448_base_wnaf[(b->addend < 0 ? -b->addend : b->addend) >> 1];
      if (b->addend > 0) {
        point448_add_niels(out, &entry, power > 0);
      } else {
        point448_sub_niels(out, &entry, power > 0);
      }
      ++b;
    }
  }
  TOLVANE_cleanse(odd_multiples, sizeof odd_multiples);
  TOLVANE_cleanse(&twice, sizeof twice);
  point448_wipe(&sum);
}
