// The message writer: bytes appended to a growable or a fixed buffer, with
// a stack of open sub-packets whose big-endian length prefixes are filled
// in when they close. Failures other than allocation raise nothing: the
// caller reports them in its own terms.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tolvane/buffer.h"

// Closing the level while it is empty fails.
inline constexpr unsigned int WPACKET_FLAGS_NON_ZERO_LENGTH = 1;
// Closing the level while it is empty removes its length prefix, as if it
// had never been opened.
inline constexpr unsigned int WPACKET_FLAGS_ABANDON_ON_ZERO_LENGTH = 2;

struct wpacket_sub {
  struct wpacket_sub* parent;
  // Offset of this level's length prefix in the buffer.
  std::size_t packet_len;
  // Width of the prefix; 0: none.
  std::size_t lenbytes;
  // `written` just behind the prefix: where the content begins.
  std::size_t pwritten;
  unsigned int flags;
};
typedef struct wpacket_sub WPACKET_SUB;

struct wpacket_st {
  // Growable buffer, or none when staticbuf is used.
  BUF_MEM* buf;
  unsigned char* staticbuf;
  std::size_t curr;
  std::size_t written;
  // 0xFFFFFFFF: no bound.
  std::size_t maxsize;
  // The innermost open level; none before init and after finish/cleanup.
  WPACKET_SUB* subs;
};
typedef struct wpacket_st WPACKET;

extern "C" {
int WPACKET_init(WPACKET* pkt, BUF_MEM* buf);
int WPACKET_init_len(WPACKET* pkt, BUF_MEM* buf, std::size_t lenbytes);
int WPACKET_init_static_len(WPACKET* pkt, unsigned char* buf, std::size_t len,
                            std::size_t lenbytes);
int WPACKET_set_flags(WPACKET* pkt, unsigned int flags);
int WPACKET_set_max_size(WPACKET* pkt, std::size_t maxsize);
int WPACKET_start_sub_packet_len__(WPACKET* pkt, std::size_t lenbytes);
int WPACKET_start_sub_packet(WPACKET* pkt);
int WPACKET_reserve_bytes(WPACKET* pkt, std::size_t len, unsigned char** allocbytes);
int WPACKET_allocate_bytes(WPACKET* pkt, std::size_t len, unsigned char** allocbytes);
int WPACKET_sub_reserve_bytes__(WPACKET* pkt, std::size_t len, unsigned char** allocbytes,
                                std::size_t lenbytes);
int WPACKET_sub_allocate_bytes__(WPACKET* pkt, std::size_t len, unsigned char** allocbytes,
                                 std::size_t lenbytes);
int WPACKET_put_bytes__(WPACKET* pkt, std::uint32_t val, std::size_t bytes);
int WPACKET_memcpy(WPACKET* pkt, const void* src, std::size_t len);
int WPACKET_memset(WPACKET* pkt, int ch, std::size_t len);
int WPACKET_sub_memcpy__(WPACKET* pkt, const void* src, std::size_t len,
                         std::size_t lenbytes);
int WPACKET_close(WPACKET* pkt);
int WPACKET_finish(WPACKET* pkt);
int WPACKET_fill_lengths(WPACKET* pkt);
int WPACKET_get_total_written(WPACKET* pkt, std::size_t* written);
int WPACKET_get_length(WPACKET* pkt, std::size_t* len);
unsigned char* WPACKET_get_curr(WPACKET* pkt);
void WPACKET_cleanup(WPACKET* pkt);
}

// The fixed widths of the TLS presentation language: u8, u16, u24 and u32
// length prefixes and integers.
inline int WPACKET_start_sub_packet_u8(WPACKET* pkt) { return WPACKET_start_sub_packet_len__(pkt, 1); }
inline int WPACKET_start_sub_packet_u16(WPACKET* pkt) { return WPACKET_start_sub_packet_len__(pkt, 2); }
inline int WPACKET_start_sub_packet_u24(WPACKET* pkt) { return WPACKET_start_sub_packet_len__(pkt, 3); }
inline int WPACKET_start_sub_packet_u32(WPACKET* pkt) { return WPACKET_start_sub_packet_len__(pkt, 4); }

inline int WPACKET_put_bytes_u8(WPACKET* pkt, std::uint32_t val) { return WPACKET_put_bytes__(pkt, val, 1); }
inline int WPACKET_put_bytes_u16(WPACKET* pkt, std::uint32_t val) { return WPACKET_put_bytes__(pkt, val, 2); }
inline int WPACKET_put_bytes_u24(WPACKET* pkt, std::uint32_t val) { return WPACKET_put_bytes__(pkt, val, 3); }
inline int WPACKET_put_bytes_u32(WPACKET* pkt, std::uint32_t val) { return WPACKET_put_bytes__(pkt, val, 4); }

inline int WPACKET_sub_memcpy_u8(WPACKET* pkt, const void* src, std::size_t len) {
  return WPACKET_sub_memcpy__(pkt, src, len, 1);
}
inline int WPACKET_sub_memcpy_u16(WPACKET* pkt, const void* src, std::size_t len) {
  return WPACKET_sub_memcpy__(pkt, src, len, 2);
}
inline int WPACKET_sub_memcpy_u24(WPACKET* pkt, const void* src, std::size_t len) {
  return WPACKET_sub_memcpy__(pkt, src, len, 3);
}
inline int WPACKET_sub_memcpy_u32(WPACKET* pkt, const void* src, std::size_t len) {
  return WPACKET_sub_memcpy__(pkt, src, len, 4);
}

inline int WPACKET_sub_allocate_bytes_u8(WPACKET* pkt, std::size_t len, unsigned char** bytes) {
  return WPACKET_sub_allocate_bytes__(pkt, len, bytes, 1);
}
inline int WPACKET_sub_allocate_bytes_u16(WPACKET* pkt, std::size_t len, unsigned char** bytes) {
  return WPACKET_sub_allocate_bytes__(pkt, len, bytes, 2);
}
inline int WPACKET_sub_allocate_bytes_u24(WPACKET* pkt, std::size_t len, unsigned char** bytes) {
  return WPACKET_sub_allocate_bytes__(pkt, len, bytes, 3);
}
inline int WPACKET_sub_allocate_bytes_u32(WPACKET* pkt, std::size_t len, unsigned char** bytes) {
  return WPACKET_sub_allocate_bytes__(pkt, len, bytes, 4);
}

inline int WPACKET_sub_reserve_bytes_u8(WPACKET* pkt, std::size_t len, unsigned char** bytes) {
  return WPACKET_sub_reserve_bytes__(pkt, len, bytes, 1);
}
inline int WPACKET_sub_reserve_bytes_u16(WPACKET* pkt, std::size_t len, unsigned char** bytes) {
  return WPACKET_sub_reserve_bytes__(pkt, len, bytes, 2);
}
inline int WPACKET_sub_reserve_bytes_u24(WPACKET* pkt, std::size_t len, unsigned char** bytes) {
  return WPACKET_sub_reserve_bytes__(pkt, len, bytes, 3);
}
inline int WPACKET_sub_reserve_bytes_u32(WPACKET* pkt, std::size_t len, unsigned char** bytes) {
  return WPACKET_sub_reserve_bytes__(pkt, len, bytes, 4);
}
