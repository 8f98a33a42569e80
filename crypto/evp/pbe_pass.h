// The password argument of the password-based operations: NULL is the
// empty password, a length of -1 the length of the text. Other negative
// lengths are refused (no value).
#pragma once

#include <cstddef>
#include <cstring>
#include <optional>

inline std::optional<std::size_t> pbe_pass_length(const char* pass, int passlen) {
  if (pass == nullptr) return 0;
  if (passlen == -1) return std::strlen(pass);
  if (passlen < 0) return std::nullopt;
  return static_cast<std::size_t>(passlen);
}
