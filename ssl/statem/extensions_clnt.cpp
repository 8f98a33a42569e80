// Client extensions of the connection's basics: secure renegotiation, the
// server name, the maximum fragment length, the SRP user, point formats and
// groups, encrypt-then-MAC, the extended master secret and post-handshake
// authentication.
#include "ssl/statem/extensions_clnt.h"

#include <cstring>

#include "ssl/session_local.h"
#include "ssl/ssl_cipher_local.h"
#include "ssl/ssl_fatal.h"
#include "ssl/statem/extensions_clnt_local.h"
#include "ssl/t1_groups_local.h"
#include "ssl/wpacket.h"
#include "tolvane/crypto.h"

using namespace ext_clnt;

namespace {

constexpr const char* source_path = "ssl/statem/extensions_clnt";

constexpr unsigned int type_renegotiate = 0xff01;
constexpr unsigned int type_server_name = 0;
constexpr unsigned int type_max_fragment_length = 1;
constexpr unsigned int type_srp = 12;
constexpr unsigned int type_ec_point_formats = 11;
constexpr unsigned int type_supported_groups = 10;
constexpr unsigned int type_encrypt_then_mac = 22;
constexpr unsigned int type_extended_master_secret = 23;
constexpr unsigned int type_post_handshake_auth = 49;
constexpr unsigned int name_type_host_name = 0;
constexpr int pha_ext_sent = 1;

// The 0 lets a parse handler report and return in one statement. Constructors ignore it and return
// ext_failed themselves.
int internal(SSL* s, int func, int line = __builtin_LINE()) {
  ssl_fatal(s, SSL_AD_INTERNAL_ERROR, func, ERR_R_INTERNAL_ERROR, source_path, line);
  return 0;
}

int fail(SSL* s, int al, int func, int reason, int line = __builtin_LINE()) {
  ssl_fatal(s, al, func, reason, source_path, line);
  return 0;
}

// Point formats and groups only matter when an elliptic-curve key exchange
// or signature, or TLS 1.3, can be negotiated.
bool uses_ecc(SSL* s) {
  // The stack belongs to this function and is freed below, so the loop ends through its condition
  // and not through a return. Without a list the answer is false and both extensions stay out.
  STACK_OF(SSL_CIPHER)* ciphers = SSL_get1_usable_ciphers(s);
  if (ciphers == nullptr) return false;
  bool ecc = false;
  for (int i = 0; i < sk_SSL_CIPHER_num(ciphers) && !ecc; ++i) {
    const SSL_CIPHER* c = sk_SSL_CIPHER_value(ciphers, i);
    // TLS 1.3 suites name no key exchange or signature of their own, so their lowest version
    // decides.
    ecc = (c->kx_mask & (SSL_kECDHE | SSL_kECDHEPSK)) != 0 || (c->auth_mask & SSL_aECDSA) != 0 ||
          c->tls_min >= 0x304;
  }
  sk_SSL_CIPHER_free(ciphers);
  return ecc;
}

}  // namespace

EXT_RETURN tls_construct_ctos_renegotiate(SSL* s, WPACKET* pkt, unsigned int, X509*, std::size_t) {
  // A first handshake signals through the suite list instead.
  if (s->renegotiate == 0) return ext_not_sent;
  // The body is the client's Finished value from the previous handshake behind one length byte: 12
  // bytes of it make an extension body of 13.
  if (!WPACKET_put_bytes_u16(pkt, type_renegotiate) || !WPACKET_start_sub_packet_u16(pkt) ||
      !WPACKET_sub_memcpy_u8(pkt, s->s3->previous_client_finished,
                             s->s3->previous_client_finished_len) ||
      !WPACKET_close(pkt)) {
    internal(s, SSL_F_TLS_CONSTRUCT_CTOS_RENEGOTIATE);
    return ext_failed;
  }
  return ext_sent;
}

