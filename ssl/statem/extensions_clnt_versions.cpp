// The client's offers of signature algorithms, protocol versions and PSK
// modes, and the cookie of a HelloRetryRequest (RFC 8446).
#include "ssl/ssl_fatal.h"
#include "ssl/statem/extensions_clnt.h"
#include "ssl/statem/extensions_clnt_local.h"
#include "ssl/statem/statem_version.h"
#include "ssl/t1_sigalgs_local.h"
#include "ssl/wpacket.h"

using namespace ext_clnt;

namespace {

// Writes four ClientHello extensions and reads the server's supported_versions and cookie. The
// constructors open nested WPACKET length fields, fill them and return sent, not sent or failed, a
// failure having been reported through fail. The cookie joins the two directions: its parser
// stores it in s->ext, and the next constructor run sends it back and frees it. The version parser
// sets s->version, except on a HelloRetryRequest.
constexpr const char* source_path = "ssl/statem/extensions_clnt_versions";

constexpr unsigned int type_signature_algorithms = 13;
constexpr unsigned int type_supported_versions = 43;
constexpr unsigned int type_psk_kex_modes = 45;
constexpr unsigned int type_cookie = 44;
constexpr unsigned int kex_mode_ke = 0;
constexpr unsigned int kex_mode_ke_dhe = 1;
constexpr int kex_mode_flag_ke = 1;
constexpr int kex_mode_flag_ke_dhe = 2;

int fail(SSL* s, int al, int func, int reason, int line = __builtin_LINE()) {
  ssl_fatal(s, al, func, reason, source_path, line);
  return 0;
}

// Signature algorithms exist from TLS 1.2 and DTLS 1.2 on (DTLS numbers
// count down).
bool offers_sigalgs(const SSL* s) {
  // A newer DTLS version is a smaller number: DTLS 1.0 is 0xfeff and DTLS 1.2 is 0xfefd, so <=
  // means at least 1.2. DTLS1_BAD_VER is smaller than both and would pass that comparison, so it
  // is excluded by name.
  if (SSL_IS_DTLS(s))
    return s->client_version != DTLS1_BAD_VER && s->client_version <= DTLS1_2_VERSION;
  return s->client_version >= 0x303;
}

}  // namespace

EXT_RETURN tls_construct_ctos_sig_algs(SSL* s, WPACKET* pkt, unsigned int, X509*, std::size_t) {
  if (!offers_sigalgs(s)) return ext_not_sent;
  const std::uint16_t* sigalgs = nullptr;
  const std::size_t count = tls12_get_psigalgs(s, 1, &sigalgs);
  // Two u16 lengths nest here: the outer one is the extension's, the inner one the list's. The two
  // closes fill them in from the inside out.
  if (!WPACKET_put_bytes_u16(pkt, type_signature_algorithms) ||
      !WPACKET_start_sub_packet_u16(pkt) || !WPACKET_start_sub_packet_u16(pkt) ||
      !tls12_copy_sigalgs(s, pkt, sigalgs, count) || !WPACKET_close(pkt) || !WPACKET_close(pkt)) {
    fail(s, SSL_AD_INTERNAL_ERROR, SSL_F_TLS_CONSTRUCT_CTOS_SIG_ALGS, ERR_R_INTERNAL_ERROR);
    return ext_failed;
  }
  return ext_sent;
}

EXT_RETURN tls_construct_ctos_supported_versions(SSL* s, WPACKET* pkt, unsigned int, X509*,
                                                 std::size_t) {
  constexpr int func = SSL_F_TLS_CONSTRUCT_CTOS_SUPPORTED_VERSIONS;
  int min_version = 0;
  int max_version = 0;
  const int reason = ssl_get_min_max_version(s, &min_version, &max_version, nullptr);
  if (reason != 0) {
    fail(s, SSL_AD_INTERNAL_ERROR, func, reason);
    return ext_failed;
  }
  if (max_version < TLS1_3_VERSION) return ext_not_sent;
  if (!WPACKET_put_bytes_u16(pkt, type_supported_versions) || !WPACKET_start_sub_packet_u16(pkt) ||
      !WPACKET_start_sub_packet_u8(pkt)) {
    fail(s, SSL_AD_INTERNAL_ERROR, func, ERR_R_INTERNAL_ERROR);
    return ext_failed;
  }
  // Highest first, since the list is in order of preference. A range of TLS 1.2 to 1.3 writes
  // 0x0304, then 0x0303: four bytes under the one-byte length.
  for (int v = max_version; v >= min_version; --v) {
    if (!WPACKET_put_bytes_u16(pkt, static_cast<std::uint32_t>(v))) {
      fail(s, SSL_AD_INTERNAL_ERROR, func, ERR_R_INTERNAL_ERROR);
      return ext_failed;
    }
  }
  if (!WPACKET_close(pkt) || !WPACKET_close(pkt)) {
    fail(s, SSL_AD_INTERNAL_ERROR, func, ERR_R_INTERNAL_ERROR);
    return ext_failed;
  }
  return ext_sent;
}

