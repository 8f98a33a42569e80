// A directory reader that can list, in place of this platform's (which
// cannot): each test names the entries it returns and the error number it
// ends with.
#pragma once

#include <string>
#include <vector>

namespace ca_dir_test {

struct listing {
  std::vector<std::string> entries;
  int end_errno = 0;  // set when the last entry has been read
  std::size_t next = 0;
  int ends = 0;  // calls of TOLVANE_DIR_end
};

// The listing every read of this program answers from.
listing& current_listing();

}  // namespace ca_dir_test