int tls_parse_stoc_renegotiate(SSL* s, PACKET* pkt, unsigned int, X509*, std::size_t) {
  constexpr int func = SSL_F_TLS_PARSE_STOC_RENEGOTIATE;
  const std::size_t client_len = s->s3->previous_client_finished_len;
  const std::size_t server_len = s->s3->previous_server_finished_len;
  // Both Finished values are saved or neither is; having just one means the connection's own state
  // is inconsistent, which is not the peer's doing.
  if ((client_len == 0) != (server_len == 0)) return internal(s, func);
  unsigned int ilen = 0;
  if (!PACKET_get_1(pkt, &ilen) || PACKET_remaining(pkt) != ilen) {
    return fail(s, SSL_AD_DECODE_ERROR, func, SSL_R_RENEGOTIATION_ENCODING_ERR);
  }
  // In a first handshake both lengths are 0 and the body is a single zero byte. In a renegotiation
  // with 12-byte values ilen must be 24.
  if (ilen != client_len + server_len) {
    return fail(s, SSL_AD_ILLEGAL_PARAMETER, func, SSL_R_RENEGOTIATION_MISMATCH);
  }
  const unsigned char* data = nullptr;
  // Each read advances the packet, so the client's half has to be checked before the server's.
  // Empty halves compare as equal, which lets a first handshake through.
  if (!PACKET_get_bytes(pkt, &data, client_len) ||
      CRYPTO_memcmp(data, s->s3->previous_client_finished, client_len) != 0 ||
      !PACKET_get_bytes(pkt, &data, server_len) ||
      CRYPTO_memcmp(data, s->s3->previous_server_finished, server_len) != 0) {
    return fail(s, SSL_AD_ILLEGAL_PARAMETER, func, SSL_R_RENEGOTIATION_MISMATCH);
  }
  // Set only after the whole value has matched, so a failed check never marks the connection.
  s->s3->send_connection_binding = 1;
  return 1;
}

EXT_RETURN tls_construct_ctos_server_name(SSL* s, WPACKET* pkt, unsigned int, X509*, std::size_t) {
  if (s->ext.hostname == nullptr) return ext_not_sent;
  // Three lengths are nested and are closed from the inside out. For an 11-byte name the entry
  // takes 1 + 2 + 11 = 14 bytes, the list with its length 16, and 16 is the extension's length.
  if (!WPACKET_put_bytes_u16(pkt, type_server_name) || !WPACKET_start_sub_packet_u16(pkt) ||
      !WPACKET_start_sub_packet_u16(pkt) || !WPACKET_put_bytes_u8(pkt, name_type_host_name) ||
      !WPACKET_sub_memcpy_u16(pkt, s->ext.hostname, std::strlen(s->ext.hostname)) ||
      !WPACKET_close(pkt) || !WPACKET_close(pkt)) {
    internal(s, SSL_F_TLS_CONSTRUCT_CTOS_SERVER_NAME);
    return ext_failed;
  }
  return ext_sent;
}

int tls_parse_stoc_server_name(SSL* s, PACKET* pkt, unsigned int, X509*, std::size_t) {
  constexpr int func = SSL_F_TLS_PARSE_STOC_SERVER_NAME;
  // There is no name to confirm when none was set, and the copy below would have nothing to read.
  if (s->ext.hostname == nullptr) return internal(s, func);
  if (PACKET_remaining(pkt) > 0) {
    return fail(s, SSL_AD_DECODE_ERROR, func, SSL_R_BAD_EXTENSION);
  }
  // A resumed session keeps the name it was made with. A new one must not have a name yet, and
  // gets its own copy because it can outlive the connection; the early data check later compares
  // against it.
  if (s->hit == 0) {
    if (s->session->ext.hostname != nullptr) return internal(s, func);
    s->session->ext.hostname = CRYPTO_strdup(s->ext.hostname, source_path, __LINE__);
    if (s->session->ext.hostname == nullptr) return internal(s, func);
  }
  return 1;
}

EXT_RETURN tls_construct_ctos_maxfragmentlen(SSL* s, WPACKET* pkt, unsigned int, X509*,
                                             std::size_t) {
  if (s->ext.max_fragment_len_mode == 0) return ext_not_sent;
  if (!WPACKET_put_bytes_u16(pkt, type_max_fragment_length) || !WPACKET_start_sub_packet_u16(pkt) ||
      !WPACKET_put_bytes_u8(pkt, s->ext.max_fragment_len_mode) || !WPACKET_close(pkt)) {
    internal(s, SSL_F_TLS_CONSTRUCT_CTOS_MAXFRAGMENTLEN);
    return ext_failed;
  }
  return ext_sent;
}

