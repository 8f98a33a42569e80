// renegotiation_info (RFC 5746): the client's proof of the previous
// handshake, and the server's answer carrying both previous Finished values.
#include "ssl/s3_local.h"
#include "ssl/statem/extensions_srvr_local.h"
#include "tolvane/crypto.h"

namespace {

constexpr const char* source_path = "ssl/statem/extensions_srvr_reneg";

}  // namespace

extern "C" int tls_parse_ctos_renegotiate(SSL* s, PACKET* pkt, unsigned int, X509*, std::size_t) {
  // The value must fill the extension exactly: trailing bytes are as much
  // an encoding fault as missing ones.
  PACKET value;
  if (!PACKET_as_length_prefixed_1(pkt, &value)) {
    ssl_fatal(s, SSL_AD_DECODE_ERROR, SSL_F_TLS_PARSE_CTOS_RENEGOTIATE,
              SSL_R_RENEGOTIATION_ENCODING_ERR, source_path);
    return 0;
  }
  const std::size_t expected = s->s3->previous_client_finished_len;
  if (PACKET_remaining(&value) != expected ||
      (expected != 0 &&
       CRYPTO_memcmp(PACKET_data(&value), s->s3->previous_client_finished, expected) != 0)) {
    ssl_fatal(s, SSL_AD_HANDSHAKE_FAILURE, SSL_F_TLS_PARSE_CTOS_RENEGOTIATE,
              SSL_R_RENEGOTIATION_MISMATCH, source_path);
    return 0;
  }
  s->s3->send_connection_binding = 1;
  return 1;
}

extern "C" EXT_RETURN tls_construct_stoc_renegotiate(SSL* s, WPACKET* pkt, unsigned int, X509*,
                                                     std::size_t) {
  if (!s->s3->send_connection_binding) return EXT_RETURN_NOT_SENT;
  if (!WPACKET_put_bytes_u16(pkt, srvr_ext::ext_renegotiate) ||
      !WPACKET_start_sub_packet_u16(pkt) || !WPACKET_start_sub_packet_u8(pkt) ||
      !WPACKET_memcpy(pkt, s->s3->previous_client_finished, s->s3->previous_client_finished_len) ||
      !WPACKET_memcpy(pkt, s->s3->previous_server_finished, s->s3->previous_server_finished_len) ||
      !WPACKET_close(pkt) || !WPACKET_close(pkt)) {
    ssl_fatal(s, SSL_AD_INTERNAL_ERROR, SSL_F_TLS_CONSTRUCT_STOC_RENEGOTIATE, ERR_R_INTERNAL_ERROR,
              source_path);
    return EXT_RETURN_FAIL;
  }
  return EXT_RETURN_SENT;
}
