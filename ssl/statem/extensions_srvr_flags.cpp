// The extensions that switch a feature on: encrypt_then_mac (RFC 7366),
// extended_master_secret (RFC 7627), post_handshake_auth and the GOST
// suites' cryptopro answer.
#include "ssl/s3_local.h"
#include "ssl/session_local.h"
#include "ssl/ssl_cipher_local.h"
#include "ssl/statem/extensions_srvr_local.h"

namespace {

// Parse handlers note on the connection what the client offered, and the construct handlers read
// those notes once the suite is chosen. Encrypt-then-MAC can still be withdrawn at that point,
// because it depends on the suite. The cryptopro answer rests on no client extension, only on the
// suite and an option. Construct handlers tell apart sent, not sent and failed, and a failure has
// already raised the fatal alert.
constexpr const char* source_path = "ssl/statem/extensions_srvr_flags";

// The answer some GOST clients need for the suites 0x0080 and 0x0081: a
// SEQUENCE of the three parameter-set OIDs, as those clients expect it.
constexpr unsigned char cryptopro_answer[36] = {
    0xfd, 0xe8, 0x00, 0x20, 0x30, 0x1e, 0x30, 0x08, 0x06, 0x06, 0x2a, 0x85,
    0x03, 0x02, 0x02, 0x09, 0x30, 0x08, 0x06, 0x06, 0x2a, 0x85, 0x03, 0x02,
    0x02, 0x16, 0x30, 0x08, 0x06, 0x06, 0x2a, 0x85, 0x03, 0x02, 0x02, 0x17};
constexpr std::uint32_t cryptopro_suite_a = 0x0080;
constexpr std::uint32_t cryptopro_suite_b = 0x0081;

// Suites that cannot take encrypt-then-MAC: AEAD and stream ciphers.
bool etm_applies(const SSL_CIPHER* c) {
  // No chosen suite counts as unsuitable, so the caller needs no null test of its own.
  return c != nullptr && c->mac_mask != SSL_AEAD && c->enc_mask != SSL_RC4 &&
         c->enc_mask != SSL_eGOST2814789CNT && c->enc_mask != SSL_eGOST2814789CNT12;
}

// An empty body is the whole answer: the type and a zero length. Type 22, for instance, goes out
// as 00 16 00 00.
EXT_RETURN put_empty(SSL* s, WPACKET* pkt, unsigned int type, int func) {
  if (!WPACKET_put_bytes_u16(pkt, type) || !WPACKET_put_bytes_u16(pkt, 0)) {
    ssl_fatal(s, SSL_AD_INTERNAL_ERROR, func, ERR_R_INTERNAL_ERROR, source_path);
    return EXT_RETURN_FAIL;
  }
  return EXT_RETURN_SENT;
}

}  // namespace

extern "C" int tls_parse_ctos_etm(SSL* s, PACKET*, unsigned int, X509*, std::size_t) {
  // With the option set the offer leaves no mark, and tls_construct_stoc_etm answers only when it
  // finds one.
  if ((s->options & SSL_OP_NO_ENCRYPT_THEN_MAC) == 0) s->ext.use_etm = 1;
  return 1;
}

extern "C" int tls_parse_ctos_ems(SSL* s, PACKET* pkt, unsigned int, X509*, std::size_t) {
  // The extension is a bare signal, so a body of even one byte is a decoding error.
  if (PACKET_remaining(pkt) != 0) {
    ssl_fatal(s, SSL_AD_DECODE_ERROR, SSL_F_TLS_PARSE_CTOS_EMS, SSL_R_BAD_EXTENSION, source_path);
    return 0;
  }
  // Or-ed in because the same word holds other bits, such as flag_stateless.
  s->s3->flags |= ssl_sess_received_extms;
  return 1;
}

extern "C" int tls_parse_ctos_post_handshake_auth(SSL* s, PACKET* pkt, unsigned int, X509*,
                                                  std::size_t) {
  if (PACKET_remaining(pkt) != 0) {
    ssl_fatal(s, SSL_AD_DECODE_ERROR, SSL_F_TLS_PARSE_CTOS_POST_HANDSHAKE_AUTH,
              SSL_R_POST_HANDSHAKE_AUTH_ENCODING_ERR, source_path);
    return 0;
  }
  s->post_handshake_auth = srvr_ext::pha_ext_received;
  return 1;
}

extern "C" EXT_RETURN tls_construct_stoc_etm(SSL* s, WPACKET* pkt, unsigned int, X509*,
                                             std::size_t) {
  if (!s->ext.use_etm) return EXT_RETURN_NOT_SENT;
  if (!etm_applies(s->s3->tmp.new_cipher)) {
    // The client gets no answer, so the flag must go too; left set, it would have the server use a
    // record format the client never agreed to.
    s->ext.use_etm = 0;
    return EXT_RETURN_NOT_SENT;
  }
  return put_empty(s, pkt, srvr_ext::ext_encrypt_then_mac, SSL_F_TLS_CONSTRUCT_STOC_ETM);
}

extern "C" EXT_RETURN tls_construct_stoc_ems(SSL* s, WPACKET* pkt, unsigned int, X509*,
                                             std::size_t) {
  if ((s->s3->flags & ssl_sess_received_extms) == 0) return EXT_RETURN_NOT_SENT;
  return put_empty(s, pkt, srvr_ext::ext_extended_master_secret, SSL_F_TLS_CONSTRUCT_STOC_EMS);
}

extern "C" EXT_RETURN tls_construct_stoc_cryptopro_bug(SSL* s, WPACKET* pkt, unsigned int, X509*,
                                                       std::size_t) {
  const SSL_CIPHER* c = s->s3->tmp.new_cipher;
  // Only the low 16 bits are the suite's wire number: an id of 0x03000081 gives 0x0081. No suite
  // gives 0, which matches neither constant.
  const std::uint32_t suite = c != nullptr ? c->id & 0xFFFF : 0;
  if ((suite != cryptopro_suite_a && suite != cryptopro_suite_b) ||
      (s->options & SSL_OP_CRYPTOPRO_TLSEXT_BUG) == 0) {
    return EXT_RETURN_NOT_SENT;
  }
  // The array is written as it stands; no type or length is added around it.
  if (!WPACKET_memcpy(pkt, cryptopro_answer, sizeof cryptopro_answer)) {
    ssl_fatal(s, SSL_AD_INTERNAL_ERROR, SSL_F_TLS_CONSTRUCT_STOC_CRYPTOPRO_BUG,
              ERR_R_INTERNAL_ERROR, source_path);
    return EXT_RETURN_FAIL;
  }
  return EXT_RETURN_SENT;
}
