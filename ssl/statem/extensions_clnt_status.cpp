// The client's requests for the server's certificate status (RFC 6066
// OCSP stapling) and signed certificate timestamps (RFC 6962), and the
// server's answers.
#include "ssl/cert_local.h"
#include "ssl/ssl_fatal.h"
#include "ssl/statem/custom_ext_local.h"
#include "ssl/statem/extensions_clnt.h"
#include "ssl/statem/extensions_clnt_local.h"
#include "ssl/statem/statem_clnt_msg.h"
#include "ssl/wpacket.h"
#include "tolvane/ocsp.h"
#include "tolvane/x509.h"

using namespace ext_clnt;

namespace {

// Asks the server for an OCSP response and for signed certificate timestamps, and takes in what it
// returns. Both requests go out only if configured, and not for an entry of a Certificate message.
// The status parser either notes that a separate message will follow (before TLS 1.3) or processes
// the response at once. The timestamp parser stores the raw list on the connection if a validation
// callback is set, and otherwise passes it to a custom extension handler.
constexpr const char* source_path = "ssl/statem/extensions_clnt_status";

constexpr unsigned int type_status_request = 5;
constexpr unsigned int type_signed_certificate_timestamp = 18;
constexpr int status_type_ocsp = 1;

// reason comes before line, so callers can name another cause and still have their own line
// reported.
int internal(SSL* s, int func, int reason = ERR_R_INTERNAL_ERROR, int line = __builtin_LINE()) {
  ssl_fatal(s, SSL_AD_INTERNAL_ERROR, func, reason, source_path, line);
  return 0;
}

// Writes a 2-byte list length and then each id with its own 2-byte length. With no ids the loop
// does not run and the list is just 00 00.
bool put_responder_ids(WPACKET* pkt, STACK_OF(OCSP_RESPID) * ids) {
  if (!WPACKET_start_sub_packet_u16(pkt)) return false;
  for (int i = 0; i < sk_OCSP_RESPID_num(ids); ++i) {
    OCSP_RESPID* id = sk_OCSP_RESPID_value(ids, i);
    const int idlen = i2d_OCSP_RESPID(id, nullptr);
    unsigned char* idbytes = nullptr;
    // The first encoding call gives the size, the second fills the reserved room and moves idbytes
    // forward. A different length the second time would leave undefined bytes in the message, so
    // it counts as failure.
    if (idlen <= 0 ||
        !WPACKET_sub_allocate_bytes_u16(pkt, static_cast<std::size_t>(idlen), &idbytes) ||
        i2d_OCSP_RESPID(id, &idbytes) != idlen) {
      return false;
    }
  }
  return WPACKET_close(pkt) != 0;
}

// The extensions are encoded as one DER value directly behind the 2-byte length, with no inner
// lengths as the responder ids have. A null list gives 00 00.
bool put_request_extensions(WPACKET* pkt, X509_EXTENSIONS* exts) {
  if (!WPACKET_start_sub_packet_u16(pkt)) return false;
  if (exts != nullptr) {
    const int extslen = i2d_X509_EXTENSIONS(exts, nullptr);
    unsigned char* extbytes = nullptr;
    if (extslen < 0 || !WPACKET_allocate_bytes(pkt, static_cast<std::size_t>(extslen), &extbytes) ||
        i2d_X509_EXTENSIONS(exts, &extbytes) != extslen) {
      return false;
    }
  }
  return WPACKET_close(pkt) != 0;
}

}  // namespace

EXT_RETURN tls_construct_ctos_status_request(SSL* s, WPACKET* pkt, unsigned int, X509* x,
                                             std::size_t) {
  // Certificates of a TLS 1.3 Certificate message carry no request.
  if (x != nullptr || s->ext.status_type != status_type_ocsp) return ext_not_sent;
  // Without ids and extensions the body is 5 bytes: the type 01 and two empty lists, 00 00 each.
  if (!WPACKET_put_bytes_u16(pkt, type_status_request) || !WPACKET_start_sub_packet_u16(pkt) ||
      !WPACKET_put_bytes_u8(pkt, status_type_ocsp) || !put_responder_ids(pkt, s->ext.ocsp.ids) ||
      !put_request_extensions(pkt, s->ext.ocsp.exts) || !WPACKET_close(pkt)) {
    internal(s, SSL_F_TLS_CONSTRUCT_CTOS_STATUS_REQUEST);
    return ext_failed;
  }
  return ext_sent;
}

