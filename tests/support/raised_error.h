// The newest and the oldest entries of the error queue with the path of the
// file that raised them, for tests that pin down where a failure is reported.
#pragma once

#include <ostream>
#include <string>

#include "tolvane/err.h"

namespace qz_test {

struct raised_error {
  int lib;
  int func;
  int reason;
  std::string file;
  bool operator==(const raised_error&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const raised_error& e) {
  return out << "{lib " << e.lib << ", func " << e.func << ", reason " << e.reason << ", "
             << e.file << "}";
}

inline raised_error last_raised_error() {
  const char* file = nullptr;
  int line = 0;
  const unsigned long e = ERR_peek_last_error_line(&file, &line);
  return {ERR_GET_LIB(e), ERR_GET_FUNC(e), ERR_GET_REASON(e), file != nullptr ? file : ""};
}

// The oldest entry: the failure itself when its handshake fatal path then
// sends an alert, whose writing may raise errors of its own.
inline raised_error first_raised_error() {
  const char* file = nullptr;
  int line = 0;
  const unsigned long e = ERR_peek_error_line(&file, &line);
  return {ERR_GET_LIB(e), ERR_GET_FUNC(e), ERR_GET_REASON(e), file != nullptr ? file : ""};
}

}  // namespace qz_test
