// Receiving one DTLS handshake message: from the queue of early and
// reassembled messages when its turn has come, else from the next record.
// The transcript sees it as if it had arrived whole.
#include <cstring>

#include "ssl/d1_local.h"
#include "ssl/record/record_local.h"
#include "ssl/s3_local.h"
#include "ssl/ssl_fatal.h"
#include "ssl/statem/statem_dtls.h"
#include "ssl/statem/statem_local.h"

namespace {

constexpr const char* source_path = "ssl/statem/statem_dtls_read";

constexpr int content_change_cipher_spec = 20;
constexpr int content_handshake = 22;
constexpr unsigned char mt_hello_request = 0;
constexpr unsigned char mt_finished = 20;

void put_u24(unsigned char* p, std::size_t v) {
  p[0] = static_cast<unsigned char>(v >> 16);
  p[1] = static_cast<unsigned char>(v >> 8);
  p[2] = static_cast<unsigned char>(v);
}

// The header of the message as if it had come unfragmented.
void rebuild_header(unsigned char* p, const hm_header& h) {
  p[0] = h.type;
  put_u24(p + 1, h.msg_len);
  p[4] = static_cast<unsigned char>(h.seq >> 8);
  p[5] = static_cast<unsigned char>(h.seq);
  put_u24(p + 6, 0);
  put_u24(p + 9, h.msg_len);
}

int fail(SSL* s, std::size_t* len, int alert, int reason) {
  ssl_fatal(s, alert, SSL_F_DTLS_GET_REASSEMBLED_MESSAGE, reason, source_path);
  s->init_num = 0;
  *len = 0;
  return 0;
}

// A ChangeCipherSpec record in place of a handshake header: its bytes
// are the message.
int take_change_cipher_spec(SSL* s, const unsigned char* wire, std::size_t readbytes,
                            std::size_t* len) {
  if (readbytes == 0 || wire[0] != 1) {
    return fail(s, len, SSL_AD_UNEXPECTED_MESSAGE, SSL_R_BAD_CHANGE_CIPHER_SPEC);
  }
  std::memcpy(s->init_buf->data, wire, readbytes);
  s->init_num = readbytes - 1;
  s->init_msg = s->init_buf->data + 1;
  s->s3->tmp.message_type = SSL3_MT_CHANGE_CIPHER_SPEC;
  s->s3->tmp.message_size = readbytes - 1;
  *len = readbytes - 1;
  return 1;
}

// 1 with a whole message in init_buf; 0 with errtype set to a fragment
// result to read on, or left 0 when blocked or failed.
int dtls_get_reassembled_message(SSL* s, int* errtype, std::size_t* len) {
  *errtype = 0;
  for (;;) {
    std::size_t queued_len = 0;
    const int queued = dtls1_retrieve_buffered_fragment(s, &queued_len);
    if (queued < 0) {
      *len = 0;
      return 0;
    }
    if (queued > 0) {
      s->init_num = queued_len;
      *len = queued_len;
      return 1;
    }

    unsigned char wire[DTLS1_HM_HEADER_LENGTH];
    int recvd_type = 0;
    std::size_t readbytes = 0;
    if (s->method->ssl_read_bytes(s, content_handshake, &recvd_type, wire, sizeof wire, 0,
                                  &readbytes) <= 0) {
      s->rwstate = SSL_READING;
      *len = 0;
      return 0;
    }
    if (recvd_type == content_change_cipher_spec) {
      return take_change_cipher_spec(s, wire, readbytes, len);
    }
    if (readbytes != DTLS1_HM_HEADER_LENGTH) {
      return fail(s, len, SSL_AD_UNEXPECTED_MESSAGE, SSL_R_UNEXPECTED_MESSAGE);
    }

    hm_header msg_hdr;
    dtls1_get_message_header(wire, &msg_hdr);
    // Fragments never span records.
    if (msg_hdr.frag_len > RECORD_LAYER_get_rrec_length(&s->rlayer)) {
      return fail(s, len, SSL_AD_ILLEGAL_PARAMETER, SSL_R_BAD_LENGTH);
    }
    if (msg_hdr.seq != s->d1->handshake_read_seq) {
      *errtype = dtls1_process_out_of_seq_message(s, &msg_hdr);
      return 0;
    }
    // A part of the message, or an empty fragment of a non-empty one.
    if (msg_hdr.frag_len < msg_hdr.msg_len) {
      *errtype = dtls1_reassemble_fragment(s, &msg_hdr);
      return 0;
    }
    if (!s->server && s->d1->r_msg_hdr.frag_off == 0 && s->statem.hand_state != HS_OK &&
        msg_hdr.type == mt_hello_request) {
      // A client inside a handshake ignores HelloRequests.
      if (msg_hdr.msg_len != 0) {
        return fail(s, len, SSL_AD_UNEXPECTED_MESSAGE, SSL_R_UNEXPECTED_MESSAGE);
      }
      statem_trace(s, 0, s->version, content_handshake, wire, sizeof wire);
      s->init_num = 0;
      continue;
    }
    if (!dtls1_preprocess_fragment(s, &msg_hdr)) {
      s->init_num = 0;
      *len = 0;
      return 0;
    }
    if (msg_hdr.frag_len > 0) {
      unsigned char* body = reinterpret_cast<unsigned char*>(s->init_buf->data) +
                            DTLS1_HM_HEADER_LENGTH + msg_hdr.frag_off;
      if (s->method->ssl_read_bytes(s, content_handshake, nullptr, body, msg_hdr.frag_len, 0,
                                    &readbytes) <= 0) {
        s->rwstate = SSL_READING;
        *len = 0;
        return 0;
      }
      if (readbytes != msg_hdr.frag_len) {
        return fail(s, len, SSL_AD_ILLEGAL_PARAMETER, SSL_R_BAD_LENGTH);
      }
    }
    // Only a fragment covering the whole body gets here.
    s->init_num = msg_hdr.frag_len;
    *len = msg_hdr.frag_len;
    return 1;
  }
}

}  // namespace

