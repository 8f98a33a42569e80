/*
 * Wraps malloc, realloc and free with a live-block count and an allocation budget, both reset by
 * install() before it registers the hooks.
 */
#include "support/counting_allocator.h"

#include <cstdlib>

#include "tolvane/crypto.h"

namespace qz_test {

namespace {

void* counting_malloc(size_t size, const char*, int) {
  int& left = counting_allocator::allocations_left;
  // At zero the call fails uncounted; a negative budget is never used up.
  if (left == 0) return nullptr;
  if (left > 0) --left;
  ++counting_allocator::live_blocks;
  return std::malloc(size);
}

void* counting_realloc(void* block, size_t size, const char*, int) {
  // Resizing leaves the count alone, and realloc does not draw on the budget.
  if (block == nullptr) ++counting_allocator::live_blocks;
  return std::realloc(block, size);
}

void counting_free(void* block, const char*, int) {
  if (block != nullptr) --counting_allocator::live_blocks;
  std::free(block);
}

}  // namespace

bool counting_allocator::install() {
  live_blocks = 0;
  allocations_left = -1;
  return CRYPTO_set_mem_functions(counting_malloc, counting_realloc, counting_free) == 1;
}

}  // namespace qz_test
