// The client's application-protocol extensions: next-protocol negotiation,
// ALPN (RFC 7301) and the DTLS-SRTP profiles (RFC 5764).
#include <cstring>

#include "frame/callback.h"
#include "ssl/session_local.h"
#include "ssl/ssl_fatal.h"
#include "ssl/statem/extensions_clnt.h"
#include "ssl/statem/extensions_clnt_local.h"
#include "ssl/wpacket.h"

using namespace ext_clnt;

namespace {

// Negotiates the application protocol by NPN or ALPN and the SRTP profile, each with a construct
// handler for ClientHello and a parser for the server's answer. NPN and ALPN are offered in a
// first handshake only, and alpn_sent tells the ALPN parser whether an answer is due. Both parsers
// copy the chosen name out of the packet or callback memory into the connection, and ALPN also
// checks it against the session. The SRTP parser instead looks up the server's choice in the
// configured profiles.
constexpr const char* source_path = "ssl/statem/extensions_clnt_proto";

constexpr unsigned int type_next_proto_neg = 13172;
constexpr unsigned int type_alpn = 16;
constexpr unsigned int type_use_srtp = 14;
constexpr int tlsext_err_ok = 0;

int fail(SSL* s, int al, int func, int reason, int line = __builtin_LINE()) {
  ssl_fatal(s, al, func, reason, source_path, line);
  return 0;
}

// Hands the caller's line on to fail, which would otherwise report the line of this body.
int internal(SSL* s, int func, int line = __builtin_LINE()) {
  return fail(s, SSL_AD_INTERNAL_ERROR, func, ERR_R_INTERNAL_ERROR, line);
}

// A server's NPN list: non-empty names with a 1-byte length, nothing left.
bool ssl_next_proto_validate(SSL* s, PACKET pkt) {
  // The packet is a copy, so walking it leaves the caller's position alone and the callback later
  // sees the whole list. The bytes 02 68 32 (h2) pass, a lone 00 fails, and an empty list passes.
  while (PACKET_remaining(&pkt) > 0) {
    PACKET name;
    if (!PACKET_get_length_prefixed_1(&pkt, &name) || PACKET_remaining(&name) == 0) {
      fail(s, SSL_AD_DECODE_ERROR, SSL_F_SSL_NEXT_PROTO_VALIDATE, SSL_R_BAD_EXTENSION);
      return false;
    }
  }
  return true;
}

}  // namespace

EXT_RETURN tls_construct_ctos_npn(SSL* s, WPACKET* pkt, unsigned int, X509*, std::size_t) {
  if (s->ctx->npn_select_cb == nullptr || !first_handshake(s)) return ext_not_sent;
  // The zero is the length of an empty body: the offer carries no names, as the server lists them.
  if (!WPACKET_put_bytes_u16(pkt, type_next_proto_neg) || !WPACKET_put_bytes_u16(pkt, 0)) {
    internal(s, SSL_F_TLS_CONSTRUCT_CTOS_NPN);
    return ext_failed;
  }
  return ext_sent;
}

int tls_parse_stoc_npn(SSL* s, PACKET* pkt, unsigned int, X509*, std::size_t) {
  constexpr int func = SSL_F_TLS_PARSE_STOC_NPN;
  // A renegotiation keeps the protocol of the first handshake.
  if (!first_handshake(s)) return 1;
  // Without a callback the extension was not offered, so an answer is unsolicited.
  if (s->ctx->npn_select_cb == nullptr) {
    return fail(s, SSL_AD_UNSUPPORTED_EXTENSION, func, SSL_R_BAD_EXTENSION);
  }
  if (!ssl_next_proto_validate(s, *pkt)) return 0;
  unsigned char* selected = nullptr;
  unsigned char selected_len = 0;
  if (frame::invoke_callback(s->ctx->npn_select_cb, s, &selected, &selected_len, PACKET_data(pkt),
                             static_cast<unsigned int>(PACKET_remaining(pkt)),
                             s->ctx->npn_select_cb_arg) != tlsext_err_ok) {
    return fail(s, SSL_AD_HANDSHAKE_FAILURE, func, SSL_R_BAD_EXTENSION);
  }
  // The old name is cleared before the new one is checked or copied, so that a failure below
  // leaves null and length 0 and not a freed pointer.
  CRYPTO_free(s->ext.npn, source_path, __LINE__);
  s->ext.npn = nullptr;
  s->ext.npn_len = 0;
  // A callback can report success without giving a name; that ends the handshake instead of
  // storing an empty protocol.
  if (selected == nullptr || selected_len == 0) return internal(s, func);
  s->ext.npn =
      static_cast<unsigned char*>(CRYPTO_memdup(selected, selected_len, source_path, __LINE__));
  if (s->ext.npn == nullptr) return internal(s, func);
  s->ext.npn_len = selected_len;
  s->s3->npn_seen = 1;
  return 1;
}

