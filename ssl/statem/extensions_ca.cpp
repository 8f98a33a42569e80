// The certificate_authorities extension: the same handlers on both sides,
// over the CA-name list encoding of the certificate messages.
#include "crypto/err/err_raise.h"
#include "ssl/ssl_fatal.h"
#include "ssl/statem/extensions_local.h"
#include "ssl/statem/statem_lib_cert.h"
#include "tolvane/err.h"

namespace {

constexpr const char* source_path = "ssl/statem/extensions_ca";

constexpr int alert_decode_error = 50;
constexpr int alert_internal_error = 80;

constexpr unsigned int type_certificate_authorities = 47;

}  // namespace

extern "C" {

EXT_RETURN tls_construct_certificate_authorities(SSL* s, WPACKET* pkt, unsigned int, X509*,
                                                 std::size_t) {
  const STACK_OF(X509_NAME)* ca_sk = get_ca_names(s);
  // A missing and an empty list are treated alike, so the extension is never written with no names
  // in it.
  if (ca_sk == nullptr || sk_X509_NAME_num(ca_sk) == 0) return EXT_RETURN_NOT_SENT;
  if (!WPACKET_put_bytes_u16(pkt, type_certificate_authorities) ||
      !WPACKET_start_sub_packet_u16(pkt)) {
    ssl_fatal(s, alert_internal_error, SSL_F_TLS_CONSTRUCT_CERTIFICATE_AUTHORITIES,
              ERR_R_INTERNAL_ERROR, source_path);
    return EXT_RETURN_FAIL;
  }
  // The names go inside the sub-packet opened above; its 2-byte length can be filled in only by
  // the close that follows, once they are all written.
  if (!construct_ca_names(s, ca_sk, pkt)) return EXT_RETURN_FAIL;
  if (!WPACKET_close(pkt)) {
    ssl_fatal(s, alert_internal_error, SSL_F_TLS_CONSTRUCT_CERTIFICATE_AUTHORITIES,
              ERR_R_INTERNAL_ERROR, source_path);
    return EXT_RETURN_FAIL;
  }
  return EXT_RETURN_SENT;
}

int tls_parse_certificate_authorities(SSL* s, PACKET* pkt, unsigned int, X509*, std::size_t) {
  if (!parse_ca_names(s, pkt)) return 0;
  // The list has to fill the extension exactly. A list of 10 bytes behind its 2-byte length makes
  // a body of 12; a thirteenth byte is a decode error.
  if (PACKET_remaining(pkt) != 0) {
    ssl_fatal(s, alert_decode_error, SSL_F_TLS_PARSE_CERTIFICATE_AUTHORITIES, SSL_R_BAD_EXTENSION,
              source_path);
    return 0;
  }
  return 1;
}

}  // extern "C"
