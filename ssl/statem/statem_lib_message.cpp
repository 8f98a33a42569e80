// Reading one handshake message from TLS records: its header, then its
// body, each resumable where the record layer ran dry. A ChangeCipherSpec
// record is handed on as the message type 0x101.
#include <cstring>

#include "ssl/record/record_local.h"
#include "ssl/s3_local.h"
#include "ssl/statem/statem_local.h"

namespace {

constexpr const char* source_path = "ssl/statem/statem_lib_message";

constexpr int content_change_cipher_spec = 20;
constexpr int content_handshake = 22;
constexpr std::size_t header_len = 4;
constexpr int mt_hello_request = 0;
constexpr int mt_server_hello = 2;
constexpr int mt_newsession_ticket = 4;
constexpr int mt_finished = 20;
constexpr int mt_key_update = 24;
constexpr int ssl2_version = 0x0002;
constexpr std::int32_t tls1_flags_stateless = 0x800;

// The random of a HelloRetryRequest (RFC 8446, 4.1.3), and where a
// ServerHello carries its random: behind the header and the version.
constexpr unsigned char hello_retry_random[32] = {
    0xCF, 0x21, 0xAD, 0x74, 0xE5, 0x9A, 0x61, 0x11, 0xBE, 0x1D, 0x8C, 0x02, 0x1E, 0x65, 0xB8, 0x91,
    0xC2, 0xA2, 0x11, 0x16, 0x7A, 0xBB, 0x8C, 0x5E, 0x07, 0x9E, 0x09, 0xE2, 0xC8, 0xA8, 0x33, 0x9C};
constexpr std::size_t server_hello_random_offset = header_len + 2;

void unexpected(SSL* s, int reason, int line) {
  statem_fatal_error(s, SSL_AD_UNEXPECTED_MESSAGE, SSL_F_TLS_GET_MESSAGE_HEADER, reason,
                     source_path, line);
}

bool sslv2_record(const SSL* s) { return RECORD_LAYER_is_sslv2_record(&s->rlayer) != 0; }

bool is_hello_retry_request(const SSL* s, int mt) {
  const auto* p = reinterpret_cast<const unsigned char*>(s->init_buf->data);
  return mt == mt_server_hello &&
         s->init_num >= server_hello_random_offset + sizeof hello_retry_random &&
         std::memcmp(p + server_hello_random_offset, hello_retry_random,
                     sizeof hello_retry_random) == 0;
}

// Outside the transcript: TLS 1.3 tickets and key updates here, a
// HelloRetryRequest until the client has rebuilt the transcript.
bool enters_transcript(const SSL* s, int mt) {
  if (SSL_IS_TLS13(s) && (mt == mt_newsession_ticket || mt == mt_key_update)) return false;
  return !is_hello_retry_request(s, mt);
}

}  // namespace

extern "C" int tls_get_message_header(SSL* s, int* mt) {
  auto* p = reinterpret_cast<unsigned char*>(s->init_buf->data);
  for (;;) {
    while (s->init_num < header_len) {
      int recvd_type = 0;
      std::size_t readbytes = 0;
      const int i = s->method->ssl_read_bytes(s, content_handshake, &recvd_type, p + s->init_num,
                                              header_len - s->init_num, 0, &readbytes);
      if (i <= 0) {
        s->rwstate = SSL_READING;
        return 0;
      }
      if (recvd_type == content_change_cipher_spec) {
        if (s->init_num != 0 || readbytes != 1 || p[0] != 1) {
          unexpected(s, SSL_R_BAD_CHANGE_CIPHER_SPEC, __LINE__);
          return 0;
        }
        // A stateless server still waits for the second ClientHello; the
        // peer's compatibility ChangeCipherSpec is consumed.
        if (s->statem.hand_state == HS_BEFORE && (s->s3->flags & tls1_flags_stateless) != 0) {
          return 0;
        }
        *mt = SSL3_MT_CHANGE_CIPHER_SPEC;
        s->s3->tmp.message_type = SSL3_MT_CHANGE_CIPHER_SPEC;
        s->init_num = 0;
        s->init_msg = s->init_buf->data;
        s->s3->tmp.message_size = readbytes;
        return 1;
      }
      if (recvd_type != content_handshake) {
        unexpected(s, SSL_R_CCS_RECEIVED_EARLY, __LINE__);
        return 0;
      }
      s->init_num += readbytes;
    }
    // A client in a handshake drops HelloRequests; they never enter the
    // transcript.
    if (s->server || s->statem.hand_state == HS_OK || p[0] != mt_hello_request || p[1] != 0 ||
        p[2] != 0 || p[3] != 0) {
      break;
    }
    s->init_num = 0;
    statem_trace(s, 0, s->version, content_handshake, p, header_len);
  }

  *mt = p[0];
  s->s3->tmp.message_type = p[0];
  if (sslv2_record(s)) {
    // The four bytes read are the start of the SSL 2.0 ClientHello itself.
    s->s3->tmp.message_size = RECORD_LAYER_get_rrec_length(&s->rlayer) + header_len;
    s->init_msg = s->init_buf->data;
    s->init_num = header_len;
  } else {
    s->s3->tmp.message_size =
        (static_cast<std::size_t>(p[1]) << 16) | (static_cast<std::size_t>(p[2]) << 8) | p[3];
    s->init_msg = s->init_buf->data + header_len;
    s->init_num = 0;
  }
  return 1;
}

extern "C" int tls_get_message_body(SSL* s, std::size_t* len) {
  if (s->s3->tmp.message_type == SSL3_MT_CHANGE_CIPHER_SPEC) {
    *len = s->init_num;
    return 1;
  }
  auto* body = static_cast<unsigned char*>(s->init_msg);
  while (s->init_num < s->s3->tmp.message_size) {
    std::size_t readbytes = 0;
    const int i = s->method->ssl_read_bytes(s, content_handshake, nullptr, body + s->init_num,
                                            s->s3->tmp.message_size - s->init_num, 0, &readbytes);
    if (i <= 0) {
      s->rwstate = SSL_READING;
      *len = 0;
      return 0;
    }
    s->init_num += readbytes;
  }

  const auto* msg = reinterpret_cast<const unsigned char*>(s->init_buf->data);
  // The expected Finished covers the transcript before the Finished itself.
  if (msg[0] == mt_finished && !ssl3_take_mac(s)) {
    *len = 0;
    return 0;
  }
  if (sslv2_record(s)) {
    if (!statem_add_to_transcript(s, msg, s->init_num)) {
      *len = 0;
      return 0;
    }
    statem_trace(s, 0, ssl2_version, 0, msg, s->init_num);
  } else {
    if (enters_transcript(s, msg[0]) &&
        !statem_add_to_transcript(s, msg, s->init_num + header_len)) {
      *len = 0;
      return 0;
    }
    statem_trace(s, 0, s->version, content_handshake, msg, s->init_num + header_len);
  }
  *len = s->init_num;
  return 1;
}
