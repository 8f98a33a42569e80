// The writer's set-up and its stack of length-prefixed levels.
#include "ssl/wpacket.h"

#include "crypto/err/err_raise.h"
#include "ssl/wpacket_local.h"
#include "tolvane/ssl.h"

namespace {

// Keeps a stack of open levels for a writer that fills either a fixed buffer or a growing BUF_MEM.
// Starting a level reserves room for its length prefix, and closing it computes the length from
// the running byte count and writes it back into that room. Positions are kept as offsets, not
// pointers. A writer goes from an init through balanced starts and closes to WPACKET_finish, or to
// WPACKET_cleanup when something fails.
constexpr const char* source_path = "ssl/wpacket";

int wpacket_intern_init_len(WPACKET* pkt, std::size_t lenbytes) {
  pkt->curr = 0;
  pkt->written = 0;
  pkt->subs = static_cast<WPACKET_SUB*>(CRYPTO_zalloc(sizeof(WPACKET_SUB), source_path, __LINE__));
  if (pkt->subs == nullptr) {
    err_raise(ERR_LIB_SSL, SSL_F_WPACKET_INTERN_INIT_LEN, ERR_R_MALLOC_FAILURE, source_path);
    return 0;
  }
  if (lenbytes == 0) return 1;
  // Set to the count as it will be after the prefix, so that the prefix is not included in the
  // level's own length.
  pkt->subs->pwritten = lenbytes;
  pkt->subs->lenbytes = lenbytes;
  // The prefix sits at offset 0, so packet_len stays 0.
  if (!WPACKET_allocate_bytes(pkt, lenbytes, nullptr)) {
    CRYPTO_free(pkt->subs, source_path, __LINE__);
    pkt->subs = nullptr;
    return 0;
  }
  return 1;
}

// Ends a level: with doclose 0 only its prefix is filled in.
int wpacket_intern_close(WPACKET* pkt, WPACKET_SUB* sub, int doclose) {
  // Counts everything written since the level's prefix, nested levels and their prefixes included.
  const std::size_t packlen = pkt->written - sub->pwritten;
  // The level stays open after this refusal, so the caller can still write to it or clean up.
  if (packlen == 0 && (sub->flags & WPACKET_FLAGS_NON_ZERO_LENGTH) != 0) return 0;
  if (packlen == 0 && (sub->flags & WPACKET_FLAGS_ABANDON_ON_ZERO_LENGTH) != 0) {
    if (!doclose) return 0;
    // Take the prefix back when nothing was written behind it.
    if (pkt->curr - sub->lenbytes == sub->packet_len) {
      pkt->written -= sub->lenbytes;
      pkt->curr -= sub->lenbytes;
    }
    // With no prefix length left, the write of the prefix below is skipped.
    sub->packet_len = 0;
    sub->lenbytes = 0;
  }
  if (sub->lenbytes > 0 && !wpacket_put_value(wpacket_buffer(pkt) + sub->packet_len, packlen, sub->lenbytes)) {
    return 0;
  }
  if (doclose) {
    // Unlinked before it is freed, so the parent becomes the current level.
    pkt->subs = sub->parent;
    CRYPTO_free(sub, source_path, __LINE__);
  }
  return 1;
}

}  // namespace

// The largest total for a prefix size: one byte gives 255 + 1 = 256, and three give 16777215 + 3 =
// 16777218. No prefix, or one of four bytes or more, sets no limit.
std::size_t wpacket_max_size(std::size_t lenbytes) {
  if (lenbytes == 0 || lenbytes >= 4) return WPACKET_NO_LIMIT;
  // The prefix bytes count towards the total.
  return (std::size_t{1} << (8 * lenbytes)) - 1 + lenbytes;
}

int WPACKET_init_static_len(WPACKET* pkt, unsigned char* buf, std::size_t len,
                            std::size_t lenbytes) {
  if (buf == nullptr || len == 0) return 0;
  const std::size_t max = wpacket_max_size(lenbytes);
  pkt->staticbuf = buf;
  pkt->buf = nullptr;
  // The smaller bound wins: a 300-byte buffer with a one-byte prefix stops at 256, and a 100-byte
  // one at 100.
  pkt->maxsize = max < len ? max : len;
  return wpacket_intern_init_len(pkt, lenbytes);
}

int WPACKET_init_len(WPACKET* pkt, BUF_MEM* buf, std::size_t lenbytes) {
  if (buf == nullptr) return 0;
  pkt->staticbuf = nullptr;
  pkt->buf = buf;
  pkt->maxsize = wpacket_max_size(lenbytes);
  return wpacket_intern_init_len(pkt, lenbytes);
}