int tls_parse_stoc_supported_versions(SSL* s, PACKET* pkt, unsigned int context, X509*,
                                      std::size_t) {
  constexpr int func = SSL_F_TLS_PARSE_STOC_SUPPORTED_VERSIONS;
  unsigned int version = 0;
  // The server's form is one bare version without a list length, so a body shorter or longer than
  // two bytes is a decode error.
  if (!PACKET_get_net_2(pkt, &version) || PACKET_remaining(pkt) != 0) {
    return fail(s, SSL_AD_DECODE_ERROR, func, SSL_R_LENGTH_MISMATCH);
  }
  // The extension only ever selects TLS 1.3.
  if (version != TLS1_3_VERSION) {
    return fail(s, SSL_AD_ILLEGAL_PARAMETER, func, SSL_R_BAD_PROTOCOL_VERSION_NUMBER);
  }
  // On a HelloRetryRequest the value is checked but s->version stays untouched; it is set when
  // this parser runs for another message.
  if ((context & SSL_EXT_TLS1_3_HELLO_RETRY_REQUEST) != 0) return 1;
  s->version = static_cast<std::int32_t>(version);
  return 1;
}

EXT_RETURN tls_construct_ctos_psk_kex_modes(SSL* s, WPACKET* pkt, unsigned int, X509*,
                                            std::size_t) {
  const bool no_dhe = (s->options & SSL_OP_ALLOW_NO_DHE_KEX) != 0;
  if (!WPACKET_put_bytes_u16(pkt, type_psk_kex_modes) || !WPACKET_start_sub_packet_u16(pkt) ||
      !WPACKET_start_sub_packet_u8(pkt) || !WPACKET_put_bytes_u8(pkt, kex_mode_ke_dhe) ||
      (no_dhe && !WPACKET_put_bytes_u8(pkt, kex_mode_ke)) || !WPACKET_close(pkt) ||
      !WPACKET_close(pkt)) {
    fail(s, SSL_AD_INTERNAL_ERROR, SSL_F_TLS_CONSTRUCT_CTOS_PSK_KEX_MODES, ERR_R_INTERNAL_ERROR);
    return ext_failed;
  }
  // The wire values 0 and 1 cannot be combined as bits, so the offer is remembered as flags: 3
  // when SSL_OP_ALLOW_NO_DHE_KEX adds the second mode, else 2.
  s->ext.psk_kex_mode = kex_mode_flag_ke_dhe | (no_dhe ? kex_mode_flag_ke : 0);
  return ext_sent;
}

EXT_RETURN tls_construct_ctos_cookie(SSL* s, WPACKET* pkt, unsigned int, X509*, std::size_t) {
  if (s->ext.tls13_cookie_len == 0) return ext_not_sent;
  EXT_RETURN ret = ext_sent;
  if (!WPACKET_put_bytes_u16(pkt, type_cookie) || !WPACKET_start_sub_packet_u16(pkt) ||
      !WPACKET_sub_memcpy_u16(pkt, s->ext.tls13_cookie, s->ext.tls13_cookie_len) ||
      !WPACKET_close(pkt)) {
    fail(s, SSL_AD_INTERNAL_ERROR, SSL_F_TLS_CONSTRUCT_CTOS_COOKIE, ERR_R_INTERNAL_ERROR);
    ret = ext_failed;
  }
  // A cookie answers one HelloRetryRequest only.
  CRYPTO_free(s->ext.tls13_cookie, source_path, __LINE__);
  // Pointer and length are cleared together, after a failed write too: the length decides whether
  // a cookie is sent, and a stale pointer could be freed again.
  s->ext.tls13_cookie = nullptr;
  s->ext.tls13_cookie_len = 0;
  return ret;
}

int tls_parse_stoc_cookie(SSL* s, PACKET* pkt, unsigned int, X509*, std::size_t) {
  PACKET cookie;
  if (!PACKET_as_length_prefixed_2(pkt, &cookie) ||
      !PACKET_memdup(&cookie, &s->ext.tls13_cookie, &s->ext.tls13_cookie_len)) {
    return fail(s, SSL_AD_DECODE_ERROR, SSL_F_TLS_PARSE_STOC_COOKIE, SSL_R_LENGTH_MISMATCH);
  }
  return 1;
}
