// The TLS 1.3 extensions around the key exchange that carry no keys:
// supported_versions, psk_key_exchange_modes, early_data, the chosen
// pre_shared_key identity, and the signature-algorithm lists.
#include "ssl/statem/extensions_srvr_local.h"
#include "ssl/t1_sigalgs_local.h"

namespace {

// Parses and writes small TLS 1.3 extensions, passing results through the connection object. The
// parsers store signature algorithms and the allowed PSK modes there; the constructors write
// values settled elsewhere, such as the version, the early data limit and the index of the
// accepted PSK. The mode parser must run before tls_parse_ctos_psk, which ignores its extension
// while no mode is set. Malformed input and failed writes both end in a fatal alert.
constexpr const char* source_path = "ssl/statem/extensions_srvr_tls13";
constexpr unsigned int psk_mode_ke = 0;
constexpr unsigned int psk_mode_dhe_ke = 1;

// Shared by both signature-algorithm extensions: cert tells tls1_save_sigalgs which list this is,
// and func names the calling parser in the error.
int parse_sigalgs(SSL* s, PACKET* pkt, int cert, int func) {
  PACKET list;
  // The order matters: framing and emptiness are checked even on resumption, but s->hit then skips
  // the save, as a resumed handshake does not sign with a certificate. A failed save is reported
  // as a decode error too.
  if (!PACKET_as_length_prefixed_2(pkt, &list) || PACKET_remaining(&list) == 0 ||
      (!s->hit && !tls1_save_sigalgs(s, &list, cert))) {
    ssl_fatal(s, SSL_AD_DECODE_ERROR, func, SSL_R_BAD_EXTENSION, source_path);
    return 0;
  }
  return 1;
}

void internal_fault(SSL* s, int func) {
  ssl_fatal(s, SSL_AD_INTERNAL_ERROR, func, ERR_R_INTERNAL_ERROR, source_path);
}

}  // namespace

extern "C" int tls_parse_ctos_sig_algs_cert(SSL* s, PACKET* pkt, unsigned int, X509*, std::size_t) {
  return parse_sigalgs(s, pkt, 1, SSL_F_TLS_PARSE_CTOS_SIG_ALGS_CERT);
}

extern "C" int tls_parse_ctos_sig_algs(SSL* s, PACKET* pkt, unsigned int, X509*, std::size_t) {
  return parse_sigalgs(s, pkt, 0, SSL_F_TLS_PARSE_CTOS_SIG_ALGS);
}

// Turns the client's mode bytes into flags in s->ext.psk_kex_mode. For the bytes 02 00 01 the
// length is 2, mode 0 counts only if the application set SSL_OP_ALLOW_NO_DHE_KEX, and mode 1
// always adds the DHE flag.
extern "C" int tls_parse_ctos_psk_kex_modes(SSL* s, PACKET* pkt, unsigned int, X509*, std::size_t) {
  PACKET modes;
  if (!PACKET_as_length_prefixed_1(pkt, &modes) || PACKET_remaining(&modes) == 0) {
    ssl_fatal(s, SSL_AD_DECODE_ERROR, SSL_F_TLS_PARSE_CTOS_PSK_KEX_MODES, SSL_R_BAD_EXTENSION,
              source_path);
    return 0;
  }
  unsigned int mode = 0;
  // Unknown modes are skipped without error. Flags are only added here, so repeats are harmless,
  // but flags already set would remain.
  while (PACKET_get_1(&modes, &mode)) {
    if (mode == psk_mode_dhe_ke) {
      s->ext.psk_kex_mode |= srvr_ext::kex_mode_psk_dhe;
    } else if (mode == psk_mode_ke && (s->options & SSL_OP_ALLOW_NO_DHE_KEX) != 0) {
      // Without (EC)DHE a stolen PSK opens past sessions too; the
      // application must ask for it.
      s->ext.psk_kex_mode |= srvr_ext::kex_mode_psk_only;
    }
  }
  return 1;
}

