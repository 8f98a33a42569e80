// The replay window: which sequence numbers of an epoch were accepted, in a
// window of 32 records behind the highest one.
#include <cstring>

#include "ssl/record/record_dtls_local.h"
#include "ssl/record/record_local.h"
#include "ssl/session_local.h"

namespace {

constexpr long window_saturation = 128;

std::uint64_t load_be64(const unsigned char* p) {
  std::uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v = v << 8 | p[i];
  return v;
}

// s - m of two 8-byte numbers, saturated to +-128.
long sequence_difference(const unsigned char* s, const unsigned char* m) {
  const std::uint64_t a = load_be64(s);
  const std::uint64_t b = load_be64(m);
  if (a > b) return a - b >= window_saturation ? window_saturation : static_cast<long>(a - b);
  if (a < b) return b - a >= window_saturation ? -window_saturation : -static_cast<long>(b - a);
  return 0;
}

}  // namespace

extern "C" int dtls1_record_replay_check(SSL* s, DTLS_BITMAP* bitmap) {
  const unsigned char* seq = s->rlayer.read_sequence;
  const long diff = sequence_difference(seq, bitmap->max_seq_num);
  if (diff <= 0) {
    const unsigned long shift = static_cast<unsigned long>(-diff);
    if (shift >= DTLS_REPLAY_WINDOW_BITS) return 0;
    if (bitmap->map & (std::uint32_t{1} << shift)) return 0;
  }
  TLS_RECORD_set_seq_num(&s->rlayer.rrec[0], seq);
  return 1;
}

extern "C" void dtls1_record_bitmap_update(SSL* s, DTLS_BITMAP* bitmap) {
  const unsigned char* seq = s->rlayer.read_sequence;
  const long diff = sequence_difference(seq, bitmap->max_seq_num);
  if (diff > 0) {
    const auto shift = static_cast<unsigned long>(diff);
    bitmap->map = shift < DTLS_REPLAY_WINDOW_BITS ? (bitmap->map << shift) | 1u : 1u;
    std::memcpy(bitmap->max_seq_num, seq, sizeof(bitmap->max_seq_num));
  } else {
    const auto shift = static_cast<unsigned long>(-diff);
    if (shift < DTLS_REPLAY_WINDOW_BITS) bitmap->map |= std::uint32_t{1} << shift;
  }
}

DTLS_BITMAP* dtls1_get_bitmap(SSL* s, SSL3_RECORD* rr, unsigned int* is_next_epoch) {
  DTLS_RECORD_LAYER* d = s->rlayer.d;
  *is_next_epoch = 0;
  if (rr->epoch == d->r_epoch) return &d->bitmap;
  // Only the peer's next flight can come ahead of its ChangeCipherSpec, and
  // only once the records held for the current epoch have been handled.
  if (rr->epoch == static_cast<unsigned long>(d->r_epoch) + 1 &&
      d->unprocessed_rcds.epoch != d->r_epoch &&
      (rr->type == SSL3_RT_HANDSHAKE || rr->type == SSL3_RT_ALERT)) {
    *is_next_epoch = 1;
    return &d->next_bitmap;
  }
  return nullptr;
}

std::size_t dtls1_max_fragment_length(const SSL* s) {
  if (s->session == nullptr) return 0;
  const unsigned int mode = s->session->ext.max_fragment_len_mode;
  return mode >= 1 && mode <= 4 ? std::size_t{512} << (mode - 1) : 0;
}
