// Handshake fragments that cannot be delivered at once: parts of a larger
// message, collected with a bit mask until every body byte has come, and
// messages that arrived before their turn. Whatever cannot belong to this
// handshake is read away silently, never answered with an alert.
#include <algorithm>
#include <cstring>

#include "ssl/d1_local.h"
#include "ssl/pqueue.h"
#include "ssl/s3_local.h"
#include "ssl/ssl_fatal.h"
#include "ssl/statem/statem_dtls.h"
#include "ssl/statem/statem_local.h"

namespace {

constexpr const char* source_path = "ssl/statem/statem_dtls_reassemble";

constexpr int content_handshake = 22;
constexpr int mt_finished = 20;
// How far ahead of the expected message one is still kept.
constexpr int max_messages_ahead = 10;
constexpr std::size_t discard_chunk = 256;

// Bits from position p upwards within a byte, and bits below p (p = 0:
// the whole byte); one table, so that it stays in read-only data.
constexpr unsigned char bitmask_values[2][8] = {
    {0xFF, 0xFE, 0xFC, 0xF8, 0xF0, 0xE0, 0xC0, 0x80},
    {0xFF, 0x01, 0x03, 0x07, 0x0F, 0x1F, 0x3F, 0x7F},
};
constexpr int bitmask_start = 0;
constexpr int bitmask_end = 1;

bool fragment_fits(const SSL* s, const hm_header* h) {
  return h->frag_off + h->frag_len <= h->msg_len &&
         h->msg_len <= dtls1_max_handshake_message_len(s);
}

// A fragment ending beyond its message, or of a message larger than any
// acceptable, is malformed rather than merely early or late.
bool refuse_unfit(SSL* s, const hm_header* h, int func) {
  if (fragment_fits(s, h)) return false;
  ssl_fatal(s, SSL_AD_ILLEGAL_PARAMETER, func, SSL_R_EXCESSIVE_MESSAGE_SIZE, source_path);
  return true;
}

// Reads exactly len bytes of the current record's fragment body.
bool read_body(SSL* s, unsigned char* dst, std::size_t len) {
  std::size_t readbytes = 0;
  return s->method->ssl_read_bytes(s, content_handshake, nullptr, dst, len, 0, &readbytes) > 0 &&
         readbytes == len;
}

// Reads a fragment body away.
bool discard_body(SSL* s, std::size_t len) {
  unsigned char sink[discard_chunk];
  while (len > 0) {
    const std::size_t chunk = std::min(len, sizeof sink);
    std::size_t readbytes = 0;
    if (s->method->ssl_read_bytes(s, content_handshake, nullptr, sink, chunk, 0, &readbytes) <= 0 ||
        readbytes == 0) {
      return false;
    }
    len -= std::min(readbytes, len);
  }
  return true;
}

void mark_received(unsigned char* mask, std::size_t off, std::size_t len) {
  const std::size_t end = off + len;
  if (len <= 8) {
    for (std::size_t i = off; i < end; ++i) {
      mask[i >> 3] |= static_cast<unsigned char>(1 << (i & 7));
    }
    return;
  }
  mask[off >> 3] |= bitmask_values[bitmask_start][off & 7];
  for (std::size_t i = (off >> 3) + 1; i < (end - 1) >> 3; ++i) mask[i] = 0xFF;
  mask[(end - 1) >> 3] |= bitmask_values[bitmask_end][end & 7];
}

bool all_received(const unsigned char* mask, std::size_t msg_len) {
  const std::size_t last = (msg_len - 1) >> 3;
  if (mask[last] != bitmask_values[bitmask_end][msg_len & 7]) return false;
  for (std::size_t i = 0; i < last; ++i) {
    if (mask[i] != 0xFF) return false;
  }
  return true;
}

pitem* queued_message(SSL* s, std::uint16_t seq, unsigned char key[8]) {
  dtls1_queue_key(seq, key);
  return pqueue_find(s->d1->buffered_messages, key);
}

void free_item(pitem* item) {
  dtls1_hm_fragment_free(static_cast<hm_fragment*>(item->data));
  pitem_free(item);
}

}  // namespace

int dtls1_retrieve_buffered_fragment(SSL* s, std::size_t* len) {
  pitem* item = nullptr;
  hm_fragment* frag = nullptr;
  for (;;) {
    item = pqueue_peek(s->d1->buffered_messages);
    if (item == nullptr) return 0;
    frag = static_cast<hm_fragment*>(item->data);
    if (frag->msg_header.seq >= s->d1->handshake_read_seq) break;
    // Stale: a message of this handshake that was delivered already.
    pqueue_pop(s->d1->buffered_messages);
    free_item(item);
  }
  if (frag->reassembly != nullptr || frag->msg_header.seq != s->d1->handshake_read_seq) return 0;

  pqueue_pop(s->d1->buffered_messages);
  const hm_header& h = frag->msg_header;
  const bool ok = dtls1_preprocess_fragment(s, &h) != 0;
  if (ok && h.frag_len > 0) {
    std::memcpy(s->init_buf->data + DTLS1_HM_HEADER_LENGTH + h.frag_off, frag->fragment,
                h.frag_len);
  }
  *len = ok ? h.frag_len : 0;
  free_item(item);
  if (!ok) {
    s->init_num = 0;
    return -1;
  }
  return 1;
}

