// The formatting engine's output state and conversions.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tolvane/arglist.h"

namespace bio_print {

// Directive flags.
constexpr int DP_F_MINUS = 0x01;
constexpr int DP_F_PLUS = 0x02;
constexpr int DP_F_SPACE = 0x04;
constexpr int DP_F_NUM = 0x08;
constexpr int DP_F_ZERO = 0x10;
constexpr int DP_F_UP = 0x20;
constexpr int DP_F_UNSIGNED = 0x40;

enum class float_style { F, E, G };

// Where one run's characters go: the fixed buffer (the caller's or the
// stack's), or the heap buffer that a growable run moves to on overflow.
struct output {
  char* fixed;
  char** heap;  // nullptr: the run cannot grow
  std::size_t length;
  std::size_t max;

  bool full() const { return heap == nullptr && length >= max; }
};

bool doapr_outch(output& out, char c);
bool bio_fmt_int(output& out, std::int64_t value, int base, int min, int max, int flags);
bool bio_fmt_str(output& out, const char* value, int flags, int min, int max);
bool bio_fmt_float(output& out, double value, int min, int max, int flags, float_style style);

// Formats into out; false when the run failed. truncated tells whether a
// fixed buffer was too small; the reported length leaves out the NUL.
bool bio_format_engine(output& out, bool& truncated, std::size_t& reported, const char* format,
                       ArgListRecord* args);

}  // namespace bio_print
