// What the side-by-side benchmarks of single operations share: an opener's
// data copy to run in, and the time of one call over n calls, for the
// vs_<peer> ratios measured right after our own loop.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

#include "bench/opener.h"

inline double seconds_per_call(std::int64_t n, const std::function<void()>& fn) {
  auto start = std::chrono::steady_clock::now();
  for (std::int64_t i = 0; i < n; ++i) fn();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
         static_cast<double>(n);
}