int dtls1_preprocess_fragment(SSL* s, const hm_header* msg_hdr) {
  if (refuse_unfit(s, msg_hdr, SSL_F_DTLS1_PREPROCESS_FRAGMENT)) return 0;
  hm_header& r = s->d1->r_msg_hdr;
  if (r.frag_off == 0) {
    // The first fragment of this message sizes the buffer.
    if (BUF_MEM_grow_clean(s->init_buf, msg_hdr->msg_len + DTLS1_HM_HEADER_LENGTH) == 0) {
      ssl_fatal(s, SSL_AD_INTERNAL_ERROR, SSL_F_DTLS1_PREPROCESS_FRAGMENT, ERR_R_BUF_LIB,
                source_path);
      return 0;
    }
    s->s3->tmp.message_size = msg_hdr->msg_len;
    r.msg_len = msg_hdr->msg_len;
    s->s3->tmp.message_type = msg_hdr->type;
    r.type = msg_hdr->type;
    r.seq = msg_hdr->seq;
  } else if (msg_hdr->msg_len != r.msg_len) {
    ssl_fatal(s, SSL_AD_ILLEGAL_PARAMETER, SSL_F_DTLS1_PREPROCESS_FRAGMENT,
              SSL_R_EXCESSIVE_MESSAGE_SIZE, source_path);
    return 0;
  }
  return 1;
}

int dtls1_reassemble_fragment(SSL* s, const hm_header* msg_hdr) {
  if (refuse_unfit(s, msg_hdr, SSL_F_DTLS_GET_REASSEMBLED_MESSAGE)) return -1;
  if (msg_hdr->frag_len == 0) return DTLS1_HM_FRAGMENT_RETRY;

  unsigned char key[8];
  pitem* item = queued_message(s, msg_hdr->seq, key);
  hm_fragment* frag = nullptr;
  if (item == nullptr) {
    frag = dtls1_hm_fragment_new(msg_hdr->msg_len, 1);
    if (frag == nullptr) return -1;
    frag->msg_header = *msg_hdr;
    frag->msg_header.frag_off = 0;
    frag->msg_header.frag_len = msg_hdr->msg_len;
  } else {
    frag = static_cast<hm_fragment*>(item->data);
    if (frag->msg_header.msg_len != msg_hdr->msg_len) return -1;
  }

  // Complete already: a retransmission.
  if (frag->reassembly == nullptr) {
    return discard_body(s, msg_hdr->frag_len) ? DTLS1_HM_FRAGMENT_RETRY : -1;
  }
  if (!read_body(s, frag->fragment + msg_hdr->frag_off, msg_hdr->frag_len)) {
    if (item == nullptr) dtls1_hm_fragment_free(frag);
    return -1;
  }
  mark_received(frag->reassembly, msg_hdr->frag_off, msg_hdr->frag_len);
  if (all_received(frag->reassembly, msg_hdr->msg_len)) {
    CRYPTO_free(frag->reassembly, source_path, __LINE__);
    frag->reassembly = nullptr;
  }
  if (item == nullptr) {
    item = pitem_new(key, frag);
    if (item == nullptr || pqueue_insert(s->d1->buffered_messages, item) == nullptr) {
      pitem_free(item);
      dtls1_hm_fragment_free(frag);
      return -1;
    }
  }
  return DTLS1_HM_FRAGMENT_RETRY;
}

int dtls1_process_out_of_seq_message(SSL* s, const hm_header* msg_hdr) {
  if (msg_hdr->frag_off + msg_hdr->frag_len > msg_hdr->msg_len) {
    ssl_fatal(s, SSL_AD_ILLEGAL_PARAMETER, SSL_F_DTLS_GET_REASSEMBLED_MESSAGE,
              SSL_R_EXCESSIVE_MESSAGE_SIZE, source_path);
    return 0;
  }
  const bool whole = msg_hdr->frag_len == msg_hdr->msg_len;
  unsigned char key[8];
  // Only a whole copy makes a fragment redundant; parts of a queued
  // message go on to reassembly.
  const bool whole_copy_queued = whole && queued_message(s, msg_hdr->seq, key) != nullptr;
  const int expected = s->d1->handshake_read_seq;
  const int seq = msg_hdr->seq;
  if (seq <= expected || seq > expected + max_messages_ahead || whole_copy_queued ||
      (expected == 0 && msg_hdr->type == mt_finished)) {
    return discard_body(s, msg_hdr->frag_len) ? DTLS1_HM_FRAGMENT_RETRY : 0;
  }
  if (!whole) return dtls1_reassemble_fragment(s, msg_hdr);

  if (refuse_unfit(s, msg_hdr, SSL_F_DTLS_GET_REASSEMBLED_MESSAGE)) return 0;
  hm_fragment* frag = dtls1_hm_fragment_new(msg_hdr->frag_len, 0);
  if (frag == nullptr) return 0;
  frag->msg_header = *msg_hdr;
  dtls1_queue_key(msg_hdr->seq, key);
  pitem* item = nullptr;
  if ((msg_hdr->frag_len > 0 && !read_body(s, frag->fragment, msg_hdr->frag_len)) ||
      (item = pitem_new(key, frag)) == nullptr ||
      pqueue_insert(s->d1->buffered_messages, item) == nullptr) {
    pitem_free(item);
    dtls1_hm_fragment_free(frag);
    return 0;
  }
  return DTLS1_HM_FRAGMENT_RETRY;
}
