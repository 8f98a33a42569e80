// The read-only cursor over a received message. Every read checks the
// remaining count first and leaves the cursor where it was when too few
// bytes remain, so parsers of outside input never step past their data.
#pragma once

#include <cstddef>
#include <cstring>

#include "tolvane/crypto.h"

struct packet_st {
  // The next unread byte.
  const unsigned char* curr;
  // Unread bytes.
  std::size_t remaining;
};
typedef struct packet_st PACKET;

// Received lengths are bounded by this; it keeps every sum of a position
// and a count inside the address range.
inline constexpr std::size_t PACKET_MAX_LENGTH = 0x7FFFFFFF;

namespace packet_detail {
inline constexpr const char* source_path = "ssl/packet_local";
}  // namespace packet_detail

inline void packet_forward(PACKET* pkt, std::size_t len) {
  pkt->curr += len;
  pkt->remaining -= len;
}

inline std::size_t PACKET_remaining(const PACKET* pkt) { return pkt->remaining; }

inline const unsigned char* PACKET_data(const PACKET* pkt) { return pkt->curr; }

inline int PACKET_buf_init(PACKET* pkt, const unsigned char* buf, std::size_t len) {
  if (len > PACKET_MAX_LENGTH) return 0;
  pkt->curr = buf;
  pkt->remaining = len;
  return 1;
}

inline void PACKET_null_init(PACKET* pkt) {
  pkt->curr = nullptr;
  pkt->remaining = 0;
}

inline int PACKET_equal(const PACKET* pkt, const void* ptr, std::size_t num) {
  if (PACKET_remaining(pkt) != num) return 0;
  return num == 0 || CRYPTO_memcmp(pkt->curr, ptr, num) == 0;
}

inline int PACKET_peek_sub_packet(const PACKET* pkt, PACKET* subpkt, std::size_t len) {
  if (PACKET_remaining(pkt) < len) return 0;
  return PACKET_buf_init(subpkt, pkt->curr, len);
}

inline int PACKET_get_sub_packet(PACKET* pkt, PACKET* subpkt, std::size_t len) {
  if (!PACKET_peek_sub_packet(pkt, subpkt, len)) return 0;
  packet_forward(pkt, len);
  return 1;
}

inline int PACKET_peek_1(const PACKET* pkt, unsigned int* data) {
  if (PACKET_remaining(pkt) < 1) return 0;
  *data = *pkt->curr;
  return 1;
}

inline int PACKET_get_1(PACKET* pkt, unsigned int* data) {
  if (!PACKET_peek_1(pkt, data)) return 0;
  packet_forward(pkt, 1);
  return 1;
}

inline int PACKET_peek_net_2(const PACKET* pkt, unsigned int* data) {
  if (PACKET_remaining(pkt) < 2) return 0;
  *data = (static_cast<unsigned int>(pkt->curr[0]) << 8) | pkt->curr[1];
  return 1;
}

inline int PACKET_get_net_2(PACKET* pkt, unsigned int* data) {
  if (!PACKET_peek_net_2(pkt, data)) return 0;
  packet_forward(pkt, 2);
  return 1;
}

inline int PACKET_peek_net_3(const PACKET* pkt, unsigned long* data) {
  if (PACKET_remaining(pkt) < 3) return 0;
  *data = (static_cast<unsigned long>(pkt->curr[0]) << 16) |
          (static_cast<unsigned long>(pkt->curr[1]) << 8) | pkt->curr[2];
  return 1;
}

inline int PACKET_get_net_3(PACKET* pkt, unsigned long* data) {
  if (!PACKET_peek_net_3(pkt, data)) return 0;
  packet_forward(pkt, 3);
  return 1;
}

inline int PACKET_peek_net_4(const PACKET* pkt, unsigned long* data) {
  if (PACKET_remaining(pkt) < 4) return 0;
  *data = (static_cast<unsigned long>(pkt->curr[0]) << 24) |
          (static_cast<unsigned long>(pkt->curr[1]) << 16) |
          (static_cast<unsigned long>(pkt->curr[2]) << 8) | pkt->curr[3];
  return 1;
}

inline int PACKET_get_net_4(PACKET* pkt, unsigned long* data) {
  if (!PACKET_peek_net_4(pkt, data)) return 0;
  packet_forward(pkt, 4);
  return 1;
}

inline int PACKET_peek_bytes(const PACKET* pkt, const unsigned char** data, std::size_t len) {
  if (PACKET_remaining(pkt) < len) return 0;
  *data = pkt->curr;
  return 1;
}

inline int PACKET_get_bytes(PACKET* pkt, const unsigned char** data, std::size_t len) {
  if (!PACKET_peek_bytes(pkt, data, len)) return 0;
  packet_forward(pkt, len);
  return 1;
}

