// Writing bytes: room in the buffer, values, copies and one-call prefixed
// items.
#include <cstring>

#include "ssl/wpacket_local.h"

namespace {

// Growth doubles what is needed or what the buffer has, whichever is more.
constexpr std::size_t growth_floor = 256;
// The largest length that can be doubled within 32 bits: 0x7FFFFFFF * 2 is 0xFFFFFFFE.
constexpr std::size_t growth_ceiling = 0x7FFFFFFF;

}  // namespace

// Makes room without counting it: written and curr stay put, so a second reserve answers the same
// place. The pointer holds only until the next growth. A zero len is refused.
int WPACKET_reserve_bytes(WPACKET* pkt, std::size_t len, unsigned char** allocbytes) {
  if (pkt->subs == nullptr || len == 0) return 0;
  // Subtracting from maxsize avoids the wrap that written + len could have; it relies on written
  // never exceeding maxsize.
  if (pkt->maxsize - pkt->written < len) return 0;
  if (pkt->staticbuf == nullptr && pkt->buf->length - pkt->written < len) {
    // Twice the larger of the two covers written + len. With length 300, written 290 and len 20,
    // the buffer grows to 600.
    const std::size_t reflen = len > pkt->buf->length ? len : pkt->buf->length;
    std::size_t newlen;
    if (reflen > growth_ceiling) {
      // Beyond what the buffer accepts: the resize below is refused.
      newlen = WPACKET_NO_LIMIT;
    } else {
      newlen = reflen * 2;
      if (newlen < growth_floor) newlen = growth_floor;
    }
    if (BUF_MEM_grow(pkt->buf, newlen) == 0) return 0;
  }
  // After the resize: the data may have moved.
  if (allocbytes != nullptr) *allocbytes = WPACKET_get_curr(pkt);
  return 1;
}

int WPACKET_allocate_bytes(WPACKET* pkt, std::size_t len, unsigned char** allocbytes) {
  if (!WPACKET_reserve_bytes(pkt, len, allocbytes)) return 0;
  pkt->written += len;
  pkt->curr += len;
  return 1;
}

int WPACKET_sub_reserve_bytes__(WPACKET* pkt, std::size_t len, unsigned char** allocbytes,
                                std::size_t lenbytes) {
  if (len > WPACKET_NO_LIMIT - lenbytes) return 0;
  if (!WPACKET_reserve_bytes(pkt, lenbytes + len, allocbytes)) return 0;
  // Steps over the prefix that is still to be opened: with lenbytes 2 the caller gets curr + 2,
  // where the content will begin.
  if (allocbytes != nullptr) *allocbytes += lenbytes;
  return 1;
}

int WPACKET_sub_allocate_bytes__(WPACKET* pkt, std::size_t len, unsigned char** allocbytes,
                                 std::size_t lenbytes) {
  // A len of 0 fails in the allocation, whereas WPACKET_sub_memcpy__ accepts it and goes on to the
  // close.
  return WPACKET_start_sub_packet_len__(pkt, lenbytes) &&
         WPACKET_allocate_bytes(pkt, len, allocbytes) && WPACKET_close(pkt);
}

int WPACKET_put_bytes__(WPACKET* pkt, std::uint32_t val, std::size_t size) {
  unsigned char* data = nullptr;
  if (size == 0 || size > 4 || !WPACKET_allocate_bytes(pkt, size, &data)) return 0;
  // The bytes are already counted when the value proves too wide: 300 in one byte stores 0x2c and
  // returns 0.
  return wpacket_put_value(data, val, size);
}

int WPACKET_memcpy(WPACKET* pkt, const void* src, std::size_t len) {
  // Must come before the allocation, which refuses zero; src is not touched then.
  if (len == 0) return 1;
  unsigned char* dest = nullptr;
  if (!WPACKET_allocate_bytes(pkt, len, &dest)) return 0;
  std::memcpy(dest, src, len);
  return 1;
}

int WPACKET_memset(WPACKET* pkt, int ch, std::size_t len) {
  if (len == 0) return 1;
  unsigned char* dest = nullptr;
  if (!WPACKET_allocate_bytes(pkt, len, &dest)) return 0;
  std::memset(dest, ch, len);
  return 1;
}

int WPACKET_sub_memcpy__(WPACKET* pkt, const void* src, std::size_t len, std::size_t lenbytes) {
  return WPACKET_start_sub_packet_len__(pkt, lenbytes) && WPACKET_memcpy(pkt, src, len) &&
         WPACKET_close(pkt);
}
