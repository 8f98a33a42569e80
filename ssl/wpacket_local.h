// What the writer's two files share.
#pragma once

#include "ssl/wpacket.h"

inline constexpr std::size_t WPACKET_NO_LIMIT = 0xFFFFFFFF;

// The largest total that a top-level prefix of this width can describe,
// the prefix included.
std::size_t wpacket_max_size(std::size_t lenbytes);

inline unsigned char* wpacket_buffer(WPACKET* pkt) {
  return pkt->staticbuf != nullptr ? pkt->staticbuf
                                   : reinterpret_cast<unsigned char*>(pkt->buf->data);
}

// Stores val big-endian in len bytes, from the last byte backwards; 0 when
// something is left over, i.e. it did not fit.
inline int wpacket_put_value(unsigned char* data, std::uint64_t val, std::size_t len) {
  for (std::size_t i = len; i > 0; --i) {
    data[i - 1] = static_cast<unsigned char>(val & 0xff);
    val >>= 8;
  }
  return val == 0;
}