EXT_RETURN tls_construct_ctos_alpn(SSL* s, WPACKET* pkt, unsigned int, X509*, std::size_t) {
  // Reset before the early return, so that a handshake without the offer makes the parser refuse
  // an answer, even if an earlier one had sent it.
  s->s3->alpn_sent = 0;
  if (s->ext.alpn == nullptr || !first_handshake(s)) return ext_not_sent;
  // The protocol list is written as stored, so it must already consist of names with 1-byte
  // lengths. For h2 alone it is 3 bytes, which gives a list length of 3 and an extension length of
  // 5.
  if (!WPACKET_put_bytes_u16(pkt, type_alpn) || !WPACKET_start_sub_packet_u16(pkt) ||
      !WPACKET_sub_memcpy_u16(pkt, s->ext.alpn, s->ext.alpn_len) || !WPACKET_close(pkt)) {
    internal(s, SSL_F_TLS_CONSTRUCT_CTOS_ALPN);
    return ext_failed;
  }
  s->s3->alpn_sent = 1;
  return ext_sent;
}

int tls_parse_stoc_alpn(SSL* s, PACKET* pkt, unsigned int, X509*, std::size_t) {
  constexpr int func = SSL_F_TLS_PARSE_STOC_ALPN;
  if (s->s3->alpn_sent == 0) {
    return fail(s, SSL_AD_UNSUPPORTED_EXTENSION, func, SSL_R_BAD_EXTENSION);
  }
  // Exactly one protocol, and every length must fit.
  unsigned int len = 0;
  // len holds the list length first and the name length after. For 00 03 02 68 32, 3 bytes remain
  // after the first read and 2 after the second, and both match. A second name would leave extra
  // bytes and fail.
  if (!PACKET_get_net_2(pkt, &len) || PACKET_remaining(pkt) != len || !PACKET_get_1(pkt, &len) ||
      PACKET_remaining(pkt) != len) {
    return fail(s, SSL_AD_DECODE_ERROR, func, SSL_R_BAD_EXTENSION);
  }
  CRYPTO_free(s->s3->alpn_selected, source_path, __LINE__);
  s->s3->alpn_selected = nullptr;
  s->s3->alpn_selected_len = 0;
  // The body 00 01 00 passes the length checks with an empty name and is stopped here, before the
  // copy.
  if (len == 0) return internal(s, func);
  s->s3->alpn_selected =
      static_cast<unsigned char*>(CRYPTO_memdup(PACKET_data(pkt), len, source_path, __LINE__));
  if (s->s3->alpn_selected == nullptr) return internal(s, func);
  s->s3->alpn_selected_len = len;

  // Early data was sent for the session's protocol only.
  SSL_SESSION* sess = s->session;
  // A session without a protocol counts as a mismatch too. The handshake goes on; just the early
  // data is given up.
  if (sess->ext.alpn_selected == nullptr || sess->ext.alpn_selected_len != len ||
      std::memcmp(sess->ext.alpn_selected, s->s3->alpn_selected, len) != 0) {
    s->ext.early_data_ok = 0;
  }
  // A resumed session keeps the protocol it was made with. A new one must not have any yet, since
  // storing over it would leak the old copy.
  if (s->hit == 0) {
    if (sess->ext.alpn_selected != nullptr) return internal(s, func);
    // The session needs a copy of its own: the connection's is freed when the next answer is
    // parsed.
    sess->ext.alpn_selected = static_cast<unsigned char*>(
        CRYPTO_memdup(s->s3->alpn_selected, len, source_path, __LINE__));
    if (sess->ext.alpn_selected == nullptr) return internal(s, func);
    sess->ext.alpn_selected_len = len;
  }
  return 1;
}

