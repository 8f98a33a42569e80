// Directory listing: this build has no directory back end, so the first
// read already reports the end, as for a directory that cannot be opened.
#include <cerrno>

#include "tolvane/crypto.h"

namespace {

constexpr int invalid_argument = 22;

}  // namespace

extern "C" const char* TOLVANE_DIR_read(TOLVANE_DIR_CTX**, const char*) {
  errno = invalid_argument;
  return nullptr;
}

extern "C" int TOLVANE_DIR_end(TOLVANE_DIR_CTX**) {
  errno = invalid_argument;
  return 0;
}
