#include "support/wipe_checking_allocator.h"

#include <cstdlib>
#include <cstring>
#include <string_view>

#include "tolvane/crypto.h"

#if __has_include(<valgrind/memcheck.h>)
#include <valgrind/memcheck.h>
#else
#define VALGRIND_MAKE_MEM_DEFINED(p, n) ((void)(p), (void)(n))
#endif

namespace qz_test {

namespace {

// Each block carries its size in front, so that a release can read it.
constexpr size_t header = 16;

std::string& marker() {
  static std::string m;
  return m;
}

void* checked_malloc(size_t size, const char*, int) {
  auto* block = static_cast<unsigned char*>(std::malloc(size + header));
  if (block == nullptr) return nullptr;
  std::memcpy(block, &size, sizeof(size));
  return block + header;
}

void checked_free(void* p, const char*, int) {
  if (p == nullptr) return;
  auto* block = static_cast<unsigned char*>(p) - header;
  size_t size = 0;
  std::memcpy(&size, block, sizeof(size));
  // A released block may hold bytes never written; the search reads them all
  // and the block is gone right after, so memcheck is told they are known.
  VALGRIND_MAKE_MEM_DEFINED(p, size);
  const std::string_view content(reinterpret_cast<const char*>(p), size);
  if (!marker().empty() && content.find(marker()) != std::string_view::npos)
    ++wipe_checking_allocator::unwiped_releases;
  std::free(block);
}

void* checked_realloc(void* p, size_t size, const char* file, int line) {
  void* fresh = checked_malloc(size, file, line);
  if (fresh == nullptr || p == nullptr) return fresh;
  size_t old = 0;
  std::memcpy(&old, static_cast<unsigned char*>(p) - header, sizeof(old));
  std::memcpy(fresh, p, old < size ? old : size);
  checked_free(p, file, line);
  return fresh;
}

}  // namespace

bool wipe_checking_allocator::install(const std::string& m) {
  marker() = m;
  unwiped_releases = 0;
  return CRYPTO_set_mem_functions(checked_malloc, checked_realloc, checked_free) == 1;
}

}  // namespace qz_test
