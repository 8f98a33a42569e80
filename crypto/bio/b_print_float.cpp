// Floating-point conversions of the formatting engine: multiplications and
// divisions by 10 and 32-bit integer parts, no library formatting.
#include <cmath>
#include <cstdint>

#include "crypto/bio/b_print_local.h"

namespace bio_print {

namespace {

// Gives 1 for an exponent of 0 or less. The stop at infinity bounds the loop even for a precision
// near INT_MAX.
double pow_10(int exponent) {
  double result = 1.0;
  // Past infinity the product no longer changes.
  for (; exponent > 0 && !std::isinf(result); --exponent) result *= 10.0;
  return result;
}

// Rounds a half upwards, 2.5 to 3. The value must not be negative and must fit 64 bits for the
// cast to be defined.
std::uint64_t nearest(double value) {
  auto whole = static_cast<std::uint64_t>(value);
  return value - static_cast<double>(whole) >= 0.5 ? whole + 1 : whole;
}

// A full fixed buffer is no failure: the rest of the count is dropped and the result stays true.
bool put(output& out, char c, std::int64_t count = 1) {
  for (; count > 0 && !out.full(); --count) {
    if (!doapr_outch(out, c)) return false;
  }
  return true;
}

}  // namespace

bool bio_fmt_float(output& out, double fvalue, int min, int max, int flags, float_style style) {
  if (max < 0) max = 6;
  char sign = 0;
  if (fvalue < 0) {
    sign = '-';
  } else if (flags & DP_F_PLUS) {
    sign = '+';
  } else if (flags & DP_F_SPACE) {
    sign = ' ';
  }
  double magnitude = std::fabs(fvalue);
  // Neither an integer part nor an exponent can be found for these.
  if (!std::isfinite(magnitude)) return false;

  bool exponent_form = style == float_style::E;
  if (style == float_style::G) {
    if (magnitude == 0.0) {
      exponent_form = false;
    } else if (magnitude < 0.0001) {
      exponent_form = true;
    } else {
      // The general form turns to an exponent once the integer part has more digits than the
      // precision: at 6, 1234567 does and 123456 does not. Precision 0 counts as 1, hence the
      // limit of 10.
      exponent_form = (max == 0 && magnitude >= 10) || (max > 0 && magnitude >= pow_10(max));
    }
  }
  long exponent = 0;
  // The general form needs the exponent even without printing it, to work out its decimals below.
  // Zero is left out because multiplying it by 10 would never reach 1.
  if (style != float_style::F && magnitude != 0.0) {
    double t = magnitude;
    while (t < 1) {
      t *= 10;
      --exponent;
    }
    while (t >= 10) {
      t /= 10;
      ++exponent;
    }
    if (exponent_form) magnitude = t;
  }
  if (style == float_style::G) {
    if (max == 0) max = 1;
    if (exponent_form) {
      --max;
    } else {
      // Turns significant digits into decimals: 123.456 at precision 6 has exponent 2, so 6 - 3 =
      // 3 decimals remain.
      long decimals = max - (exponent + 1);
      if (decimals < 0) return false;
      max = static_cast<int>(decimals);
    }
  }
  // An integer part beyond 32 bits fails the run. The exponent form has already brought the value
  // below 10.
  if (magnitude >= 4294967296.0) return false;
  auto intpart = static_cast<std::uint64_t>(magnitude);
  if (max > 9) max = 9;
  double p10 = pow_10(max);
  std::uint64_t scale = nearest(p10);
  std::uint64_t fracpart = nearest(p10 * (magnitude - static_cast<double>(intpart)));
  // Rounding can carry into the integer part: 1.999 with two decimals gives 100 of 100, which
  // becomes 2 and 00.
  if (fracpart >= scale) {
    ++intpart;
    fracpart -= scale;
  }

  char iconvert[20];
  int iplace = 0;
  do {
    iconvert[iplace++] = static_cast<char>('0' + intpart % 10);
    intpart /= 10;
  } while (intpart != 0 && iplace < static_cast<int>(sizeof(iconvert)));

  char fconvert[20];
  int fplace = 0;
  while (fplace < max) {
    // Only zeros met before the first stored digit go, so inner zeros stay. For 1.5 at precision
    // 6, 50000 shrinks to 5 and max from 5 to 1.
    if (style == float_style::G && fplace == 0 && fracpart % 10 == 0) {
      // Trailing zeros vanish in the general form.
      --max;
      fracpart /= 10;
      continue;
    }
    fconvert[fplace++] = static_cast<char>('0' + fracpart % 10);
    fracpart /= 10;
  }

  char econvert[20];
  int eplace = 0;
  if (exponent_form) {
    unsigned long e = exponent < 0 ? 0ul - static_cast<unsigned long>(exponent) : static_cast<unsigned long>(exponent);
    do {
      econvert[eplace++] = static_cast<char>('0' + e % 10);
      e /= 10;
    } while (e != 0 && eplace < static_cast<int>(sizeof(econvert)));
    if (e != 0) return false;
    // The exponent has at least two digits, as in "e+05".
    if (eplace == 1) econvert[eplace++] = '0';
  }

  // What the width leaves after digits, point and sign: "%8.2f" of 3.14159 gives 8 - 1 - 2 - 1 = 4
  // spaces.
  std::int64_t fill = std::int64_t{min} - iplace - max - (max > 0 ? 1 : 0) - (sign ? 1 : 0);
  if (exponent_form) fill -= 2 + eplace;
  std::int64_t zero_fill = max - fplace;
  if (zero_fill < 0) zero_fill = 0;
  if (fill < 0) fill = 0;
  bool left = (flags & DP_F_MINUS) != 0;
  if (!left && (flags & DP_F_ZERO) && fill > 0) {
    // The sign must precede the zeros; clearing it afterwards keeps it from being printed again.
    if (sign && !put(out, sign)) return false;
    sign = 0;
    if (!put(out, '0', fill)) return false;
    fill = 0;
  }
  if (!left && !put(out, ' ', fill)) return false;
  if (sign && !put(out, sign)) return false;
  while (iplace > 0) {
    if (!put(out, iconvert[--iplace])) return false;
  }
  // With "#" the point stays even when no decimals follow.
  if (max > 0 || (flags & DP_F_NUM)) {
    if (!put(out, '.')) return false;
    while (fplace > 0) {
      if (!put(out, fconvert[--fplace])) return false;
    }
  }
  if (!put(out, '0', zero_fill)) return false;
  if (exponent_form) {
    if (!put(out, (flags & DP_F_UP) ? 'E' : 'e')) return false;
    if (!put(out, exponent < 0 ? '-' : '+')) return false;
    while (eplace > 0) {
      if (!put(out, econvert[--eplace])) return false;
    }
  }
  return !left || put(out, ' ', fill);
}

}  // namespace bio_print
