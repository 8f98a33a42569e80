// ec_point_formats and supported_groups (RFC 8422, RFC 8446): what the
// client can use for (EC)DHE, and the server's groups when the client's
// choice is not its favourite.
#include "ssl/s3_local.h"
#include "ssl/ssl_cipher_local.h"
#include "ssl/statem/extensions_srvr_local.h"
#include "ssl/t1_groups_local.h"
#include "ssl/t1_sigalgs_local.h"

namespace {

// Parse handlers check the client's point formats and groups and copy them to the connection,
// where later steps look them up. On the way back, point formats are sent only for an
// elliptic-curve suite and a client that listed its own. The server's groups are sent only when
// its first permitted group is not the one in use. Each handler raises the fatal alert itself
// before it reports failure.
constexpr const char* source_path = "ssl/statem/extensions_srvr_groups";
// Security operation: a group the server would share.
constexpr int sec_op_curve_shared = 0x20004;

bool suite_uses_ecc(const SSL* s) {
  const SSL_CIPHER* c = s->s3->tmp.new_cipher;
  // Either use of a curve is enough, in the key exchange or in the signature; no chosen suite
  // counts as neither.
  return c != nullptr && ((c->kx_mask & SSL_kECDHE) != 0 || (c->auth_mask & SSL_aECDSA) != 0);
}

}  // namespace

extern "C" int tls_parse_ctos_ec_pt_formats(SSL* s, PACKET* pkt, unsigned int, X509*, std::size_t) {
  PACKET formats;
  // The one-byte length must cover the extension exactly, so trailing bytes fail as well as an
  // empty list.
  if (!PACKET_as_length_prefixed_1(pkt, &formats) || PACKET_remaining(&formats) == 0) {
    ssl_fatal(s, SSL_AD_DECODE_ERROR, SSL_F_TLS_PARSE_CTOS_EC_PT_FORMATS, SSL_R_BAD_EXTENSION,
              source_path);
    return 0;
  }
  // A resumption checks the list but does not store it.
  if (!s->hit &&
      !PACKET_memdup(&formats, &s->ext.peer_ecpointformats, &s->ext.peer_ecpointformats_len)) {
    ssl_fatal(s, SSL_AD_INTERNAL_ERROR, SSL_F_TLS_PARSE_CTOS_EC_PT_FORMATS, ERR_R_INTERNAL_ERROR,
              source_path);
    return 0;
  }
  return 1;
}

extern "C" int tls_parse_ctos_supported_groups(SSL* s, PACKET* pkt, unsigned int, X509*,
                                               std::size_t) {
  PACKET groups;
  // A group takes two bytes, so a list of 5 bytes cannot be split into groups.
  if (!PACKET_as_length_prefixed_2(pkt, &groups) || PACKET_remaining(&groups) == 0 ||
      (PACKET_remaining(&groups) % 2) != 0) {
    ssl_fatal(s, SSL_AD_DECODE_ERROR, SSL_F_TLS_PARSE_CTOS_SUPPORTED_GROUPS, SSL_R_BAD_EXTENSION,
              source_path);
    return 0;
  }
  // A TLS 1.3 resumption may still run (EC)DHE, and the key_share handler needs the client's
  // groups to check its shares; below 1.3 the list is not stored again.
  if ((!s->hit || SSL_IS_TLS13(s)) &&
      !tls1_save_u16(&groups, &s->ext.peer_supportedgroups, &s->ext.peer_supportedgroups_len)) {
    ssl_fatal(s, SSL_AD_INTERNAL_ERROR, SSL_F_TLS_PARSE_CTOS_SUPPORTED_GROUPS, ERR_R_INTERNAL_ERROR,
              source_path);
    return 0;
  }
  return 1;
}

