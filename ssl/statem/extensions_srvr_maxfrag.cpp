// max_fragment_length (RFC 6066): the smaller records a client asks for.
#include "ssl/session_local.h"
#include "ssl/statem/extensions_srvr_local.h"

namespace {

// The client's choice is kept in the session, which is how it reaches the constructor and later
// resumptions. The parser stores only a valid mode, and the constructor echoes whatever valid mode
// the session holds.
constexpr const char* source_path = "ssl/statem/extensions_srvr_maxfrag";
constexpr unsigned int mode_min = 1;
constexpr unsigned int mode_max = 4;

bool valid_mode(unsigned int mode) { return mode >= mode_min && mode <= mode_max; }

}  // namespace

extern "C" int tls_parse_ctos_maxfragmentlen(SSL* s, PACKET* pkt, unsigned int, X509*,
                                             std::size_t) {
  unsigned int mode = 0;
  // The body is one byte, no more and no less.
  if (!PACKET_get_1(pkt, &mode) || PACKET_remaining(pkt) != 0) {
    ssl_fatal(s, SSL_AD_DECODE_ERROR, SSL_F_TLS_PARSE_CTOS_MAXFRAGMENTLEN, SSL_R_BAD_EXTENSION,
              source_path);
    return 0;
  }
  // A resumption keeps the fragment length the session was made with.
  if (!valid_mode(mode) || (s->hit && s->session->ext.max_fragment_len_mode != mode)) {
    // Modes 0 and 5 end here, as does mode 3 on resuming a session made with mode 2. A session
    // made without the extension holds no valid mode, so resuming it with one is refused too.
    ssl_fatal(s, SSL_AD_ILLEGAL_PARAMETER, SSL_F_TLS_PARSE_CTOS_MAXFRAGMENTLEN,
              SSL_R_SSL3_EXT_INVALID_MAX_FRAGMENT_LENGTH, source_path);
    return 0;
  }
  s->session->ext.max_fragment_len_mode = static_cast<std::uint8_t>(mode);
  return 1;
}

extern "C" EXT_RETURN tls_construct_stoc_maxfragmentlen(SSL* s, WPACKET* pkt, unsigned int, X509*,
                                                        std::size_t) {
  // A mode outside 1 to 4 in the session means that no length was agreed.
  if (s->session == nullptr || !valid_mode(s->session->ext.max_fragment_len_mode)) {
    return EXT_RETURN_NOT_SENT;
  }
  const unsigned int mode = s->session->ext.max_fragment_len_mode;
  if (!WPACKET_put_bytes_u16(pkt, srvr_ext::ext_max_fragment_length) ||
      !WPACKET_start_sub_packet_u16(pkt) || !WPACKET_put_bytes_u8(pkt, mode) ||
      !WPACKET_close(pkt)) {
    ssl_fatal(s, SSL_AD_INTERNAL_ERROR, SSL_F_TLS_CONSTRUCT_STOC_MAXFRAGMENTLEN,
              ERR_R_INTERNAL_ERROR, source_path);
    return EXT_RETURN_FAIL;
  }
  return EXT_RETURN_SENT;
}
