// An object-identifier arc too large for 32 bits, as little-endian 32-bit
// words: built from decimal digits or 7-bit groups, taken apart again into
// 7-bit groups or decimal digits. The words come from the library's
// allocator; a failed allocation leaves the number marked bad.
#pragma once

#include <cstddef>
#include <cstdint>

// The longest arc the text conversions take, since their time grows with
// the square of its length; arcs in use are far shorter. Such an arc has at
// most 1234 decimal digits and 586 7-bit groups.
constexpr size_t oid_arc_max_bits = 4096;
constexpr size_t oid_arc_max_digits = 1234;
constexpr size_t oid_arc_max_groups = (oid_arc_max_bits + 6) / 7;

class oid_arc {
 public:
  explicit oid_arc(size_t max_words);
  ~oid_arc();
  oid_arc(const oid_arc&) = delete;
  oid_arc& operator=(const oid_arc&) = delete;

  bool ok() const { return words_ != nullptr; }
  // this = this * factor + addend.
  void mul_add(uint32_t factor, uint32_t addend);
  // this = this - amount; the number must be at least amount.
  void sub(uint32_t amount);
  // The remainder of dividing by divisor; this becomes the quotient.
  uint32_t div(uint32_t divisor);
  bool is_zero() const { return used_ == 0; }
  size_t bits() const;

 private:
  uint32_t* words_;
  size_t capacity_;
  size_t used_ = 0;
};
