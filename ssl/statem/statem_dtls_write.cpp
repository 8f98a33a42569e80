// Sending a DTLS handshake message (or ChangeCipherSpec) as records that
// fit the path MTU: each fragment gets its own 12-byte header in front of
// its slice of the body, while the transcript sees the message as if it
// had been sent whole.
#include <algorithm>
#include <cstring>

#include "ssl/d1_local.h"
#include "ssl/record/record_dtls.h"
#include "ssl/s3_local.h"
#include "ssl/statem/statem_dtls.h"
#include "ssl/statem/statem_local.h"
#include "tolvane/bio.h"

namespace {

constexpr int content_handshake = 22;
constexpr std::size_t record_header_len = 13;

void put_u24(unsigned char* p, std::size_t v) {
  p[0] = static_cast<unsigned char>(v >> 16);
  p[1] = static_cast<unsigned char>(v >> 8);
  p[2] = static_cast<unsigned char>(v);
}

void write_header(unsigned char* p, unsigned char type, std::size_t msg_len, std::uint16_t seq,
                  std::size_t frag_off, std::size_t frag_len) {
  p[0] = type;
  put_u24(p + 1, msg_len);
  p[4] = static_cast<unsigned char>(seq >> 8);
  p[5] = static_cast<unsigned char>(seq);
  put_u24(p + 6, frag_off);
  put_u24(p + 9, frag_len);
}

std::size_t write_mac_size(const SSL* s) {
  if (s->write_hash == nullptr || EVP_MD_CTX_md(s->write_hash) == nullptr) return 0;
  if (s->enc_write_ctx != nullptr && (EVP_CIPHER_flags(EVP_CIPHER_CTX_cipher(s->enc_write_ctx)) &
                                      EVP_CIPH_FLAG_AEAD_CIPHER) != 0) {
    return 0;
  }
  const int size = EVP_MD_CTX_size(s->write_hash);
  return size > 0 ? static_cast<std::size_t>(size) : 0;
}

// Room for the explicit IV and the padding of a CBC record.
std::size_t block_allowance(const SSL* s) {
  if (s->enc_write_ctx == nullptr || EVP_CIPHER_CTX_cipher(s->enc_write_ctx) == nullptr ||
      EVP_CIPHER_CTX_mode(s->enc_write_ctx) != EVP_CIPH_CBC_MODE) {
    return 0;
  }
  return 2 * static_cast<std::size_t>(EVP_CIPHER_CTX_block_size(s->enc_write_ctx));
}

// Adds a written handshake fragment to the transcript: the first as the
// header of the whole message and its slice, later ones as their slice.
// The pre-standard version hashes bodies only.
bool add_fragment_to_transcript(SSL* s, unsigned char* p, std::size_t written,
                                std::size_t frag_off) {
  const hm_header& w = s->d1->w_msg_hdr;
  if (frag_off == 0 && s->version != DTLS1_BAD_VER) {
    write_header(p, w.type, w.msg_len, w.seq, 0, w.msg_len);
    return statem_add_to_transcript(s, p, written) != 0;
  }
  return statem_add_to_transcript(s, p + DTLS1_HM_HEADER_LENGTH,
                                  written - DTLS1_HM_HEADER_LENGTH) != 0;
}

}  // namespace

