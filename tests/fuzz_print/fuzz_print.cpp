// libFuzzer target: the formatting engine's format parsing, through both
// front ends, with every value a word that is safe for any conversion.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "frame/arglist_operations.h"
#include "tolvane/bio.h"

namespace {

// Each value names this cell: a text for "%s", an int for "%n". Its
// address is aligned for an int but never ends in a zero byte, which "%c"
// would print as a NUL.
constexpr size_t cell_size = 16;
alignas(16) char cell_storage[cell_size + 4] = "\0\0\0\0cell";
char* const cell = cell_storage + 4;

bool has_huge_width(const std::string& format) {
  int run = 0;
  for (char c : format) {
    if (c == '*') return true;
    run = (c >= '0' && c <= '9') ? run + 1 : 0;
    if (run > 4) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 512) return 0;
  const size_t n = data[0];
  std::string format(reinterpret_cast<const char*>(data + 1), size - 1);
  std::vector<uintptr_t> words(2 * size + 4, reinterpret_cast<uintptr_t>(cell));
  ArgListRecord args{};
  args.mode = ARGLIST_ARRAY;

  // The caller's buffer is exactly n bytes, so that an overrun shows.
  char* buf = static_cast<char*>(std::malloc(n == 0 ? 1 : n));
  args.list.array = words.data();
  int ret = BIO_vsnprintf_arglist(n == 0 ? nullptr : buf, n, format.c_str(), &args);
  if (n > 0 && std::memchr(buf, '\0', n) == nullptr) std::abort();
  if (ret >= 0 && (static_cast<size_t>(ret) >= n || std::strlen(buf) != static_cast<size_t>(ret))) std::abort();
  std::free(buf);

  if (!has_huge_width(format)) {
    args.list.array = words.data();
    BIO_vprintf_arglist(nullptr, format.c_str(), &args);
  }
  std::memcpy(cell, "cell\0\0\0\0\0\0\0\0\0\0\0", cell_size);
  return 0;
}
