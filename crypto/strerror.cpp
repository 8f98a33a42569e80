/*
 * Copies the run-time's error text into the caller's buffer, cut to fit.
 */
#include "crypto/strerror.h"

#include <cstring>

#include "tolvane/crypto.h"

int tolvane_strerror_r(int number, char* buf, std::size_t size) {
  if (size < 2) return 0;
  const char* text = std::strerror(number);
  if (text == nullptr) return 0;
  TOLVANE_strlcpy(buf, text, size);
  return 1;
}
