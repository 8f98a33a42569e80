// The second ClientHello's cookie: once its MAC holds and it is fresh, the
// transcript continues from the HelloRetryRequest the server would have
// sent, without the server having kept it.
#include <cstring>
#include <ctime>

#include "frame/callback.h"
#include "ssl/s3_local.h"
#include "ssl/ssl_ciph_ctx.h"
#include "ssl/statem/extensions_srvr_local.h"
#include "tolvane/crypto.h"

namespace {

// Checks a stateless cookie in a fixed order: length, MAC, format, version, group and suite,
// remaining fields, age, then the application callback. Once these hold, the handler rebuilds the
// HelloRetryRequest from the connection and the cookie, and restarts the transcript from it and
// the stored hash. The group and suite must already be chosen on s, because the cookie's are
// compared with them. A malformed cookie or a wrong MAC is fatal, while a cookie of another format
// or out of date returns 1 and leaves the connection as it was.
constexpr const char* source_path = "ssl/statem/extensions_srvr_cookie_check";

// RFC 8446, 4.1.3: the random of every HelloRetryRequest.
constexpr unsigned char hello_retry_random[SSL3_RANDOM_SIZE] = {
    0xcf, 0x21, 0xad, 0x74, 0xe5, 0x9a, 0x61, 0x11, 0xbe, 0x1d, 0x8c, 0x02, 0x1e, 0x65, 0xb8, 0x91,
    0xc2, 0xa2, 0x11, 0x16, 0x7a, 0xbb, 0x8c, 0x5e, 0x07, 0x9e, 0x09, 0xe2, 0xc8, 0xa8, 0x33, 0x9c};

void fault(SSL* s, int alert, int reason) {
  ssl_fatal(s, alert, SSL_F_TLS_PARSE_CTOS_COOKIE, reason, source_path);
}

// The fields behind the format version.
struct cookie_fields {
  unsigned int version;
  unsigned int group;
  const unsigned char* suite;
  // Non-zero when the HelloRetryRequest carried a key_share, which the rebuilt one must then
  // repeat.
  unsigned int new_share;
  unsigned long created;
  // Hash of the first ClientHello, which stands in the transcript for the message itself.
  PACKET hash;
  PACKET app;
};

// The fields behind the suite; exactly the MAC must be left.
bool read_remaining_fields(PACKET* body, cookie_fields* f) {
  // The body still ends with the MAC, so a leftover of 33 bytes or of 31 means the field lengths
  // do not add up.
  return PACKET_get_1(body, &f->new_share) && PACKET_get_net_4(body, &f->created) &&
         PACKET_get_length_prefixed_2(body, &f->hash) &&
         PACKET_remaining(&f->hash) <= srvr_ext::cookie_hash_max &&
         PACKET_get_length_prefixed_1(body, &f->app) &&
         PACKET_remaining(body) == srvr_ext::cookie_mac_len;
}

bool fresh(unsigned long created) {
  // The clock is cut to the 32 bits the cookie holds, and both sides are signed 64-bit so the
  // subtraction cannot wrap. With now at 1000, a cookie created at 400 still counts; 399 is too
  // old and 1001 lies in the future.
  const auto now = static_cast<std::int64_t>(static_cast<std::uint32_t>(std::time(nullptr)));
  const auto then = static_cast<std::int64_t>(created);
  return then <= now && now - then <= srvr_ext::cookie_lifetime_seconds;
}

// The HelloRetryRequest this cookie stands for, without custom extensions.
bool rebuild_hello_retry(SSL* s, const cookie_fields& f, const PACKET& cookie, unsigned char* out,
                         std::size_t cap, std::size_t* out_len) {
  WPACKET hrr;
  std::size_t suite_len = 0;
  if (!WPACKET_init_static_len(&hrr, out, cap, 0)) return false;
  // The bytes must equal the message that was sent, field for field, or the transcript hash
  // differs from the client's. The chain stops at the first write that fails, for example when out
  // is full.
  bool ok = WPACKET_put_bytes_u8(&hrr, srvr_ext::mt_server_hello) &&
            WPACKET_start_sub_packet_u24(&hrr) && WPACKET_put_bytes_u16(&hrr, TLS1_2_VERSION) &&
            WPACKET_memcpy(&hrr, hello_retry_random, sizeof hello_retry_random) &&
            WPACKET_sub_memcpy_u8(&hrr, s->tmp_session_id, s->tmp_session_id_len) &&
            s->method->put_cipher_by_char(s->s3->tmp.new_cipher, &hrr, &suite_len) &&
            WPACKET_put_bytes_u8(&hrr, 0) && WPACKET_start_sub_packet_u16(&hrr) &&
            WPACKET_put_bytes_u16(&hrr, srvr_ext::ext_supported_versions) &&
            WPACKET_start_sub_packet_u16(&hrr) &&
            WPACKET_put_bytes_u16(&hrr, static_cast<std::uint32_t>(s->version)) &&
            WPACKET_close(&hrr);
  // group_id can be used here because the caller has already matched it with the cookie's group.
  if (ok && f.new_share) {
    ok = WPACKET_put_bytes_u16(&hrr, srvr_ext::ext_key_share) &&
         WPACKET_start_sub_packet_u16(&hrr) && WPACKET_put_bytes_u16(&hrr, s->s3->group_id) &&
         WPACKET_close(&hrr);
  }
  // The whole cookie goes in, MAC included. The three closes end the cookie extension, the
  // extension block and the handshake body, in that order.
  ok = ok && WPACKET_put_bytes_u16(&hrr, srvr_ext::ext_cookie) &&
       WPACKET_start_sub_packet_u16(&hrr) &&
       WPACKET_sub_memcpy_u16(&hrr, PACKET_data(&cookie), PACKET_remaining(&cookie)) &&
       WPACKET_close(&hrr) && WPACKET_close(&hrr) && WPACKET_close(&hrr) &&
       WPACKET_get_total_written(&hrr, out_len) && WPACKET_finish(&hrr);
  // WPACKET_finish did not complete, so the sub-packet records still have to be released.
  if (!ok) WPACKET_cleanup(&hrr);
  return ok;
}

}  // namespace

