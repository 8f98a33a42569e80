// status_request (RFC 6066, RFC 8446): the client's OCSP request with its
// responder ids and request extensions, and the server's promise of a
// status (or, on TLS 1.3, the status itself in the Certificate entry).
#include "ssl/statem/extensions_srvr_local.h"
#include "ssl/statem/statem_srvr_msg.h"
#include "tolvane/ocsp.h"
#include "tolvane/x509.h"

namespace {

// Reads the client's OCSP status request into s->ext and later writes the server's side of it. The
// parser checks the status type, then hands the two length-prefixed parts to parse_responder_ids
// and parse_request_extensions, which replace what s->ext.ocsp holds. The constructor goes by
// s->ext.status_expected, not by the parsed request itself. It sends an empty extension before TLS
// 1.3, and one holding the status on TLS 1.3.
constexpr const char* source_path = "ssl/statem/extensions_srvr_status";

void decode_fault(SSL* s) {
  ssl_fatal(s, SSL_AD_DECODE_ERROR, SSL_F_TLS_PARSE_CTOS_STATUS_REQUEST, SSL_R_BAD_EXTENSION,
            source_path);
}

// The responder ids, each decoded exactly from its own length.
int parse_responder_ids(SSL* s, PACKET* list) {
  // Ids from an earlier ClientHello are dropped first. The pointer is nulled before the early
  // return below, so an empty list leaves no freed stack behind.
  sk_OCSP_RESPID_pop_free(s->ext.ocsp.ids, OCSP_RESPID_free);
  s->ext.ocsp.ids = nullptr;
  if (PACKET_remaining(list) == 0) return 1;
  s->ext.ocsp.ids = sk_OCSP_RESPID_new_null();
  if (s->ext.ocsp.ids == nullptr) {
    ssl_fatal(s, SSL_AD_INTERNAL_ERROR, SSL_F_TLS_PARSE_CTOS_STATUS_REQUEST, ERR_R_MALLOC_FAILURE,
              source_path);
    return 0;
  }
  while (PACKET_remaining(list) != 0) {
    PACKET der;
    if (!PACKET_get_length_prefixed_2(list, &der) || PACKET_remaining(&der) == 0) {
      decode_fault(s);
      return 0;
    }
    const unsigned char* in = PACKET_data(&der);
    const std::size_t len = PACKET_remaining(&der);
    OCSP_RESPID* id = d2i_OCSP_RESPID(nullptr, &in, static_cast<long>(len));
    // The decoder moves "in" past what it consumed. Stopping short of the id's end means trailing
    // bytes, and then the decoded object must be freed here, as the stack does not own it yet.
    if (id == nullptr || in != PACKET_data(&der) + len) {
      OCSP_RESPID_free(id);
      decode_fault(s);
      return 0;
    }
    // After a successful push the stack owns the id. Ids pushed before a later failure stay in
    // s->ext.ocsp.ids.
    if (!sk_OCSP_RESPID_push(s->ext.ocsp.ids, id)) {
      OCSP_RESPID_free(id);
      ssl_fatal(s, SSL_AD_INTERNAL_ERROR, SSL_F_TLS_PARSE_CTOS_STATUS_REQUEST, ERR_R_INTERNAL_ERROR,
                source_path);
      return 0;
    }
  }
  return 1;
}

// Decodes the whole block as one DER extension list, which must end at the block's last byte. An
// empty block returns at once and leaves s->ext.ocsp.exts untouched.
int parse_request_extensions(SSL* s, PACKET* block) {
  const std::size_t len = PACKET_remaining(block);
  if (len == 0) return 1;
  sk_X509_EXTENSION_pop_free(s->ext.ocsp.exts, X509_EXTENSION_free);
  const unsigned char* in = PACKET_data(block);
  s->ext.ocsp.exts = d2i_X509_EXTENSIONS(nullptr, &in, static_cast<long>(len));
  if (s->ext.ocsp.exts == nullptr || in != PACKET_data(block) + len) {
    decode_fault(s);
    return 0;
  }
  return 1;
}

}  // namespace

extern "C" int tls_parse_ctos_status_request(SSL* s, PACKET* pkt, unsigned int, X509* x,
                                             std::size_t) {
  // A resumed handshake sends no server certificate whose status could matter, and a non-null x
  // means the extension came with a certificate rather than a ClientHello. Both are accepted
  // unread.
  if (s->hit || x != nullptr) return 1;
  unsigned int type = 0;
  if (!PACKET_get_1(pkt, &type)) {
    decode_fault(s);
    return 0;
  }
  // An unknown status type is no error: the request is marked as none and the rest of its body is
  // left unparsed.
  if (static_cast<std::int32_t>(type) != srvr_ext::status_type_ocsp) {
    s->ext.status_type = srvr_ext::status_type_none;
    return 1;
  }
  s->ext.status_type = srvr_ext::status_type_ocsp;
  PACKET ids;
  // The ids are cut off the front, while the extension block must fill all that remains. With
  // neither present, four zero bytes follow the type: two for an empty id list and two for an
  // empty block.
  if (!PACKET_get_length_prefixed_2(pkt, &ids)) {
    decode_fault(s);
    return 0;
  }
  if (!parse_responder_ids(s, &ids)) return 0;
  PACKET exts;
  if (!PACKET_as_length_prefixed_2(pkt, &exts)) {
    decode_fault(s);
    return 0;
  }
  return parse_request_extensions(s, &exts);
}

extern "C" EXT_RETURN tls_construct_stoc_status_request(SSL* s, WPACKET* pkt, unsigned int context,
                                                        X509*, std::size_t chainidx) {
  // The extension table allows status_request in a CertificateRequest, but the server does not
  // send it there.
  if ((context & SSL_EXT_TLS1_3_CERTIFICATE_REQUEST) != 0) return EXT_RETURN_NOT_SENT;
  if (!s->ext.status_expected) return EXT_RETURN_NOT_SENT;
  const bool tls13 = SSL_IS_TLS13(s);
  // TLS 1.3 carries the status in the end-entity certificate's entry only.
  if (tls13 && chainidx != 0) return EXT_RETURN_NOT_SENT;
  if (!WPACKET_put_bytes_u16(pkt, srvr_ext::ext_status_request) ||
      !WPACKET_start_sub_packet_u16(pkt)) {
    ssl_fatal(s, SSL_AD_INTERNAL_ERROR, SSL_F_TLS_CONSTRUCT_STOC_STATUS_REQUEST,
              ERR_R_INTERNAL_ERROR, source_path);
    return EXT_RETURN_FAIL;
  }
  // Before TLS 1.3 nothing is written between opening and closing the sub-packet, so the extension
  // has length 0 and is a mere promise; the status follows in a message of its own.
  if (tls13) {
    if (!tls_construct_cert_status_body(s, pkt)) return EXT_RETURN_FAIL;
  }
  if (!WPACKET_close(pkt)) {
    ssl_fatal(s, SSL_AD_INTERNAL_ERROR, SSL_F_TLS_CONSTRUCT_STOC_STATUS_REQUEST,
              ERR_R_INTERNAL_ERROR, source_path);
    return EXT_RETURN_FAIL;
  }
  return EXT_RETURN_SENT;
}
