// The stateless cookie of a TLS 1.3 HelloRetryRequest (RFC 8446, 4.2.2):
// everything the server needs to go on with the second ClientHello, bound
// to this server by its MAC. Layout: format 0, version, group, suite, a
// new-share flag, creation time, the first ClientHello's transcript hash,
// the application's cookie, the MAC.
#include <ctime>

#include "frame/callback.h"
#include "ssl/s3_local.h"
#include "ssl/statem/extensions_srvr_local.h"
#include "ssl/t1_enc_local.h"

namespace {

constexpr const char* source_path = "ssl/statem/extensions_srvr_cookie";

void fault(SSL* s, int reason) {
  ssl_fatal(s, SSL_AD_INTERNAL_ERROR, SSL_F_TLS_CONSTRUCT_STOC_COOKIE, reason, source_path);
}

}  // namespace

extern "C" EXT_RETURN tls_construct_stoc_cookie(SSL* s, WPACKET* pkt, unsigned int, X509*,
                                                std::size_t) {
  if ((s->s3->flags & srvr_ext::flag_stateless) == 0) return EXT_RETURN_NOT_SENT;
  if (s->ctx->gen_stateless_cookie_cb == nullptr) {
    fault(s, SSL_R_NO_COOKIE_CALLBACK_SET);
    return EXT_RETURN_FAIL;
  }

  // The whole cookie is reserved up front so that the pointers into it
  // stay valid while it is filled in.
  std::size_t start = 0;
  unsigned char* cookie = nullptr;
  unsigned char* hash = nullptr;
  std::size_t suite_len = 0;
  if (!WPACKET_put_bytes_u16(pkt, srvr_ext::ext_cookie) || !WPACKET_start_sub_packet_u16(pkt) ||
      !WPACKET_start_sub_packet_u16(pkt) || !WPACKET_get_total_written(pkt, &start) ||
      !WPACKET_reserve_bytes(pkt, srvr_ext::cookie_max_len, &cookie) ||
      !WPACKET_put_bytes_u16(pkt, srvr_ext::cookie_format_version) ||
      !WPACKET_put_bytes_u16(pkt, TLS1_3_VERSION) || !WPACKET_put_bytes_u16(pkt, s->s3->group_id) ||
      !s->method->put_cipher_by_char(s->s3->tmp.new_cipher, pkt, &suite_len) ||
      !WPACKET_put_bytes_u8(pkt, s->s3->peer_tmp == nullptr ? 1 : 0) ||
      !WPACKET_put_bytes_u32(pkt, static_cast<std::uint32_t>(std::time(nullptr))) ||
      !WPACKET_start_sub_packet_u16(pkt) ||
      !WPACKET_reserve_bytes(pkt, srvr_ext::cookie_hash_max, &hash)) {
    fault(s, ERR_R_INTERNAL_ERROR);
    return EXT_RETURN_FAIL;
  }

  // The first ClientHello travels as its transcript hash.
  std::size_t hash_len = 0;
  if (!ssl3_digest_cached_records(s, 0) ||
      !ssl_handshake_hash(s, hash, srvr_ext::cookie_hash_max, &hash_len)) {
    return EXT_RETURN_FAIL;
  }
  unsigned char* app = nullptr;
  unsigned char* unused = nullptr;
  if (!WPACKET_allocate_bytes(pkt, hash_len, &unused) || !WPACKET_close(pkt) ||
      !WPACKET_start_sub_packet_u8(pkt) ||
      !WPACKET_reserve_bytes(pkt, srvr_ext::cookie_app_max, &app)) {
    fault(s, ERR_R_INTERNAL_ERROR);
    return EXT_RETURN_FAIL;
  }
  std::size_t app_len = 0;
  if (frame::invoke_callback(s->ctx->gen_stateless_cookie_cb, s, app, &app_len) == 0) {
    fault(s, SSL_R_COOKIE_GEN_CALLBACK_FAILURE);
    return EXT_RETURN_FAIL;
  }
  std::size_t total = 0;
  unsigned char* mac = nullptr;
  // A 1-byte length cannot close over more than 255 bytes.
  if (app_len > srvr_ext::cookie_app_max || !WPACKET_allocate_bytes(pkt, app_len, &unused) ||
      !WPACKET_close(pkt) || !WPACKET_get_total_written(pkt, &total) ||
      !WPACKET_reserve_bytes(pkt, srvr_ext::cookie_mac_len, &mac)) {
    fault(s, ERR_R_INTERNAL_ERROR);
    return EXT_RETURN_FAIL;
  }
  const std::size_t covered = total - start;
  if (covered > srvr_ext::cookie_max_before_mac) {
    fault(s, ERR_R_INTERNAL_ERROR);
    return EXT_RETURN_FAIL;
  }
  if (!srvr_ext::cookie_mac(s, cookie, covered, mac, SSL_F_TLS_CONSTRUCT_STOC_COOKIE)) {
    return EXT_RETURN_FAIL;
  }
  if (!WPACKET_allocate_bytes(pkt, srvr_ext::cookie_mac_len, &unused) || !WPACKET_close(pkt) ||
      !WPACKET_close(pkt)) {
    fault(s, ERR_R_INTERNAL_ERROR);
    return EXT_RETURN_FAIL;
  }
  return EXT_RETURN_SENT;
}