extern "C" int dtls_get_message(SSL* s, int* mt, std::size_t* len) {
  s->d1->r_msg_hdr = hm_header{};
  int errtype = 0;
  std::size_t tmplen = 0;
  while (!dtls_get_reassembled_message(s, &errtype, &tmplen)) {
    if (errtype != DTLS1_HM_BAD_FRAGMENT && errtype != DTLS1_HM_FRAGMENT_RETRY) return 0;
  }
  *mt = s->s3->tmp.message_type;
  auto* p = reinterpret_cast<unsigned char*>(s->init_buf->data);
  *len = s->init_num;
  if (*mt == SSL3_MT_CHANGE_CIPHER_SPEC) {
    statem_trace(s, 0, s->version, content_change_cipher_spec, p, 1);
    return 1;
  }

  rebuild_header(p, s->d1->r_msg_hdr);
  // The expected Finished covers the transcript before the Finished.
  if (*mt == mt_finished && !ssl3_take_mac(s)) return 0;
  const bool bodies_only = s->version == DTLS1_BAD_VER;
  const unsigned char* input = bodies_only ? p + DTLS1_HM_HEADER_LENGTH : p;
  const std::size_t input_len = s->init_num + (bodies_only ? 0 : DTLS1_HM_HEADER_LENGTH);
  if (!statem_add_to_transcript(s, input, input_len)) return 0;
  statem_trace(s, 0, s->version, content_handshake, p, s->init_num + DTLS1_HM_HEADER_LENGTH);

  s->d1->r_msg_hdr = hm_header{};
  s->d1->handshake_read_seq++;
  s->init_msg = p + DTLS1_HM_HEADER_LENGTH;
  return 1;
}
