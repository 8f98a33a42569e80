// Rounding toward zero for the lifetime of a scope; the caller's
// floating-point status comes back on exit. On PowerPC the status
// register is read and written directly: the C library's environment calls
// there use the ISA 3.0 forms of mffs, which older processors run as plain
// mffs but emulators of them reject.
#pragma once

#include <cfenv>

namespace poly1305 {

class round_toward_zero {
 public:
#if defined(__powerpc__)
  round_toward_zero() {
    // The "memory" clobbers keep every access to the caller's state inside
    // the scope, and with it all arithmetic on it.
    __asm__ volatile("mffs %0" : "=f"(saved_) : : "memory");
    __asm__ volatile("mtfsb0 30\n\tmtfsb1 31" : : : "memory");  // RN = 01
  }
  ~round_toward_zero() { __asm__ volatile("mtfsf 0xff,%0" : : "f"(saved_) : "memory"); }
#else
  round_toward_zero() {
    std::fegetenv(&saved_);
    std::fesetround(FE_TOWARDZERO);
  }
  ~round_toward_zero() { std::fesetenv(&saved_); }
#endif
  round_toward_zero(const round_toward_zero&) = delete;
  round_toward_zero& operator=(const round_toward_zero&) = delete;

 private:
#if defined(__powerpc__)
  double saved_;
#else
  std::fenv_t saved_;
#endif
};

}  // namespace poly1305