inline int PACKET_peek_copy_bytes(const PACKET* pkt, unsigned char* data, std::size_t len) {
  if (PACKET_remaining(pkt) < len) return 0;
  if (len != 0) std::memcpy(data, pkt->curr, len);
  return 1;
}

inline int PACKET_copy_bytes(PACKET* pkt, unsigned char* data, std::size_t len) {
  if (!PACKET_peek_copy_bytes(pkt, data, len)) return 0;
  packet_forward(pkt, len);
  return 1;
}

inline int PACKET_forward(PACKET* pkt, std::size_t len) {
  if (PACKET_remaining(pkt) < len) return 0;
  packet_forward(pkt, len);
  return 1;
}

// The remaining bytes into a new allocation that replaces *data; nothing
// remaining leaves *data null and *len 0 (still a success).
inline int PACKET_memdup(const PACKET* pkt, unsigned char** data, std::size_t* len) {
  CRYPTO_free(*data, packet_detail::source_path, __LINE__);
  *data = nullptr;
  *len = 0;
  const std::size_t length = PACKET_remaining(pkt);
  if (length == 0) return 1;
  *data = static_cast<unsigned char*>(
      CRYPTO_memdup(pkt->curr, length, packet_detail::source_path, __LINE__));
  if (*data == nullptr) return 0;
  *len = length;
  return 1;
}

// The remaining bytes as a zero-terminated string that replaces *data; a
// zero byte inside ends the copy there (callers that must refuse one test
// PACKET_contains_zero_byte first).
inline int PACKET_strndup(const PACKET* pkt, char** data) {
  CRYPTO_free(*data, packet_detail::source_path, __LINE__);
  // CRYPTO_strndup reads no further than the count, so the data need not
  // be terminated; an empty cursor may have no data at all.
  const std::size_t n = PACKET_remaining(pkt);
  const char* text = n != 0 ? reinterpret_cast<const char*>(pkt->curr) : "";
  *data = CRYPTO_strndup(text, n, packet_detail::source_path, __LINE__);
  return *data != nullptr;
}

inline int PACKET_contains_zero_byte(const PACKET* pkt) {
  const std::size_t n = PACKET_remaining(pkt);
  return n != 0 && std::memchr(pkt->curr, 0, n) != nullptr;
}

inline int PACKET_get_length_prefixed_1(PACKET* pkt, PACKET* subpkt) {
  unsigned int length = 0;
  const unsigned char* data = nullptr;
  PACKET tmp = *pkt;
  if (!PACKET_get_1(&tmp, &length) || !PACKET_get_bytes(&tmp, &data, length)) return 0;
  *pkt = tmp;
  subpkt->curr = data;
  subpkt->remaining = length;
  return 1;
}

inline int PACKET_get_length_prefixed_2(PACKET* pkt, PACKET* subpkt) {
  unsigned int length = 0;
  const unsigned char* data = nullptr;
  PACKET tmp = *pkt;
  if (!PACKET_get_net_2(&tmp, &length) || !PACKET_get_bytes(&tmp, &data, length)) return 0;
  *pkt = tmp;
  subpkt->curr = data;
  subpkt->remaining = length;
  return 1;
}

inline int PACKET_get_length_prefixed_3(PACKET* pkt, PACKET* subpkt) {
  unsigned long length = 0;
  const unsigned char* data = nullptr;
  PACKET tmp = *pkt;
  if (!PACKET_get_net_3(&tmp, &length) || !PACKET_get_bytes(&tmp, &data, length)) return 0;
  *pkt = tmp;
  subpkt->curr = data;
  subpkt->remaining = length;
  return 1;
}

// As the get forms, but the prefix must cover exactly the rest of the
// packet, which is left empty.
inline int PACKET_as_length_prefixed_1(PACKET* pkt, PACKET* subpkt) {
  unsigned int length = 0;
  const unsigned char* data = nullptr;
  PACKET tmp = *pkt;
  if (!PACKET_get_1(&tmp, &length) || length != PACKET_remaining(&tmp) ||
      !PACKET_get_bytes(&tmp, &data, length)) {
    return 0;
  }
  *pkt = tmp;
  subpkt->curr = data;
  subpkt->remaining = length;
  return 1;
}

inline int PACKET_as_length_prefixed_2(PACKET* pkt, PACKET* subpkt) {
  unsigned int length = 0;
  const unsigned char* data = nullptr;
  PACKET tmp = *pkt;
  if (!PACKET_get_net_2(&tmp, &length) || length != PACKET_remaining(&tmp) ||
      !PACKET_get_bytes(&tmp, &data, length)) {
    return 0;
  }
  *pkt = tmp;
  subpkt->curr = data;
  subpkt->remaining = length;
  return 1;
}
