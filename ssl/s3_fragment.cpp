// The largest plaintext fragment a connection sends, and the size it splits
// pipelined writes into, under a negotiated maximum fragment length.
#include <algorithm>

#include "ssl/s3_local.h"
#include "ssl/session_local.h"

namespace {

// The negotiated maximum fragment length, or 0 when none applies: modes 1-4
// are 512, 1024, 2048 and 4096 bytes.
unsigned int negotiated_limit(const SSL* s) {
  if (s->session == nullptr) return 0;
  const unsigned int mode = s->session->ext.max_fragment_len_mode;
  if (mode < 1 || mode > 4) return 0;
  return 512U << (mode - 1);
}

}  // namespace

unsigned int ssl_get_max_send_fragment(const SSL* s) {
  const unsigned int limit = negotiated_limit(s);
  return limit != 0 ? limit : s->max_send_fragment;
}

unsigned int ssl_get_split_send_fragment(const SSL* s) {
  const unsigned int limit = negotiated_limit(s);
  if (limit != 0 && s->split_send_fragment > limit) return limit;
  return std::min(s->split_send_fragment, s->max_send_fragment);
}
