// A pass-phrase callback for tests: it answers the C string given as its
// argument, or -1 when that does not fit the buffer.
#pragma once

#include <cstring>

namespace qz_test {

inline int pass_phrase_of_argument(char* buf, int size, int, void* u) {
  const char* text = static_cast<const char*>(u);
  const int len = static_cast<int>(std::strlen(text));
  if (len > size) return -1;
  std::memcpy(buf, text, static_cast<size_t>(len));
  return len;
}

}  // namespace qz_test
