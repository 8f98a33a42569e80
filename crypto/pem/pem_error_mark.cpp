// Which entries of the error queue a PEM read raised itself.
#include "crypto/pem/pem_local.h"
#include "tolvane/err.h"

pem_error_mark::pem_error_mark() : marked_(ERR_set_mark()) {}

pem_error_mark::~pem_error_mark() {
  if (marked_) ERR_clear_last_mark();
}

unsigned long pem_error_mark::entry(bool oldest) const {
  const ERR_STATE* es = ERR_get_state();
  if (es == nullptr) return 0;
  unsigned long found = 0;
  // From the newest entry back to the mark (or the oldest entry when the
  // queue was empty at the start, so nothing could be marked).
  for (int i = es->top; i != es->bottom && (es->err_flags[i] & ERR_FLAG_MARK) == 0;
       i = i > 0 ? i - 1 : ERR_NUM_ERRORS - 1) {
    if (es->err_flags[i] & ERR_FLAG_CLEAR) continue;
    found = es->err_buffer[i];
    if (!oldest) break;
  }
  return found;
}
