// The formatting engine's directive parser.
#include <cstring>

#include "crypto/bio/b_print_local.h"
#include "crypto/err/err_raise.h"
#include "frame/arglist.h"
#include "tolvane/bio.h"

namespace bio_print {

namespace {

constexpr const char* source_path = "crypto/bio/b_print";

// A directive passes through these states in this order. A state that finds nothing of its own
// moves on without consuming the character, so the next state looks at the same one.
enum class state { text, flags, width, dot, precision, modifier, conversion };
enum class modifier { none, short_int, long_int, long_long, long_double, size };

// One directive's settings, reset after each conversion. Precision -1 means that none was given,
// which differs from an explicit 0.
struct directive {
  int flags = 0;
  int width = 0;
  int precision = -1;
  modifier mod = modifier::none;
};

// Widths and precisions have no overflow check: they wrap as 32-bit words.
int add_digit(int value, char digit) {
  // The arithmetic is unsigned because signed overflow would be undefined behaviour.
  return static_cast<int>(static_cast<unsigned>(value) * 10u + static_cast<unsigned>(digit - '0'));
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

int next_int(ArgListRecord* args) { return static_cast<int>(frame::arglist_next_u32(args)); }

// Narrows to the argument's own size before widening, so the sign survives: the word 0xFFFF under
// "h" becomes -1. The modifiers "l", "z" and "L" have no case here and read a 32-bit word like a
// plain "d".
std::int64_t signed_value(const directive& d, ArgListRecord* args) {
  switch (d.mod) {
    case modifier::short_int:
      return static_cast<short>(frame::arglist_next_u32(args));
    case modifier::long_long:
      return static_cast<std::int64_t>(frame::arglist_next_u64(args));
    default:
      return static_cast<std::int32_t>(frame::arglist_next_u32(args));
  }
}

// Zero-extends the smaller sizes: 0xFFFFFFFF stays 4294967295 in the 64-bit result. A 64-bit value
// passes through as the same bits, and bio_fmt_int turns it back to unsigned.
std::int64_t unsigned_value(const directive& d, ArgListRecord* args) {
  switch (d.mod) {
    case modifier::short_int:
      return static_cast<std::uint16_t>(frame::arglist_next_u32(args));
    case modifier::long_long:
      return static_cast<std::int64_t>(frame::arglist_next_u64(args));
    default:
      return frame::arglist_next_u32(args);
  }
}

// The most padding and digits the fields of one growable run may ask for,
// all fields together.
constexpr std::int64_t max_fields = 1 << 20;

// What a field asks for beyond its value: a width pads every conversion
// but "c" and "%"; a precision gives the integers leading zeros (it limits
// a text, and floats stop at 9 decimals).
std::int64_t field_length(const directive& d, char conversion) {
  // strchr also finds the terminating NUL of its string, so that character is ruled out first.
  if (conversion == '\0' || std::strchr("diouxXpfeEgGs", conversion) == nullptr) return 0;
  std::int64_t length = d.width > 0 ? d.width : 0;
  // Width and precision overlap rather than add up: "%5.8d" asks for 8.
  if (std::strchr("diouxXp", conversion) != nullptr && d.precision > length) length = d.precision;
  return length;
}

// Handles the conversion character at *format; false when the run fails.
// asked sums what the fields of a growable run have asked for.
bool convert(output& out, directive d, const char*& format, ArgListRecord* args,
             std::int64_t& asked) {
  // A fixed buffer stops the run when full, but a growable one would follow any width, so its
  // fields share one budget. Two "%600000d" fields ask for 1200000 in total, above 1048576, and
  // the second one fails the run.
  if (out.heap != nullptr) {
    asked += field_length(d, *format);
    if (asked > max_fields) {
      err_raise(ERR_LIB_BIO, BIO_F_DOAPR_OUTCH, BIO_R_INVALID_ARGUMENT, source_path);
      return false;
    }
  }
  switch (*format) {
    case 'd':
    case 'i':
      return bio_fmt_int(out, signed_value(d, args), 10, d.width, d.precision, d.flags);
    case 'X':
      d.flags |= DP_F_UP;
      [[fallthrough]];
    case 'x':
    case 'o':
    case 'u': {
      d.flags |= DP_F_UNSIGNED;
      // Still looks at the original character, so "X" arriving by the fallthrough also gets base
      // 16.
      int base = *format == 'o' ? 8 : *format == 'u' ? 10 : 16;
      return bio_fmt_int(out, unsigned_value(d, args), base, d.width, d.precision, d.flags);
    }
    case 'f':
      // The float conversions read a double whatever the modifier says; "L" changes nothing here.
      return bio_fmt_float(out, frame::arglist_next_double(args), d.width, d.precision, d.flags,
                           float_style::F);
    case 'E':
      d.flags |= DP_F_UP;
      [[fallthrough]];
    case 'e':
      return bio_fmt_float(out, frame::arglist_next_double(args), d.width, d.precision, d.flags,
                           float_style::E);
    case 'G':
      d.flags |= DP_F_UP;
      [[fallthrough]];
    case 'g':
      return bio_fmt_float(out, frame::arglist_next_double(args), d.width, d.precision, d.flags,
                           float_style::G);
    case 'c':
      return doapr_outch(out, static_cast<char>(frame::arglist_next_u32(args)));
    case 's': {
      int precision = d.precision;
      // With no precision, a growable run takes the text up to INT_MAX characters. A fixed one
      // looks no further than the buffer's size, since more could not be stored; a buffer above
      // INT_MAX leaves the precision negative, which bio_fmt_str takes as no limit.
      if (precision < 0) {
        if (out.heap != nullptr) {
          precision = 0x7fffffff;
        } else if (out.max <= 0x7fffffff) {
          precision = static_cast<int>(out.max);
        }
      }
      return bio_fmt_str(out, static_cast<const char*>(frame::arglist_next_pointer(args)), d.flags,
                         d.width, precision);
    }
    case 'p': {
      auto address = reinterpret_cast<std::uintptr_t>(frame::arglist_next_pointer(args));
      // DP_F_NUM makes bio_fmt_int put "0x" in front.
      return bio_fmt_int(out, static_cast<std::int64_t>(address), 16, d.width, d.precision,
                         d.flags | DP_F_NUM);
    }
    case 'n': {
      // Stores the number of characters produced so far and prints nothing. A null pointer is
      // skipped, yet its argument is consumed.
      auto* count = static_cast<int*>(frame::arglist_next_pointer(args));
      if (count != nullptr) *count = static_cast<int>(out.length);
      return true;
    }
    case '%':
      return doapr_outch(out, '%');
    case 'w':
      // Skips the character after it as well, but never the format's end.
      if (format[1] != '\0') ++format;
      return true;
    default:
      // An unknown conversion character prints nothing and reads no argument.
      return true;
  }
}

}  // namespace

bool bio_format_engine(output& out, bool& truncated, std::size_t& reported, const char* format,
                       ArgListRecord* args) {
  state st = state::text;
  directive d;
  std::int64_t asked = 0;
  truncated = false;
  // A full fixed buffer ends the run early, leaving later directives and their arguments unread. A
  // directive cut off by the end of the format, as in "abc%", prints nothing.
  while (*format != '\0' && !out.full()) {
    char c = *format;
    switch (st) {
      case state::text:
        if (c == '%') {
          st = state::flags;
        } else if (!doapr_outch(out, c)) {
          return false;
        }
        ++format;
        break;
      case state::flags:
        switch (c) {
          case '-': d.flags |= DP_F_MINUS; ++format; break;
          case '+': d.flags |= DP_F_PLUS; ++format; break;
          case ' ': d.flags |= DP_F_SPACE; ++format; break;
          case '#': d.flags |= DP_F_NUM; ++format; break;
          case '0': d.flags |= DP_F_ZERO; ++format; break;
          default: st = state::width; break;
        }
        break;
      case state::width:
        if (is_digit(c)) {
          d.width = add_digit(d.width, c);
          ++format;
        } else if (c == '*') {
          // A negative width from the list gives no padding; it does not switch to left alignment.
          d.width = next_int(args);
          ++format;
          st = state::dot;
        } else {
          st = state::dot;
        }
        break;
      case state::dot:
        if (c == '.') {
          st = state::precision;
          ++format;
        } else {
          st = state::modifier;
        }
        break;
      case state::precision:
        if (is_digit(c)) {
          // Leaves the -1 marker before the first digit is added. A dot without digits keeps -1,
          // so the conversion uses its default.
          if (d.precision < 0) d.precision = 0;
          d.precision = add_digit(d.precision, c);
          ++format;
        } else if (c == '*') {
          // A negative value here acts as if no precision had been given.
          d.precision = next_int(args);
          ++format;
          st = state::modifier;
        } else {
          st = state::modifier;
        }
        break;
      case state::modifier:
        switch (c) {
          case 'h': d.mod = modifier::short_int; ++format; break;
          case 'l':
            ++format;
            if (*format == 'l') {
              d.mod = modifier::long_long;
              ++format;
            } else {
              d.mod = modifier::long_int;
            }
            break;
          case 'q':
          case 'j': d.mod = modifier::long_long; ++format; break;
          case 'L': d.mod = modifier::long_double; ++format; break;
          case 'z': d.mod = modifier::size; ++format; break;
          default: break;
        }
        // Moves on with or without a modifier, so one at most is read; only "l" may be doubled.
        st = state::conversion;
        break;
      case state::conversion:
        if (!convert(out, d, format, args, asked)) return false;
        // Steps past the conversion character, which convert leaves in place; for "w" it may
        // already have moved format on by one.
        ++format;
        d = directive{};
        st = state::text;
        break;
    }
  }
  // Filling the buffer exactly also counts as truncation, because the NUL still needs a place.
  // Stepping back one lets it overwrite the last character.
  if (out.heap == nullptr && out.length >= out.max) {
    truncated = true;
    // Room for nothing, not even the NUL.
    if (out.max == 0) return false;
    out.length = out.max - 1;
  }
  if (!doapr_outch(out, '\0')) return false;
  // The NUL just written was counted in length, so it is taken off again.
  reported = out.length - 1;
  return true;
}

}  // namespace bio_print