int WPACKET_init(WPACKET* pkt, BUF_MEM* buf) { return WPACKET_init_len(pkt, buf, 0); }

// The flags apply to the innermost open level only, replace the earlier ones and are looked at
// when it is closed or its length filled in.
int WPACKET_set_flags(WPACKET* pkt, unsigned int flags) {
  if (pkt->subs == nullptr) return 0;
  pkt->subs->flags = flags;
  return 1;
}

int WPACKET_set_max_size(WPACKET* pkt, std::size_t maxsize) {
  if (pkt->subs == nullptr) return 0;
  WPACKET_SUB* sub = pkt->subs;
  while (sub->parent != nullptr) sub = sub->parent;
  // The outermost prefix has to express the whole length, so it bounds the new maximum, whichever
  // level is open now.
  const std::size_t lenbytes = sub->lenbytes;
  if (maxsize > wpacket_max_size(lenbytes)) return 0;
  // Bytes already written cannot be taken back by a smaller limit.
  if (maxsize < pkt->written) return 0;
  pkt->maxsize = maxsize;
  return 1;
}

int WPACKET_start_sub_packet_len__(WPACKET* pkt, std::size_t lenbytes) {
  if (pkt->subs == nullptr) return 0;
  auto* sub = static_cast<WPACKET_SUB*>(CRYPTO_zalloc(sizeof(WPACKET_SUB), source_path, __LINE__));
  if (sub == nullptr) {
    err_raise(ERR_LIB_SSL, SSL_F_WPACKET_START_SUB_PACKET_LEN__, ERR_R_MALLOC_FAILURE,
              source_path);
    return 0;
  }
  sub->parent = pkt->subs;
  pkt->subs = sub;
  // With 2 bytes written and a one-byte prefix, pwritten is 3 and packet_len 2. After 9 bytes of
  // content the count is 12, so closing stores 12 - 3 = 9 at offset 2.
  sub->pwritten = pkt->written + lenbytes;
  sub->lenbytes = lenbytes;
  if (lenbytes == 0) {
    sub->packet_len = 0;
    return 1;
  }
  sub->packet_len = pkt->written;
  // If this fails the new level is already on the stack, where WPACKET_cleanup finds it.
  return WPACKET_allocate_bytes(pkt, lenbytes, nullptr);
}

int WPACKET_start_sub_packet(WPACKET* pkt) { return WPACKET_start_sub_packet_len__(pkt, 0); }

int WPACKET_close(WPACKET* pkt) {
  // The top level closes only through WPACKET_finish.
  if (pkt->subs == nullptr || pkt->subs->parent == nullptr) return 0;
  return wpacket_intern_close(pkt, pkt->subs, 1);
}

int WPACKET_finish(WPACKET* pkt) {
  if (pkt->subs == nullptr || pkt->subs->parent != nullptr) return 0;
  // A successful close frees the top level and leaves subs empty.
  return wpacket_intern_close(pkt, pkt->subs, 1);
}

// Writes the prefixes of all open levels, innermost first, and keeps them open, so more can be
// written and the lengths filled in again. An empty level whose flags forbid or abandon zero
// length makes it fail.
int WPACKET_fill_lengths(WPACKET* pkt) {
  if (pkt->subs == nullptr) return 0;
  for (WPACKET_SUB* sub = pkt->subs; sub != nullptr; sub = sub->parent) {
    if (!wpacket_intern_close(pkt, sub, 0)) return 0;
  }
  return 1;
}

int WPACKET_get_total_written(WPACKET* pkt, std::size_t* written) {
  if (written == nullptr) return 0;
  *written = pkt->written;
  return 1;
}

// Length of the innermost level alone, without its prefix, unlike the total above.
int WPACKET_get_length(WPACKET* pkt, std::size_t* len) {
  if (pkt->subs == nullptr || len == nullptr) return 0;
  *len = pkt->written - pkt->subs->pwritten;
  return 1;
}

unsigned char* WPACKET_get_curr(WPACKET* pkt) { return wpacket_buffer(pkt) + pkt->curr; }

void WPACKET_cleanup(WPACKET* pkt) {
  WPACKET_SUB* parent = nullptr;
  for (WPACKET_SUB* sub = pkt->subs; sub != nullptr; sub = parent) {
    // Read before the level is freed, as the link lives inside it.
    parent = sub->parent;
    CRYPTO_free(sub, source_path, __LINE__);
  }
  // Makes a repeated cleanup harmless and lets the calls that test subs fail instead of using
  // freed levels. The output buffer is left alone.
  pkt->subs = nullptr;
}