extern "C" EXT_RETURN tls_construct_stoc_ec_pt_formats(SSL* s, WPACKET* pkt, unsigned int, X509*,
                                                       std::size_t) {
  if (!suite_uses_ecc(s) || s->ext.peer_ecpointformats == nullptr) return EXT_RETURN_NOT_SENT;
  const unsigned char* formats = nullptr;
  std::size_t count = 0;
  tls1_get_formatlist(s, &formats, &count);
  if (!WPACKET_put_bytes_u16(pkt, srvr_ext::ext_ec_point_formats) ||
      !WPACKET_start_sub_packet_u16(pkt) || !WPACKET_sub_memcpy_u8(pkt, formats, count) ||
      !WPACKET_close(pkt)) {
    ssl_fatal(s, SSL_AD_INTERNAL_ERROR, SSL_F_TLS_CONSTRUCT_STOC_EC_PT_FORMATS,
              ERR_R_INTERNAL_ERROR, source_path);
    return EXT_RETURN_FAIL;
  }
  return EXT_RETURN_SENT;
}

extern "C" EXT_RETURN tls_construct_stoc_supported_groups(SSL* s, WPACKET* pkt, unsigned int, X509*,
                                                          std::size_t) {
  // Zero means no group was chosen, so there is nothing to compare the server's list with.
  if (s->s3->group_id == 0) return EXT_RETURN_NOT_SENT;
  const std::uint16_t* groups = nullptr;
  std::size_t count = 0;
  tls1_get_supported_groups(s, &groups, &count);
  if (count == 0) {
    ssl_fatal(s, SSL_AD_INTERNAL_ERROR, SSL_F_TLS_CONSTRUCT_STOC_SUPPORTED_GROUPS,
              ERR_R_INTERNAL_ERROR, source_path);
    return EXT_RETURN_FAIL;
  }
  // The header is held back until a permitted group turns up, since returning not sent must leave
  // nothing in pkt.
  bool opened = false;
  for (std::size_t i = 0; i < count; i++) {
    const std::uint16_t group = groups[i];
    if (!tls_curve_allowed(s, group, sec_op_curve_shared)) continue;
    // Only the first permitted group is compared. With server groups 29 and 23, a client on 29
    // gets no extension and a client on 23 gets both. If 29 is not permitted, 23 becomes the first
    // and nothing is sent.
    if (!opened) {
      // The client already uses the server's favourite: nothing to tell.
      if (group == s->s3->group_id) return EXT_RETURN_NOT_SENT;
      // Two lengths are nested here, the extension's and the list's. For two groups they come out
      // as 6 and 4.
      if (!WPACKET_put_bytes_u16(pkt, srvr_ext::ext_supported_groups) ||
          !WPACKET_start_sub_packet_u16(pkt) || !WPACKET_start_sub_packet_u16(pkt)) {
        ssl_fatal(s, SSL_AD_INTERNAL_ERROR, SSL_F_TLS_CONSTRUCT_STOC_SUPPORTED_GROUPS,
                  ERR_R_INTERNAL_ERROR, source_path);
        return EXT_RETURN_FAIL;
      }
      opened = true;
    }
    if (!WPACKET_put_bytes_u16(pkt, group)) {
      ssl_fatal(s, SSL_AD_INTERNAL_ERROR, SSL_F_TLS_CONSTRUCT_STOC_SUPPORTED_GROUPS,
                ERR_R_INTERNAL_ERROR, source_path);
      return EXT_RETURN_FAIL;
    }
  }
  // No group was permitted; nothing has been written, so the extension can be left out.
  if (!opened) return EXT_RETURN_NOT_SENT;
  if (!WPACKET_close(pkt) || !WPACKET_close(pkt)) {
    ssl_fatal(s, SSL_AD_INTERNAL_ERROR, SSL_F_TLS_CONSTRUCT_STOC_SUPPORTED_GROUPS,
              ERR_R_INTERNAL_ERROR, source_path);
    return EXT_RETURN_FAIL;
  }
  return EXT_RETURN_SENT;
}