EXT_RETURN tls_construct_ctos_use_srtp(SSL* s, WPACKET* pkt, unsigned int, X509*, std::size_t) {
  constexpr int func = SSL_F_TLS_CONSTRUCT_CTOS_USE_SRTP;
  STACK_OF(SRTP_PROTECTION_PROFILE)* profiles = SSL_get_srtp_profiles(s);
  if (profiles == nullptr) return ext_not_sent;
  // Opens the extension and, inside it, the profile list. With two profiles the list is 4 bytes
  // and the extension 2 + 4 + 1 = 7.
  if (!WPACKET_put_bytes_u16(pkt, type_use_srtp) || !WPACKET_start_sub_packet_u16(pkt) ||
      !WPACKET_start_sub_packet_u16(pkt)) {
    internal(s, func);
    return ext_failed;
  }
  for (int i = 0; i < sk_SRTP_PROTECTION_PROFILE_num(profiles); ++i) {
    const SRTP_PROTECTION_PROFILE* prof = sk_SRTP_PROTECTION_PROFILE_value(profiles, i);
    if (prof == nullptr || !WPACKET_put_bytes_u16(pkt, static_cast<std::uint32_t>(prof->id))) {
      internal(s, func);
      return ext_failed;
    }
  }
  // An empty MKI.
  if (!WPACKET_close(pkt) || !WPACKET_put_bytes_u8(pkt, 0) || !WPACKET_close(pkt)) {
    internal(s, func);
    return ext_failed;
  }
  return ext_sent;
}

int tls_parse_stoc_use_srtp(SSL* s, PACKET* pkt, unsigned int, X509*, std::size_t) {
  constexpr int func = SSL_F_TLS_PARSE_STOC_USE_SRTP;
  unsigned int list_len = 0;
  unsigned int id = 0;
  unsigned int mki_len = 0;
  // The answer is exactly 5 bytes: list length 2, one profile id and the MKI length. A list of two
  // profiles is refused, as the server has to choose.
  if (!PACKET_get_net_2(pkt, &list_len) || list_len != 2 || !PACKET_get_net_2(pkt, &id) ||
      !PACKET_get_1(pkt, &mki_len) || PACKET_remaining(pkt) != 0) {
    return fail(s, SSL_AD_DECODE_ERROR, func, SSL_R_BAD_SRTP_PROTECTION_PROFILE_LIST);
  }
  // The client offers an empty MKI, so the server has none to return.
  if (mki_len != 0) {
    return fail(s, SSL_AD_ILLEGAL_PARAMETER, func, SSL_R_BAD_SRTP_MKI_VALUE);
  }
  STACK_OF(SRTP_PROTECTION_PROFILE)* profiles = SSL_get_srtp_profiles(s);
  if (profiles == nullptr) return fail(s, SSL_AD_DECODE_ERROR, func, SSL_R_NO_SRTP_PROFILES);
  for (int i = 0; i < sk_SRTP_PROTECTION_PROFILE_num(profiles); ++i) {
    SRTP_PROTECTION_PROFILE* prof = sk_SRTP_PROTECTION_PROFILE_value(profiles, i);
    // The choice must be one of the configured profiles. The connection keeps a pointer to the
    // list's own element and not a copy, so that element must live as long as the pointer is used.
    if (prof != nullptr && prof->id == id) {
      s->srtp_profile = prof;
      return 1;
    }
  }
  return fail(s, SSL_AD_DECODE_ERROR, func, SSL_R_BAD_SRTP_PROTECTION_PROFILE_LIST);
}