// Checks the form and timing only. Whether the chosen PSK permits early data is recorded in
// s->ext.early_data_ok by tls_parse_ctos_psk.
extern "C" int tls_parse_ctos_early_data(SSL* s, PACKET* pkt, unsigned int, X509*, std::size_t) {
  if (PACKET_remaining(pkt) != 0) {
    ssl_fatal(s, SSL_AD_DECODE_ERROR, SSL_F_TLS_PARSE_CTOS_EARLY_DATA, SSL_R_BAD_EXTENSION,
              source_path);
    return 0;
  }
  // Early data never follows a HelloRetryRequest.
  if (s->hello_retry_request != SSL_HRR_NONE) {
    ssl_fatal(s, SSL_AD_ILLEGAL_PARAMETER, SSL_F_TLS_PARSE_CTOS_EARLY_DATA, SSL_R_BAD_EXTENSION,
              source_path);
    return 0;
  }
  return 1;
}

extern "C" EXT_RETURN tls_construct_stoc_supported_versions(SSL* s, WPACKET* pkt, unsigned int,
                                                            X509*, std::size_t) {
  // The extension states a TLS 1.3 choice, so reaching this point with another version is an
  // internal error, not a reason to leave it out.
  if (!SSL_IS_TLS13(s)) {
    internal_fault(s, SSL_F_TLS_CONSTRUCT_STOC_SUPPORTED_VERSIONS);
    return EXT_RETURN_FAIL;
  }
  // For TLS 1.3 the bytes are 00 2b 00 02 03 04: type 43, length 2, version 0x0304.
  if (!WPACKET_put_bytes_u16(pkt, srvr_ext::ext_supported_versions) ||
      !WPACKET_start_sub_packet_u16(pkt) ||
      !WPACKET_put_bytes_u16(pkt, static_cast<std::uint32_t>(s->version)) || !WPACKET_close(pkt)) {
    internal_fault(s, SSL_F_TLS_CONSTRUCT_STOC_SUPPORTED_VERSIONS);
    return EXT_RETURN_FAIL;
  }
  return EXT_RETURN_SENT;
}

extern "C" EXT_RETURN tls_construct_stoc_early_data(SSL* s, WPACKET* pkt, unsigned int context,
                                                    X509*, std::size_t) {
  // In a NewSessionTicket the body is the four-byte limit on early data for that ticket. A limit
  // of 0 is expressed by leaving the extension out.
  if (context == SSL_EXT_TLS1_3_NEW_SESSION_TICKET) {
    if (s->max_early_data == 0) return EXT_RETURN_NOT_SENT;
    if (!WPACKET_put_bytes_u16(pkt, srvr_ext::ext_early_data) ||
        !WPACKET_start_sub_packet_u16(pkt) || !WPACKET_put_bytes_u32(pkt, s->max_early_data) ||
        !WPACKET_close(pkt)) {
      internal_fault(s, SSL_F_TLS_CONSTRUCT_STOC_EARLY_DATA);
      return EXT_RETURN_FAIL;
    }
    return EXT_RETURN_SENT;
  }
  // In the handshake itself the extension has an empty body, and its presence alone tells the
  // client that its early data was accepted.
  if (s->ext.early_data != srvr_ext::early_data_accepted) return EXT_RETURN_NOT_SENT;
  if (!WPACKET_put_bytes_u16(pkt, srvr_ext::ext_early_data) || !WPACKET_put_bytes_u16(pkt, 0)) {
    internal_fault(s, SSL_F_TLS_CONSTRUCT_STOC_EARLY_DATA);
    return EXT_RETURN_FAIL;
  }
  return EXT_RETURN_SENT;
}

extern "C" EXT_RETURN tls_construct_stoc_psk(SSL* s, WPACKET* pkt, unsigned int, X509*,
                                             std::size_t) {
  // Without resumption there is no accepted identity to name, and leaving the extension out tells
  // the client that its PSKs were declined.
  if (!s->hit) return EXT_RETURN_NOT_SENT;
  // The index is the zero-based position in the client's list, as tls_parse_ctos_psk stored it: if
  // the first ticket cannot be decrypted and the second is accepted, 1 is written.
  if (!WPACKET_put_bytes_u16(pkt, srvr_ext::ext_psk) || !WPACKET_start_sub_packet_u16(pkt) ||
      !WPACKET_put_bytes_u16(pkt, static_cast<std::uint32_t>(s->ext.tick_identity)) ||
      !WPACKET_close(pkt)) {
    internal_fault(s, SSL_F_TLS_CONSTRUCT_STOC_PSK);
    return EXT_RETURN_FAIL;
  }
  return EXT_RETURN_SENT;
}
