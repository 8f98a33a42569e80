// The text of the first error on the calling task's queue, which it
// clears: what a failed call leaves, for a test's failure message.
#pragma once

#include <string>

#include "tolvane/err.h"

namespace qz_test {

inline std::string first_queued_error() {
  char text[256] = "no error queued";
  if (unsigned long e = ERR_get_error()) ERR_error_string_n(e, text, sizeof text);
  ERR_clear_error();
  return text;
}

}  // namespace qz_test
