// Bytes per second of a function over a message size, from one run of at
// least min_seconds: the measure the side-by-side benchmarks share.
#pragma once

#include <chrono>
#include <cstddef>

template <class F>
double bytes_per_second(const F& f, const unsigned char* data, std::size_t size,
                        double min_seconds) {
  unsigned char md[64];
  auto start = std::chrono::steady_clock::now();
  std::size_t bytes = 0;
  double seconds;
  do {
    for (int i = 0; i < 16; ++i) f(data, size, md);
    bytes += 16 * size;
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  } while (seconds < min_seconds);
  return static_cast<double>(bytes) / seconds;
}
