// Allocation hooks that look at every block as it is released and count
// those still holding a marker, for tests that show a secret is wiped
// before its memory goes back.
#pragma once

#include <string>

namespace qz_test {

struct wipe_checking_allocator {
  // Installs the hooks; false when the opener has already allocated
  // through its default allocator.
  static bool install(const std::string& marker);

  // Released blocks in which the marker was still found.
  static inline int unwiped_releases = 0;
};

}  // namespace qz_test