extern "C" int dtls1_do_write(SSL* s, int type) {
  const bool handshake = type == content_handshake;
  if (!dtls1_query_mtu(s) || s->d1->mtu < dtls1_min_mtu(s)) return -1;
  if (handshake && s->init_off == 0 &&
      s->init_num != s->d1->w_msg_hdr.msg_len + DTLS1_HM_HEADER_LENGTH) {
    return -1;
  }

  const std::size_t overhead = record_header_len + write_mac_size(s) + block_allowance(s);
  BIO* wbio = s->wbio;
  std::size_t frag_off = 0;
  // Set once a fragment went out: the next one needs room for its header
  // in front of its slice. A call that resumes a message finds that room
  // made already and takes the offset from the header being written.
  bool header_room_due = false;
  bool mtu_retry = true;
  s->rwstate = SSL_NOTHING;

  while (s->init_num > 0) {
    if (handshake && s->init_off != 0) {
      if (header_room_due) {
        if (s->init_off <= DTLS1_HM_HEADER_LENGTH) return -1;
        s->init_off -= DTLS1_HM_HEADER_LENGTH;
        s->init_num += DTLS1_HM_HEADER_LENGTH;
        header_room_due = false;
      } else if (frag_off == 0) {
        frag_off = s->d1->w_msg_hdr.frag_off;
      }
    }

    const long pending = BIO_wpending(wbio);
    std::size_t used = (pending > 0 ? static_cast<std::size_t>(pending) : 0) + overhead;
    std::size_t room = s->d1->mtu > used ? s->d1->mtu - used : 0;
    if (room <= DTLS1_HM_HEADER_LENGTH) {
      const int flushed = BIO_flush(wbio);
      if (flushed <= 0) {
        s->rwstate = SSL_WRITING;
        return flushed;
      }
      used = overhead;
      if (s->d1->mtu <= used + DTLS1_HM_HEADER_LENGTH) return -1;
      room = s->d1->mtu - used;
    }
    const std::size_t len = std::min<std::size_t>(
        {s->init_num, room, static_cast<std::size_t>(ssl_get_max_send_fragment(s))});

    auto* p = reinterpret_cast<unsigned char*>(s->init_buf->data) + s->init_off;
    // A later fragment's header goes over the end of the slice sent before
    // it; those bytes come back once the fragment is out, so that the
    // message stays whole for its trace.
    unsigned char covered[DTLS1_HM_HEADER_LENGTH];
    const bool covers_message = handshake && s->init_off != 0;
    if (handshake) {
      if (len < DTLS1_HM_HEADER_LENGTH) return -1;
      hm_header& w = s->d1->w_msg_hdr;
      w.frag_off = frag_off;
      w.frag_len = len - DTLS1_HM_HEADER_LENGTH;
      if (covers_message) std::memcpy(covered, p, sizeof covered);
      write_header(p, w.type, w.msg_len, w.seq, w.frag_off, w.frag_len);
    }

    std::size_t written = 0;
    const int sent = dtls1_write_bytes(s, type, p, len, &written);
    if (covers_message) std::memcpy(p, covered, sizeof covered);
    if (sent < 0) {
      // The datagram was too large for the path: forget the MTU and ask
      // for it once more.
      if (mtu_retry &&
          BIO_ctrl(dtls1_datagram_wbio(s), BIO_CTRL_DGRAM_MTU_EXCEEDED, 0, nullptr) > 0) {
        if ((s->options & SSL_OP_NO_QUERY_MTU) != 0) return -1;
        s->d1->mtu = 0;
        if (!dtls1_query_mtu(s)) return -1;
        mtu_retry = false;
        continue;
      }
      return -1;
    }
    if (written != len) return -1;

    if (handshake && !s->d1->retransmitting &&
        !add_fragment_to_transcript(s, p, written, frag_off)) {
      return -1;
    }
    if (written == s->init_num) {
      if (handshake) {
        // The first fragment's header may still be in front: trace the
        // message as it is reassembled.
        const hm_header& w = s->d1->w_msg_hdr;
        write_header(reinterpret_cast<unsigned char*>(s->init_buf->data), w.type, w.msg_len, w.seq,
                     0, w.msg_len);
      }
      statem_trace(s, 1, s->version, type, s->init_buf->data, s->init_off + s->init_num);
      s->init_off = 0;
      s->init_num = 0;
      return 1;
    }
    s->init_off += written;
    s->init_num -= written;
    frag_off += written - DTLS1_HM_HEADER_LENGTH;
    s->d1->w_msg_hdr.frag_off = frag_off;
    s->d1->w_msg_hdr.frag_len = 0;
    header_room_due = true;
  }
  return 0;
}