int tls_parse_stoc_status_request(SSL* s, PACKET* pkt, unsigned int context, X509*,
                                  std::size_t chainidx) {
  constexpr int func = SSL_F_TLS_PARSE_STOC_STATUS_REQUEST;
  // In a CertificateRequest the extension is the server's own request and not an answer; it is
  // accepted and ignored.
  if (context == SSL_EXT_TLS1_3_CERTIFICATE_REQUEST) return 1;
  // The client did not ask for a status, so this answer is unsolicited.
  if (s->ext.status_type != status_type_ocsp) {
    ssl_fatal(s, SSL_AD_UNSUPPORTED_EXTENSION, func, SSL_R_BAD_EXTENSION, source_path);
    return 0;
  }
  if (!SSL_IS_TLS13(s)) {
    // Before TLS 1.3 the extension only announces the status and must be empty.
    if (PACKET_remaining(pkt) > 0) {
      ssl_fatal(s, SSL_AD_DECODE_ERROR, func, SSL_R_BAD_EXTENSION, source_path);
      return 0;
    }
    // The status follows in a CertificateStatus message.
    s->ext.status_expected = 1;
    return 1;
  }
  // TLS 1.3 staples the response into the entry of the server's own
  // certificate; those of its chain are not asked for.
  if (chainidx != 0) return 1;
  return tls_process_cert_status_body(s, pkt);
}

EXT_RETURN tls_construct_ctos_sct(SSL* s, WPACKET* pkt, unsigned int, X509* x, std::size_t) {
  if (s->ct_validation_callback == nullptr || x != nullptr) return ext_not_sent;
  // The request is the type and a zero length; only the server's answer has content.
  if (!WPACKET_put_bytes_u16(pkt, type_signed_certificate_timestamp) ||
      !WPACKET_put_bytes_u16(pkt, 0)) {
    internal(s, SSL_F_TLS_CONSTRUCT_CTOS_SCT);
    return ext_failed;
  }
  return ext_sent;
}

int tls_parse_stoc_sct(SSL* s, PACKET* pkt, unsigned int context, X509* x, std::size_t chainidx) {
  constexpr int func = SSL_F_TLS_PARSE_STOC_SCT;
  if (context == SSL_EXT_TLS1_3_CERTIFICATE_REQUEST) return 1;
  const std::size_t size = PACKET_remaining(pkt);
  if (s->ct_validation_callback != nullptr) {
    // Decoded later, once the chain is verified.
    CRYPTO_free(s->ext.scts, source_path, __LINE__);
    // Cleared before anything is allocated, so an empty answer or a failed allocation leaves no
    // list from an earlier message.
    s->ext.scts = nullptr;
    s->ext.scts_len = 0;
    if (size == 0) return 1;
    s->ext.scts = static_cast<unsigned char*>(CRYPTO_malloc(size, source_path, __LINE__));
    if (s->ext.scts == nullptr) return internal(s, func, ERR_R_MALLOC_FAILURE);
    if (!PACKET_copy_bytes(pkt, s->ext.scts, size)) return internal(s, func);
    // Set last, so the length is nonzero only when the bytes were copied. An extension's length
    // has 2 bytes on the wire, so the cast loses nothing.
    s->ext.scts_len = static_cast<std::uint16_t>(size);
    return 1;
  }
  // Without CT validation the application may handle the extension itself.
  const int role = (context & SSL_EXT_TLS1_2_SERVER_HELLO) != 0 ? ENDPOINT_CLIENT : ENDPOINT_BOTH;
  // In a TLS 1.2 ServerHello the handler is looked up under the client role, elsewhere under the
  // role for both sides. If none is registered, nothing here asked for the extension and it is
  // refused.
  if (custom_ext_find(&s->cert->custext, role, type_signed_certificate_timestamp, nullptr) ==
      nullptr) {
    ssl_fatal(s, SSL_AD_UNSUPPORTED_EXTENSION, func, SSL_R_BAD_EXTENSION, source_path);
    return 0;
  }
  return custom_ext_parse(s, context, type_signed_certificate_timestamp, PACKET_data(pkt), size, x,
                          chainidx);
}
