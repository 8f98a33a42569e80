// server_name (RFC 6066) and the SRP user name (RFC 5054): the names a
// client asks for and logs in with.
#include <cstring>

#include "ssl/session_local.h"
#include "ssl/statem/extensions_srvr_local.h"
#include "tolvane/crypto.h"

namespace {

constexpr const char* source_path = "ssl/statem/extensions_srvr_name";
constexpr unsigned int name_type_host_name = 0;
constexpr std::size_t host_name_max = 255;

bool same_host_name(const char* kept, const PACKET* name) {
  if (kept == nullptr) return false;
  const std::size_t len = PACKET_remaining(name);
  return std::strlen(kept) == len && std::memcmp(kept, PACKET_data(name), len) == 0;
}

}  // namespace

extern "C" int tls_parse_ctos_server_name(SSL* s, PACKET* pkt, unsigned int, X509*, std::size_t) {
  // Only the first entry counts, and it must be a host name that ends the
  // list: other name types were never defined.
  PACKET list;
  PACKET name;
  unsigned int type = 0;
  if (!PACKET_as_length_prefixed_2(pkt, &list) || PACKET_remaining(&list) == 0 ||
      !PACKET_get_1(&list, &type) || type != name_type_host_name ||
      !PACKET_as_length_prefixed_2(&list, &name)) {
    ssl_fatal(s, SSL_AD_DECODE_ERROR, SSL_F_TLS_PARSE_CTOS_SERVER_NAME, SSL_R_BAD_EXTENSION,
              source_path);
    return 0;
  }

  if (!s->hit || SSL_IS_TLS13(s)) {
    if (PACKET_remaining(&name) > host_name_max || PACKET_contains_zero_byte(&name)) {
      ssl_fatal(s, srvr_ext::alert_unrecognized_name, SSL_F_TLS_PARSE_CTOS_SERVER_NAME,
                SSL_R_BAD_EXTENSION, source_path);
      return 0;
    }
    if (!PACKET_strndup(&name, &s->ext.hostname)) {
      ssl_fatal(s, SSL_AD_INTERNAL_ERROR, SSL_F_TLS_PARSE_CTOS_SERVER_NAME, ERR_R_INTERNAL_ERROR,
                source_path);
      return 0;
    }
    s->servername_done = 1;
    return 1;
  }
  // A resumption below TLS 1.3 keeps the session's name; the callback only
  // learns whether the client asked for the same one.
  s->servername_done = same_host_name(s->session->ext.hostname, &name) ? 1 : 0;
  return 1;
}

extern "C" int tls_parse_ctos_srp(SSL* s, PACKET* pkt, unsigned int, X509*, std::size_t) {
  PACKET user;
  if (!PACKET_as_length_prefixed_1(pkt, &user) || PACKET_contains_zero_byte(&user)) {
    ssl_fatal(s, SSL_AD_DECODE_ERROR, SSL_F_TLS_PARSE_CTOS_SRP, SSL_R_BAD_EXTENSION, source_path);
    return 0;
  }
  if (!PACKET_strndup(&user, &s->srp_ctx.login)) {
    ssl_fatal(s, SSL_AD_INTERNAL_ERROR, SSL_F_TLS_PARSE_CTOS_SRP, ERR_R_INTERNAL_ERROR,
              source_path);
    return 0;
  }
  return 1;
}

extern "C" EXT_RETURN tls_construct_stoc_server_name(SSL* s, WPACKET* pkt, unsigned int, X509*,
                                                     std::size_t) {
  if (s->servername_done != 1) return EXT_RETURN_NOT_SENT;
  // A resumed session below TLS 1.3 keeps the name it was made with; no
  // acknowledgement is due.
  if (s->hit && !SSL_IS_TLS13(s)) return EXT_RETURN_NOT_SENT;
  if (!WPACKET_put_bytes_u16(pkt, srvr_ext::ext_server_name) || !WPACKET_put_bytes_u16(pkt, 0)) {
    ssl_fatal(s, SSL_AD_INTERNAL_ERROR, SSL_F_TLS_CONSTRUCT_STOC_SERVER_NAME, ERR_R_INTERNAL_ERROR,
              source_path);
    return EXT_RETURN_FAIL;
  }
  return EXT_RETURN_SENT;
}