// Mode 0 means nothing was asked for, and then no answer passes: 0 is out of range and 1 to 4
// differ from it.
int tls_parse_stoc_maxfragmentlen(SSL* s, PACKET* pkt, unsigned int, X509*, std::size_t) {
  constexpr int func = SSL_F_TLS_PARSE_STOC_MAXFRAGMENTLEN;
  unsigned int value = 0;
  if (!PACKET_get_1(pkt, &value) || PACKET_remaining(pkt) != 0) {
    return fail(s, SSL_AD_DECODE_ERROR, func, SSL_R_BAD_EXTENSION);
  }
  // The server may only confirm the length asked for.
  if (value < 1 || value > 4 || value != s->ext.max_fragment_len_mode) {
    return fail(s, SSL_AD_ILLEGAL_PARAMETER, func, SSL_R_SSL3_EXT_INVALID_MAX_FRAGMENT_LENGTH);
  }
  // The range check above makes the narrowing lossless.
  s->session->ext.max_fragment_len_mode = static_cast<std::uint8_t>(value);
  return 1;
}

EXT_RETURN tls_construct_ctos_srp(SSL* s, WPACKET* pkt, unsigned int, X509*, std::size_t) {
  if (s->srp_ctx.login == nullptr) return ext_not_sent;
  // The flag applies to the sub-packet opened last, so it has to follow the u8 start. It makes
  // closing an empty login fail instead of sending one. A 4-byte login gives a body of 5.
  if (!WPACKET_put_bytes_u16(pkt, type_srp) || !WPACKET_start_sub_packet_u16(pkt) ||
      !WPACKET_start_sub_packet_u8(pkt) || !WPACKET_set_flags(pkt, WPACKET_FLAGS_NON_ZERO_LENGTH) ||
      !WPACKET_memcpy(pkt, s->srp_ctx.login, std::strlen(s->srp_ctx.login)) ||
      !WPACKET_close(pkt) || !WPACKET_close(pkt)) {
    internal(s, SSL_F_TLS_CONSTRUCT_CTOS_SRP);
    return ext_failed;
  }
  return ext_sent;
}

EXT_RETURN tls_construct_ctos_ec_pt_formats(SSL* s, WPACKET* pkt, unsigned int, X509*,
                                            std::size_t) {
  // Same test as for the groups, so the two extensions are offered or left out together.
  if (!uses_ecc(s)) return ext_not_sent;
  const unsigned char* formats = nullptr;
  std::size_t count = 0;
  tls1_get_formatlist(s, &formats, &count);
  if (!WPACKET_put_bytes_u16(pkt, type_ec_point_formats) || !WPACKET_start_sub_packet_u16(pkt) ||
      !WPACKET_sub_memcpy_u8(pkt, formats, count) || !WPACKET_close(pkt)) {
    internal(s, SSL_F_TLS_CONSTRUCT_CTOS_EC_PT_FORMATS);
    return ext_failed;
  }
  return ext_sent;
}

int tls_parse_stoc_ec_pt_formats(SSL* s, PACKET* pkt, unsigned int, X509*, std::size_t) {
  constexpr int func = SSL_F_TLS_PARSE_STOC_EC_PT_FORMATS;
  PACKET formats;
  // The one-byte length must cover all that remains, so trailing bytes fail here too.
  if (!PACKET_as_length_prefixed_1(pkt, &formats)) {
    return fail(s, SSL_AD_DECODE_ERROR, func, SSL_R_BAD_EXTENSION);
  }
  // On resumption the framing has been checked, but the list is neither stored nor required to
  // have entries.
  if (s->hit != 0) return 1;
  if (PACKET_remaining(&formats) == 0) {
    return fail(s, SSL_AD_DECODE_ERROR, func, SSL_R_BAD_LENGTH);
  }
  // The connection gets its own copy, since the packet only points into the received message.
  if (!PACKET_memdup(&formats, &s->ext.peer_ecpointformats, &s->ext.peer_ecpointformats_len)) {
    return internal(s, func);
  }
  return 1;
}

