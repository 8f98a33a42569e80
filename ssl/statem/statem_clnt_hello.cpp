// The client's ClientHello and its cipher-suite list.
#include <algorithm>
#include <cstring>

#include "crypto/err/err_raise.h"
#include "ssl/cert_local.h"
#include "ssl/d1_local.h"
#include "ssl/s3_local.h"
#include "ssl/session_local.h"
#include "ssl/ssl_cipher_local.h"
#include "ssl/ssl_fatal.h"
#include "ssl/statem/extensions_local.h"
#include "ssl/statem/statem_clnt_local.h"
#include "ssl/statem/statem_lib_cert.h"
#include "ssl/statem/statem_version.h"
#include "ssl/statem/statem_version_local.h"
#include "ssl/t1_lib_local.h"
#include "tolvane/rand.h"

namespace {

// Builds the message in wire order: version, random, session id, the cookie for DTLS, cipher
// suites, compression methods and extensions. The version is settled before any byte is written,
// since the version field and the session-id rules both read it. The helpers append to one packet
// in turn, and the first failure ends the build. A hello repeated after a HelloRetryRequest or a
// HelloVerifyRequest takes the same path but keeps its random.
constexpr const char* source_path = "ssl/statem/statem_clnt_hello";

// The largest even number a two-byte length can hold: 32767 suites, signalling values included.
constexpr std::size_t suite_list_limit = 0xFFFE;
constexpr std::size_t suite_len = 2;
constexpr std::size_t legacy_session_id_len = 32;
constexpr int dtls1_bad_version = 0x100;
// Sorts the pre-standard version above 0xFEFF, which is DTLS 1.0, and so as older than it.
constexpr int dtls1_bad_version_order = 0xFF00;

// The signalling values: each record carries only its identifier.
constexpr SSL_CIPHER signalling_suites[] = {
    {0, nullptr, nullptr, 0x030000FF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, nullptr, nullptr, 0x03005600, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
};
constexpr std::size_t empty_renegotiation_info_scsv = 0;
constexpr std::size_t fallback_scsv = 1;

void internal_error(SSL* s, int func, int reason = ERR_R_INTERNAL_ERROR) {
  ssl_fatal(s, SSL_AD_INTERNAL_ERROR, func, reason, source_path);
}

// DTLS versions count down; the pre-standard one is the oldest.
int dtls_order(int version) {
  return version == dtls1_bad_version ? dtls1_bad_version_order : version;
}

// In DTLS a newer version has a smaller number, so the comparisons turn round. With a maximum of
// 0xFEFD, a suite reaching from 0xFEFF to 0xFEFD passes: its newest is <= 0xFEFD and its oldest >=
// 0xFEFD.
bool covers_max_version(const SSL* s, const SSL_CIPHER* c) {
  const int max_ver = s->s3->tmp.max_ver;
  if (!SSL_IS_DTLS(s)) return c->tls_max >= max_ver && c->tls_min <= max_ver;
  const int max = dtls_order(max_ver);
  return dtls_order(c->dtls_max) <= max && dtls_order(c->dtls_min) >= max;
}

bool put_suite(SSL* s, const SSL_CIPHER* c, WPACKET* pkt) {
  // The method needs somewhere to report a length; the caller counts suite_len for each suite
  // instead.
  std::size_t len = 0;
  if (!s->method->put_cipher_by_char(c, pkt, &len)) {
    internal_error(s, SSL_F_SSL_CIPHER_LIST_TO_BYTES);
    return false;
  }
  return true;
}

// The session offered, or a fresh one for a full handshake; false after an
// error.
bool choose_session(SSL* s) {
  SSL_SESSION* sess = s->session;
  const bool usable = sess != nullptr && ssl_version_supported(s, sess->ssl_version, nullptr) &&
                      SSL_SESSION_is_resumable(sess);
  // A retry keeps the session as it is, even one that cannot be resumed, because it continues the
  // first offer.
  if (usable || s->hello_retry_request) return true;
  return ssl_get_new_session(s, 0) != 0;
}

bool keep_client_random(const SSL* s) {
  if (!SSL_IS_DTLS(s)) return s->hello_retry_request != 0;
  // The ClientHello after a HelloVerifyRequest repeats its random.
  const unsigned char* r = s->s3->client_random;
  // All zeros means that no random has been made yet, and only then is one generated.
  return std::any_of(r, r + SSL3_RANDOM_SIZE, [](unsigned char b) { return b != 0; });
}

bool put_session_id(SSL* s, WPACKET* pkt) {
  constexpr int func = SSL_F_TLS_CONSTRUCT_CLIENT_HELLO;
  const unsigned char* id = nullptr;
  std::size_t len = 0;
  if (s->new_session || s->session->ssl_version == TLS1_3_VERSION) {
    // A TLS 1.3 offer in compatibility mode carries a random legacy id,
    // the same one again after a HelloRetryRequest.
    if (s->version == TLS1_3_VERSION && (s->options & SSL_OP_ENABLE_MIDDLEBOX_COMPAT) != 0) {
      len = legacy_session_id_len;
      if (s->hello_retry_request == 0 &&
          RAND_bytes(s->tmp_session_id, static_cast<int>(len)) <= 0) {
        internal_error(s, func);
        return false;
      }
      id = s->tmp_session_id;
    }
    // What a TLS 1.3 server must echo, also when it is empty.
    if (s->version == TLS1_3_VERSION) s->tmp_session_id_len = len;
  } else {
    len = s->session->session_id_length;
    // Checked before the memcpy below, which would otherwise overrun tmp_session_id.
    if (len > sizeof(s->tmp_session_id)) {
      internal_error(s, func);
      return false;
    }
    id = s->session->session_id;
    if (s->version == TLS1_3_VERSION) {
      s->tmp_session_id_len = len;
      std::memcpy(s->tmp_session_id, id, len);
    }
  }
  // An empty id still gets its length byte of 0. The copy is skipped then, as id may be null.
  if (!WPACKET_start_sub_packet_u8(pkt) || (len != 0 && !WPACKET_memcpy(pkt, id, len)) ||
      !WPACKET_close(pkt)) {
    internal_error(s, func);
    return false;
  }
  return true;
}

bool put_compression(SSL* s, WPACKET* pkt) {
  constexpr int func = SSL_F_TLS_CONSTRUCT_CLIENT_HELLO;
  if (!WPACKET_start_sub_packet_u8(pkt)) {
    internal_error(s, func);
    return false;
  }
  STACK_OF(SSL_COMP)* methods = s->ctx->comp_methods;
  const bool allowed = ssl_allow_compression(s);
  // A TLS offer that reaches 1.3 may list the null method alone. DTLS is tested by itself because
  // its numbers, such as 0xFEFD, compare above TLS1_3_VERSION although they mean older protocols.
  if (allowed && methods != nullptr && (SSL_IS_DTLS(s) || s->s3->tmp.max_ver < TLS1_3_VERSION)) {
    const int n = sk_SSL_COMP_num(methods);
    for (int i = 0; i < n; ++i) {
      if (!WPACKET_put_bytes_u8(pkt,
                                static_cast<std::uint32_t>(sk_SSL_COMP_value(methods, i)->id))) {
        internal_error(s, func);
        return false;
      }
    }
  }
  // The null method always.
  if (!WPACKET_put_bytes_u8(pkt, 0) || !WPACKET_close(pkt)) {
    internal_error(s, func);
    return false;
  }
  return true;
}

}  // namespace

extern "C" int ssl_cipher_list_to_bytes(SSL* s, STACK_OF(SSL_CIPHER) * sk, WPACKET* pkt) {
  constexpr int func = SSL_F_SSL_CIPHER_LIST_TO_BYTES;
  if (!ssl_set_client_disabled(s)) {
    internal_error(s, func, SSL_R_NO_PROTOCOLS_AVAILABLE);
    return 0;
  }
  if (sk == nullptr) {
    internal_error(s, func);
    return 0;
  }
  // Room for the signalling values is set aside before the loop, so that adding them later cannot
  // overflow the two-byte length. With both to be sent, the loop stops at 65534 - 2 - 2 = 65530
  // bytes.
  std::size_t limit = suite_list_limit;
  if (s->renegotiate == 0) limit -= suite_len;
  if ((s->mode & SSL_MODE_SEND_FALLBACK_SCSV) != 0) limit -= suite_len;

  std::size_t written = 0;
  bool max_version_covered = false;
  const int n = sk_SSL_CIPHER_num(sk);
  for (int i = 0; i < n && written < limit; ++i) {
    const SSL_CIPHER* c = sk_SSL_CIPHER_value(sk, i);
    if (ssl_cipher_disabled(s, c, SSL_SECOP_CIPHER_SUPPORTED, 0)) continue;
    if (!put_suite(s, c, pkt)) return 0;
    written += suite_len;
    if (!max_version_covered) max_version_covered = covers_max_version(s, c);
  }
  // Having some suites is not enough: if none works at the highest version offered, a server
  // choosing that version would find nothing to agree on. The extra error text tells this case
  // from an empty list.
  if (written == 0 || !max_version_covered) {
    internal_error(s, func, SSL_R_NO_CIPHERS_AVAILABLE);
    if (written != 0) ERR_add_error_data(1, "No ciphers enabled for max supported SSL/TLS version");
    return 0;
  }
  // The signalling values follow the check, so they never count as usable suites.
  if (s->renegotiate == 0 && !put_suite(s, &signalling_suites[empty_renegotiation_info_scsv], pkt))
    return 0;
  if ((s->mode & SSL_MODE_SEND_FALLBACK_SCSV) != 0 &&
      !put_suite(s, &signalling_suites[fallback_scsv], pkt))
    return 0;
  return 1;
}

extern "C" int tls_construct_client_hello(SSL* s, WPACKET* pkt) {
  constexpr int func = SSL_F_TLS_CONSTRUCT_CLIENT_HELLO;
  const int reason = ssl_set_client_hello_version(s);
  if (reason != 0) {
    internal_error(s, func, reason);
    return 0;
  }
  // Has to come before put_session_id, which reads s->session.
  if (!choose_session(s)) return 0;

  unsigned char* random = s->s3->client_random;
  if (!keep_client_random(s) && ssl_make_hello_random(s, 0, random, SSL3_RANDOM_SIZE, 0) <= 0) {
    internal_error(s, func);
    return 0;
  }
  if (!WPACKET_put_bytes_u16(pkt, static_cast<std::uint32_t>(s->client_version)) ||
      !WPACKET_memcpy(pkt, random, SSL3_RANDOM_SIZE)) {
    internal_error(s, func);
    return 0;
  }
  if (!put_session_id(s, pkt)) return 0;

  // Without a cookie the length is 0 and the field is a single zero byte.
  if (SSL_IS_DTLS(s) && (s->d1->cookie_len > sizeof(s->d1->cookie) ||
                         !WPACKET_sub_memcpy_u8(pkt, s->d1->cookie, s->d1->cookie_len))) {
    internal_error(s, func);
    return 0;
  }

  // The connection's own list goes before the context's. If both are null,
  // ssl_cipher_list_to_bytes refuses the null list.
  STACK_OF(SSL_CIPHER)* suites = s->cipher_list != nullptr ? s->cipher_list : s->ctx->cipher_list;
  if (!WPACKET_start_sub_packet_u16(pkt)) {
    internal_error(s, func);
    return 0;
  }
  if (!ssl_cipher_list_to_bytes(s, suites, pkt)) return 0;
  if (!WPACKET_close(pkt)) {
    internal_error(s, func);
    return 0;
  }
  if (!put_compression(s, pkt)) return 0;

  return tls_construct_extensions(s, pkt, SSL_EXT_CLIENT_HELLO, nullptr, 0);
}
