// Integer and text conversions of the formatting engine.
#include <climits>
#include <cstring>

#include "crypto/bio/b_print_local.h"

namespace bio_print {

namespace {

// Pads with count copies of c; a full fixed buffer takes no more, so the
// rest of a huge width is skipped.
bool pad(output& out, char c, std::int64_t count) {
  for (; count > 0 && !out.full(); --count) {
    if (!doapr_outch(out, c)) return false;
  }
  return true;
}

}  // namespace

// Writes spaces, sign, prefix, zeros and digits in that order. "%6.3d" of -5 has one digit, so 2
// zeros and 6 - 3 - 1 = 2 spaces give "  -005".
bool bio_fmt_int(output& out, std::int64_t value, int base, int min, int max, int flags) {
  if (max < 0) max = 0;
  char sign = 0;
  auto magnitude = static_cast<std::uint64_t>(value);
  if ((flags & DP_F_UNSIGNED) == 0) {
    if (value < 0) {
      sign = '-';
      // Negating as unsigned also works for the lowest 64-bit value, whose positive counterpart
      // does not fit the signed type.
      magnitude = 0 - magnitude;
    } else if (flags & DP_F_PLUS) {
      sign = '+';
    } else if (flags & DP_F_SPACE) {
      sign = ' ';
    }
  }
  const char* prefix = "";
  if (flags & DP_F_NUM) {
    // The prefix goes before a zero value as well, and stays "0x" when the digits are upper case.
    if (base == 8) prefix = "0";
    if (base == 16) prefix = "0x";
  }
  const char* digits = (flags & DP_F_UP) ? "0123456789ABCDEF" : "0123456789abcdef";
  // Octal needs the most room, 22 digits for 64 bits, so the array is large enough for bases 8, 10
  // and 16.
  char convert[25];
  int place = 0;
  do {
    // Digits come out lowest first; the output loop below reads them backwards. The do loop gives
    // 0 its one digit.
    convert[place++] = digits[magnitude % static_cast<unsigned>(base)];
    magnitude /= static_cast<unsigned>(base);
  } while (magnitude != 0 && place < static_cast<int>(sizeof(convert)));

  std::int64_t zero_fill = std::int64_t{max} - place;
  std::int64_t space_fill = std::int64_t{min} - (max > place ? max : place) - (sign ? 1 : 0) -
                            static_cast<std::int64_t>(std::strlen(prefix));
  if (zero_fill < 0) zero_fill = 0;
  if (space_fill < 0) space_fill = 0;
  // Zeros replace the spaces and so land behind the sign: "%05d" of -42 turns 2 spaces into zeros
  // and prints "-0042".
  if (flags & DP_F_ZERO) {
    if (space_fill > zero_fill) zero_fill = space_fill;
    space_fill = 0;
  }
  bool left = (flags & DP_F_MINUS) != 0;
  if (!left && !pad(out, ' ', space_fill)) return false;
  if (sign && !doapr_outch(out, sign)) return false;
  for (; *prefix != '\0'; ++prefix) {
    if (!doapr_outch(out, *prefix)) return false;
  }
  if (!pad(out, '0', zero_fill)) return false;
  while (place > 0) {
    if (!doapr_outch(out, convert[--place])) return false;
  }
  return !left || pad(out, ' ', space_fill);
}

bool bio_fmt_str(output& out, const char* value, int flags, int min, int max) {
  if (value == nullptr) value = "<NULL>";
  // With a precision the scan stops after max bytes, so the text needs no NUL within them.
  std::size_t length = max < 0 ? std::strlen(value) : strnlen(value, static_cast<std::size_t>(max));
  std::int64_t fill = std::int64_t{min} - static_cast<std::int64_t>(length);
  if (min < 0 || fill < 0) fill = 0;
  // A precision limits everything the directive produces, padding included.
  std::int64_t limit = -1;
  // The limit makes room for the padding next to the text: "%6.3s" of "abcdef" has 3 characters
  // and a fill of 3, so a limit of 6 and "   abc". The sum is 64-bit and then held to INT_MAX.
  if (max >= 0) limit = std::int64_t{max} + fill > INT_MAX ? INT_MAX : std::int64_t{max} + fill;
  std::int64_t count = 0;
  // The three loops share count, so padding and text draw on the same limit.
  auto room = [&] { return (limit < 0 || count < limit) && !out.full(); };
  bool left = (flags & DP_F_MINUS) != 0;
  for (std::int64_t i = 0; !left && i < fill && room(); ++i, ++count) {
    if (!doapr_outch(out, ' ')) return false;
  }
  for (std::size_t i = 0; i < length && room(); ++i, ++count) {
    if (!doapr_outch(out, value[i])) return false;
  }
  for (std::int64_t i = 0; left && i < fill && room(); ++i, ++count) {
    if (!doapr_outch(out, ' ')) return false;
  }
  return true;
}

}  // namespace bio_print