EXT_RETURN tls_construct_ctos_supported_groups(SSL* s, WPACKET* pkt, unsigned int, X509*,
                                               std::size_t) {
  constexpr int func = SSL_F_TLS_CONSTRUCT_CTOS_SUPPORTED_GROUPS;
  if (!uses_ecc(s)) return ext_not_sent;
  const std::uint16_t* groups = nullptr;
  std::size_t count = 0;
  tls1_get_supported_groups(s, &groups, &count);
  if (!WPACKET_put_bytes_u16(pkt, type_supported_groups) || !WPACKET_start_sub_packet_u16(pkt) ||
      !WPACKET_start_sub_packet_u16(pkt)) {
    internal(s, func);
    return ext_failed;
  }
  // Groups the security policy bars are skipped, so the lengths are known only at the closes. With
  // three groups and one barred, the list is 4 bytes and the extension body 6.
  for (std::size_t i = 0; i < count; ++i) {
    if (tls_curve_allowed(s, groups[i], SSL_SECOP_CURVE_SUPPORTED) == 0) continue;
    if (!WPACKET_put_bytes_u16(pkt, groups[i])) {
      internal(s, func);
      return ext_failed;
    }
  }
  if (!WPACKET_close(pkt) || !WPACKET_close(pkt)) {
    internal(s, func);
    return ext_failed;
  }
  return ext_sent;
}

EXT_RETURN tls_construct_ctos_etm(SSL* s, WPACKET* pkt, unsigned int, X509*, std::size_t) {
  if ((s->options & SSL_OP_NO_ENCRYPT_THEN_MAC) != 0) return ext_not_sent;
  // The second value is the extension's length, not data: the whole extension is the four bytes 00
  // 16 00 00.
  if (!WPACKET_put_bytes_u16(pkt, type_encrypt_then_mac) || !WPACKET_put_bytes_u16(pkt, 0)) {
    internal(s, SSL_F_TLS_CONSTRUCT_CTOS_ETM);
    return ext_failed;
  }
  return ext_sent;
}

int tls_parse_stoc_etm(SSL* s, PACKET*, unsigned int, X509*, std::size_t) {
  // AEAD suites and stream ciphers have no MAC to move.
  const SSL_CIPHER* c = s->s3->tmp.new_cipher;
  // An answer that does not suit the chosen suite, or that the options rule out, is passed over
  // without an error and leaves use_etm as it was. The suite must be set before this runs.
  if ((s->options & SSL_OP_NO_ENCRYPT_THEN_MAC) == 0 && c != nullptr && c->mac_mask != SSL_AEAD &&
      c->enc_mask != SSL_RC4) {
    s->ext.use_etm = 1;
  }
  return 1;
}

EXT_RETURN tls_construct_ctos_ems(SSL* s, WPACKET* pkt, unsigned int, X509*, std::size_t) {
  // Offered without any condition, unlike its neighbours.
  if (!WPACKET_put_bytes_u16(pkt, type_extended_master_secret) || !WPACKET_put_bytes_u16(pkt, 0)) {
    internal(s, SSL_F_TLS_CONSTRUCT_CTOS_EMS);
    return ext_failed;
  }
  return ext_sent;
}

int tls_parse_stoc_ems(SSL* s, PACKET*, unsigned int, X509*, std::size_t) {
  // The connection flag records this handshake's answer, resumed or not. The session flag is
  // written only for a new session, so a resumed one still tells how its master secret was made.
  s->s3->flags |= ssl_sess_received_extms;
  if (s->hit == 0) s->session->flags |= SSL_SESS_FLAG_EXTMS;
  return 1;
}

EXT_RETURN tls_construct_ctos_post_handshake_auth(SSL* s, WPACKET* pkt, unsigned int, X509*,
                                                  std::size_t) {
  if (s->pha_enabled == 0) return ext_not_sent;
  if (!WPACKET_put_bytes_u16(pkt, type_post_handshake_auth) || !WPACKET_put_bytes_u16(pkt, 0)) {
    internal(s, SSL_F_TLS_CONSTRUCT_CTOS_POST_HANDSHAKE_AUTH);
    return ext_failed;
  }
  // Set after both writes succeeded, so the state never claims an extension that is not in the
  // packet.
  s->post_handshake_auth = pha_ext_sent;
  return ext_sent;
}
