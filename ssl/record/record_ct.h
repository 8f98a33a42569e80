// Masks (all ones or all zeros) over sizes for the record code that must not
// branch on secret lengths: padding checks and the CBC MAC.
#pragma once

#include <climits>
#include <cstddef>

using ct_mask = std::size_t;

// Keeps the compiler from turning a mask back into a branch.
inline ct_mask ct_barrier(ct_mask x) {
  asm("" : "+r"(x));
  return x;
}
// The barrier on the way in keeps the compiler from seeing a comparison in
// the arithmetic, the one on the way out from branching on the mask.
inline ct_mask ct_msb(ct_mask x) {
  return ct_barrier(0 - (ct_barrier(x) >> (sizeof(ct_mask) * CHAR_BIT - 1)));
}
inline ct_mask ct_lt(std::size_t a, std::size_t b) { return ct_msb(a ^ ((a ^ b) | ((a - b) ^ b))); }
inline ct_mask ct_ge(std::size_t a, std::size_t b) { return ~ct_lt(a, b); }
inline ct_mask ct_is_zero(std::size_t a) { return ct_msb(~a & (a - 1)); }
inline ct_mask ct_eq(std::size_t a, std::size_t b) { return ct_is_zero(a ^ b); }
inline unsigned char ct_byte(ct_mask m) { return static_cast<unsigned char>(m); }
inline std::size_t ct_select(ct_mask m, std::size_t a, std::size_t b) {
  return (m & a) | (~m & b);
}
inline int ct_select_int(ct_mask m, int a, int b) {
  return static_cast<int>(ct_select(m, static_cast<unsigned int>(a), static_cast<unsigned int>(b)));
}
