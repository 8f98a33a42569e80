// The text that describes how DES is built.
#include <array>

#include "frame/opener_data.h"
#include "tolvane/crypto.h"
#include "tolvane/des.h"

namespace {

using options_buffer = std::array<char, 12>;
// Twelve characters hold the nine of "des(long)" and its terminator.
OPENER_GLOBAL(options_buffer, options_text, {});
OPENER_GLOBAL(int, options_empty, 1);

}  // namespace

extern "C" const char* DES_options(void) {
  // The first call fills the buffer, later ones skip the copy. Callers must not free the result.
  if (*options_empty) {
    TOLVANE_strlcpy(options_text->data(), "des(long)", options_text->size());
    *options_empty = 0;
  }
  return options_text->data();
}
