// Writing a constructed message into records: each byte enters the
// transcript once, however many calls the record layer takes.
#include <climits>

#include "ssl/s3_local.h"
#include "ssl/statem/statem_local.h"

namespace {

constexpr int content_handshake = 22;

// TLS 1.3 tickets and key updates stay outside the transcript.
bool enters_transcript(const SSL* s) {
  const int hs = s->statem.hand_state;
  return !SSL_IS_TLS13(s) || (hs != HS_WRITE_SESSION_TICKET && hs != HS_WRITE_SERVER_KEY_UPDATE &&
                              hs != HS_WRITE_CLIENT_KEY_UPDATE);
}

}  // namespace

extern "C" int ssl3_do_write(SSL* s, int type) {
  const auto* data = reinterpret_cast<const unsigned char*>(s->init_buf->data);
  std::size_t written = 0;
  const int ret = s->method->ssl_write_bytes(s, type, data + s->init_off, s->init_num, &written);
  if (ret < 0) return -1;
  if (type == content_handshake && enters_transcript(s) &&
      !statem_add_to_transcript(s, data + s->init_off, written)) {
    return -1;
  }
  if (written == s->init_num) {
    statem_trace(s, 1, s->version, type, data, s->init_off + s->init_num);
    return 1;
  }
  s->init_off += written;
  s->init_num -= written;
  return 0;
}

extern "C" int tls_close_construct_packet(SSL* s, WPACKET* pkt, int htype) {
  std::size_t msglen = 0;
  // ChangeCipherSpec has no length to close.
  if ((htype != SSL3_MT_CHANGE_CIPHER_SPEC && !WPACKET_close(pkt)) ||
      !WPACKET_get_length(pkt, &msglen) || msglen > static_cast<std::size_t>(INT_MAX)) {
    return 0;
  }
  s->init_num = msglen;
  s->init_off = 0;
  return 1;
}
