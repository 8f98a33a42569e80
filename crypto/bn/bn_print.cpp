// The build's word sizes as text.
#include <array>

#include "crypto/bn/bn_local.h"
#include "frame/opener_data.h"
#include "tolvane/bio.h"

namespace {

using options_buffer = std::array<char, 16>;

// Formatted on the first call into the opener's data.
OPENER_GLOBAL(bool, options_made, false);
OPENER_GLOBAL(options_buffer, options_text);

}  // namespace

extern "C" const char* BN_options(void) {
  if (!*options_made) {
    *options_made = true;
    BIO_snprintf(options_text->data(), options_text->size(), "bn(%zu,%zu)",
                  sizeof(BN_ULLONG) * 8, sizeof(BN_ULONG) * 8);
  }
  return options_text->data();
}
