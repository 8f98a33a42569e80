// The application protocol: next_proto_neg (the server advertises, the
// client chooses) and application_layer_protocol_negotiation (RFC 7301:
// the client offers, the server chooses).
#include "frame/callback.h"
#include "ssl/s3_local.h"
#include "ssl/statem/extensions_srvr_local.h"

namespace {

// Offers are recorded only in the first handshake, so a renegotiation leaves the protocol alone.
// For next_proto_neg a flag carries the offer to the constructor, which asks the application's
// callback for the list to advertise. For ALPN the client's list is copied to alpn_proposed, and
// the constructor sends alpn_selected, which has to be set between the two.
constexpr const char* source_path = "ssl/statem/extensions_srvr_proto";
// The advertisement callback's answer that it has a list.
constexpr int advertise_ok = 0;

// The stored Finished length is zero until a handshake has got that far.
bool first_handshake(const SSL* s) { return s->s3->tmp.finish_md_len == 0; }

// A non-empty run of non-empty names, each with a 1-byte length, filling
// the list exactly.
bool well_formed_protocol_list(PACKET list) {
  // The shortest list is a length byte and one character. 02 68 32 passes, 02 68 runs short and a
  // name of length 0 is refused. The packet comes by value, so the caller's copy stays unread for
  // the later memdup.
  if (PACKET_remaining(&list) < 2) return false;
  while (PACKET_remaining(&list) != 0) {
    PACKET name;
    if (!PACKET_get_length_prefixed_1(&list, &name) || PACKET_remaining(&name) == 0) {
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int tls_parse_ctos_npn(SSL* s, PACKET*, unsigned int, X509*, std::size_t) {
  // A renegotiation may not change the protocol.
  if (first_handshake(s)) s->s3->npn_seen = 1;
  return 1;
}

extern "C" int tls_parse_ctos_alpn(SSL* s, PACKET* pkt, unsigned int, X509*, std::size_t) {
  if (!first_handshake(s)) return 1;
  PACKET list;
  if (!PACKET_as_length_prefixed_2(pkt, &list) || !well_formed_protocol_list(list)) {
    ssl_fatal(s, SSL_AD_DECODE_ERROR, SSL_F_TLS_PARSE_CTOS_ALPN, SSL_R_BAD_EXTENSION, source_path);
    return 0;
  }
  if (!PACKET_memdup(&list, &s->s3->alpn_proposed, &s->s3->alpn_proposed_len)) {
    ssl_fatal(s, SSL_AD_INTERNAL_ERROR, SSL_F_TLS_PARSE_CTOS_ALPN, ERR_R_INTERNAL_ERROR,
              source_path);
    return 0;
  }
  return 1;
}

extern "C" EXT_RETURN tls_construct_stoc_next_proto_neg(SSL* s, WPACKET* pkt, unsigned int, X509*,
                                                        std::size_t) {
  const bool seen = s->s3->npn_seen != 0;
  // Cleared first and set again only after the extension is written, so the flag ends up meaning
  // that the server did advertise.
  s->s3->npn_seen = 0;
  if (!seen || s->ctx->npn_advertised_cb == nullptr) return EXT_RETURN_NOT_SENT;
  const unsigned char* list = nullptr;
  unsigned int len = 0;
  // Any other answer from the callback leaves the extension out without failing the handshake.
  if (frame::invoke_callback(s->ctx->npn_advertised_cb, s, &list, &len,
                             s->ctx->npn_advertised_cb_arg) != advertise_ok) {
    return EXT_RETURN_NOT_SENT;
  }
  if (!WPACKET_put_bytes_u16(pkt, srvr_ext::ext_next_proto_neg) ||
      !WPACKET_sub_memcpy_u16(pkt, list, len)) {
    ssl_fatal(s, SSL_AD_INTERNAL_ERROR, SSL_F_TLS_CONSTRUCT_STOC_NEXT_PROTO_NEG,
              ERR_R_INTERNAL_ERROR, source_path);
    return EXT_RETURN_FAIL;
  }
  s->s3->npn_seen = 1;
  return EXT_RETURN_SENT;
}

extern "C" EXT_RETURN tls_construct_stoc_alpn(SSL* s, WPACKET* pkt, unsigned int, X509*,
                                              std::size_t) {
  if (s->s3->alpn_selected == nullptr) return EXT_RETURN_NOT_SENT;
  // The answer is a list holding one name, hence three lengths: for h2 they are 5, 3 and 2.
  if (!WPACKET_put_bytes_u16(pkt, srvr_ext::ext_alpn) || !WPACKET_start_sub_packet_u16(pkt) ||
      !WPACKET_start_sub_packet_u16(pkt) ||
      !WPACKET_sub_memcpy_u8(pkt, s->s3->alpn_selected, s->s3->alpn_selected_len) ||
      !WPACKET_close(pkt) || !WPACKET_close(pkt)) {
    ssl_fatal(s, SSL_AD_INTERNAL_ERROR, SSL_F_TLS_CONSTRUCT_STOC_ALPN, ERR_R_INTERNAL_ERROR,
              source_path);
    return EXT_RETURN_FAIL;
  }
  return EXT_RETURN_SENT;
}
