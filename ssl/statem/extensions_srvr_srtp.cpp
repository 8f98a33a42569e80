// use_srtp (RFC 5764): the SRTP protection profile of a DTLS connection,
// the server's most preferred among those the client offers.
#include "ssl/statem/extensions_srvr_local.h"

namespace {

// Picks one SRTP profile from the client's use_srtp list and echoes it back. The parser leaves its
// choice in s->srtp_profile and the constructor reads it from there, so parsing must come first. A
// null there means no answer is sent. Framing errors end the handshake through list_fault with a
// decode_error alert.
constexpr const char* source_path = "ssl/statem/extensions_srvr_srtp";

void list_fault(SSL* s, int reason) {
  ssl_fatal(s, SSL_AD_DECODE_ERROR, SSL_F_TLS_PARSE_CTOS_USE_SRTP, reason, source_path);
}

}  // namespace

extern "C" int tls_parse_ctos_use_srtp(SSL* s, PACKET* pkt, unsigned int, X509*, std::size_t) {
  STACK_OF(SRTP_PROTECTION_PROFILE)* own = SSL_get_srtp_profiles(s);
  // With no profiles configured the extension is ignored unread, so even a malformed body is
  // accepted here.
  if (own == nullptr) return 1;

  unsigned int list_len = 0;
  PACKET offered;
  // Each profile id takes two bytes, so an odd list length cannot be valid. An even one also lets
  // the loop below consume the list to its last byte.
  if (!PACKET_get_net_2(pkt, &list_len) || (list_len & 1) != 0 ||
      !PACKET_get_sub_packet(pkt, &offered, list_len)) {
    list_fault(s, SSL_R_BAD_SRTP_PROTECTION_PROFILE_LIST);
    return 0;
  }
  // Clears a choice from an earlier ClientHello, so that a list without a match ends with no
  // profile.
  s->srtp_profile = nullptr;
  // Only profiles the server prefers to the current match can replace it.
  int preferred = sk_SRTP_PROTECTION_PROFILE_num(own);
  unsigned int id = 0;
  while (PACKET_get_net_2(&offered, &id)) {
    // With own profiles A, B, C and an offer of C, A, B: C matches at 2 and lowers the bound to 2,
    // A matches at 0 and lowers it to 0, and B is no longer compared. A is chosen, whatever the
    // client's order.
    for (int i = 0; i < preferred; i++) {
      SRTP_PROTECTION_PROFILE* profile = sk_SRTP_PROTECTION_PROFILE_value(own, i);
      if (profile->id == id) {
        s->srtp_profile = profile;
        preferred = i;
        break;
      }
    }
  }

  unsigned int mki_len = 0;
  if (!PACKET_get_1(pkt, &mki_len)) {
    list_fault(s, SSL_R_BAD_SRTP_PROTECTION_PROFILE_LIST);
    return 0;
  }
  // The MKI is skipped, not stored; it must end exactly where the extension does.
  if (!PACKET_forward(pkt, mki_len) || PACKET_remaining(pkt) != 0) {
    list_fault(s, SSL_R_BAD_SRTP_MKI_VALUE);
    return 0;
  }
  return 1;
}

extern "C" EXT_RETURN tls_construct_stoc_use_srtp(SSL* s, WPACKET* pkt, unsigned int, X509*,
                                                  std::size_t) {
  const auto* profile = static_cast<const SRTP_PROTECTION_PROFILE*>(s->srtp_profile);
  if (profile == nullptr) return EXT_RETURN_NOT_SENT;
  // The body is five bytes: the list length 2, the one chosen id, and a zero MKI length, so a
  // client's MKI is not echoed.
  if (!WPACKET_put_bytes_u16(pkt, srvr_ext::ext_use_srtp) || !WPACKET_start_sub_packet_u16(pkt) ||
      !WPACKET_put_bytes_u16(pkt, 2) ||
      !WPACKET_put_bytes_u16(pkt, static_cast<std::uint32_t>(profile->id)) ||
      !WPACKET_put_bytes_u8(pkt, 0) || !WPACKET_close(pkt)) {
    ssl_fatal(s, SSL_AD_INTERNAL_ERROR, SSL_F_TLS_CONSTRUCT_STOC_USE_SRTP, ERR_R_INTERNAL_ERROR,
              source_path);
    return EXT_RETURN_FAIL;
  }
  return EXT_RETURN_SENT;
}
