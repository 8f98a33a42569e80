// Allocation hooks that count the library's live blocks and can fail from
// a given allocation on, for tests that show that nothing is left behind.
#pragma once

namespace qz_test {

struct counting_allocator {
  // Installs the hooks; false when the opener has already allocated
  // through its default allocator.
  static bool install();

  static inline int live_blocks = 0;
  // Allocations that still succeed; -1: all of them.
  static inline int allocations_left = -1;
};

}  // namespace qz_test