extern "C" int tls_parse_ctos_cookie(SSL* s, PACKET* pkt, unsigned int, X509*, std::size_t) {
  // Without a callback to verify it, or outside stateless mode, a cookie is ignored instead of
  // refused.
  if (s->ctx->verify_stateless_cookie_cb == nullptr ||
      (s->s3->flags & srvr_ext::flag_stateless) == 0) {
    return 1;
  }
  PACKET cookie;
  if (!PACKET_as_length_prefixed_2(pkt, &cookie) ||
      PACKET_remaining(&cookie) < srvr_ext::cookie_mac_len) {
    fault(s, SSL_AD_DECODE_ERROR, SSL_R_LENGTH_MISMATCH);
    return 0;
  }
  const unsigned char* data = PACKET_data(&cookie);
  // The length test above keeps this subtraction from wrapping below zero.
  const std::size_t covered = PACKET_remaining(&cookie) - srvr_ext::cookie_mac_len;
  unsigned char mac[srvr_ext::cookie_mac_len];
  // cookie_mac has already raised the fatal alert when it returns 0.
  if (!srvr_ext::cookie_mac(s, data, covered, mac, SSL_F_TLS_PARSE_CTOS_COOKIE)) return 0;
  // The comparison takes the same time wherever the first difference is. No field is read before
  // it succeeds.
  if (CRYPTO_memcmp(mac, data + covered, srvr_ext::cookie_mac_len) != 0) {
    fault(s, SSL_AD_ILLEGAL_PARAMETER, SSL_R_COOKIE_MISMATCH);
    return 0;
  }

  // Fields are read from a copy, since rebuild_hello_retry needs the cookie from its first byte.
  PACKET body = cookie;
  unsigned int format = 0;
  if (!PACKET_get_net_2(&body, &format)) {
    fault(s, SSL_AD_DECODE_ERROR, SSL_R_LENGTH_MISMATCH);
    return 0;
  }
  // A format this server does not know is no cookie of its own.
  if (format != srvr_ext::cookie_format_version) return 1;

  cookie_fields f{};
  if (!PACKET_get_net_2(&body, &f.version)) {
    fault(s, SSL_AD_DECODE_ERROR, SSL_R_LENGTH_MISMATCH);
    return 0;
  }
  if (f.version != TLS1_3_VERSION) {
    fault(s, SSL_AD_ILLEGAL_PARAMETER, SSL_R_BAD_PROTOCOL_VERSION_NUMBER);
    return 0;
  }
  if (!PACKET_get_net_2(&body, &f.group) || !PACKET_get_bytes(&body, &f.suite, 2)) {
    fault(s, SSL_AD_DECODE_ERROR, SSL_R_LENGTH_MISMATCH);
    return 0;
  }
  // The second ClientHello must have led to the same group and suite.
  if (f.group != s->s3->group_id || ssl_suite_from_wire(s, f.suite, 0) != s->s3->tmp.new_cipher) {
    fault(s, SSL_AD_ILLEGAL_PARAMETER, SSL_R_BAD_CIPHER);
    return 0;
  }
  if (!read_remaining_fields(&body, &f)) {
    fault(s, SSL_AD_DECODE_ERROR, SSL_R_LENGTH_MISMATCH);
    return 0;
  }
  // A stale cookie counts as none: the ClientHello is taken as a first one.
  if (!fresh(f.created)) return 1;
  if (frame::invoke_callback(s->ctx->verify_stateless_cookie_cb, s, PACKET_data(&f.app),
                             PACKET_remaining(&f.app)) == 0) {
    fault(s, SSL_AD_ILLEGAL_PARAMETER, SSL_R_COOKIE_MISMATCH);
    return 0;
  }

  unsigned char hrr[srvr_ext::hrr_rebuild_max];
  // The cookie is at most 367 bytes by now: 13 for the fixed fields, 2 + 64 for the hash, 1 + 255
  // for the application part and 32 for the MAC.
  std::size_t hrr_len = 0;
  if (!rebuild_hello_retry(s, f, cookie, hrr, sizeof hrr, &hrr_len)) {
    fault(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return 0;
  }
  if (!create_synthetic_message_hash(s, PACKET_data(&f.hash), PACKET_remaining(&f.hash), hrr,
                                     hrr_len)) {
    return 0;
  }
  // Set only after the transcript is in place, so a failure above never leaves the connection
  // marked as retried.
  s->hello_retry_request = srvr_ext::hrr_pending;
  s->ext.cookieok = 1;
  return 1;
}
