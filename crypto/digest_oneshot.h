// The one-shot form shared by the digests: a record on the stack,
// initialised, fed and finalised, then wiped.
#pragma once

#include <cstddef>

#include "tolvane/crypto.h"

namespace tolv {

// Returns md, or the opener's result buffer when md is none.
template <class Ctx, class Init, class Update, class Final>
unsigned char* digest_oneshot(Init init, Update update, Final final, const unsigned char* data,
                              std::size_t len, unsigned char* md, unsigned char* fallback) {
  if (md == nullptr) md = fallback;
  Ctx c;
  init(&c);
  update(&c, data, len);
  final(md, &c);
  TOLVANE_cleanse(&c, sizeof c);
  return md;
}

}  // namespace tolv
