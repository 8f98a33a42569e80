// A fixed buffer for derived secrets that is wiped however its scope ends.
#pragma once

#include <cstddef>

#include "tolvane/crypto.h"

template <std::size_t N>
struct wiped_buffer {
  unsigned char bytes[N];
  wiped_buffer() = default;
  wiped_buffer(const wiped_buffer&) = delete;
  wiped_buffer& operator=(const wiped_buffer&) = delete;
  ~wiped_buffer() { TOLVANE_cleanse(bytes, N); }
  static constexpr std::size_t size() { return N; }
};
