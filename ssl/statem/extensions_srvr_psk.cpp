// pre_shared_key (RFC 8446, 4.2.11): the first identity the server can use
// (an application PSK, a cached session id or a ticket), checked by its
// binder over the ClientHello, becomes the session to resume.
#include <cstring>
#include <ctime>

#include "frame/callback.h"
#include "ssl/s3_local.h"
#include "ssl/session_local.h"
#include "ssl/ssl_cipher_local.h"
#include "ssl/statem/extensions_srvr_local.h"
#include "ssl/t1_lib_local.h"
#include "tolvane/crypto.h"

namespace {

constexpr const char* source_path = "ssl/statem/extensions_srvr_psk";
constexpr std::size_t psk_identity_max = 128;
constexpr std::size_t psk_key_max = 256;
// The client's ticket age may lag the server's count by this much.
constexpr std::uint32_t ticket_age_allowance_ms = 10 * 1000;
constexpr std::uint32_t age_rounding_ms = 1000;

void fault(SSL* s, int alert, int reason) {
  ssl_fatal(s, alert, SSL_F_TLS_PARSE_CTOS_PSK, reason, source_path);
}

// The session of an application PSK from the old-style server callback,
// or null (with *failed set after the fatal path).
SSL_SESSION* session_from_psk_callback(SSL* s, const PACKET* identity, bool* failed) {
  char name[psk_identity_max + 1];
  const std::size_t len = PACKET_remaining(identity);
  std::memcpy(name, PACKET_data(identity), len);
  name[len] = '\0';
  unsigned char key[psk_key_max];
  const unsigned int key_len =
      frame::invoke_callback(s->psk_server_callback, s, static_cast<const char*>(name), key,
                             static_cast<unsigned int>(sizeof key));
  if (key_len == 0) return nullptr;
  SSL_SESSION* sess = nullptr;
  // An old-style PSK is taken for TLS_AES_128_GCM_SHA256 (its bytes on the
  // stack: so small a constant table would land in writable data on ppc).
  const unsigned char default_suite[2] = {0x13, 0x01};
  const SSL_CIPHER* suite =
      key_len <= psk_key_max ? SSL_find_cipher_by_bytes(s, default_suite) : nullptr;
  if (suite != nullptr) sess = SSL_SESSION_new();
  if (sess == nullptr || !SSL_SESSION_set_master_key_bytes(sess, key, key_len) ||
      !SSL_SESSION_set_cipher_record(sess, suite) ||
      !SSL_SESSION_set_protocol_version(sess, TLS1_3_VERSION)) {
    SSL_SESSION_free(sess);
    sess = nullptr;
    *failed = true;
    fault(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  }
  TOLVANE_cleanse(key, sizeof key);
  return sess;
}

// Stateful resumption through a TLS 1.3 identity: the identity is a
// session id of the cache.
SSL_TICKET_STATUS session_from_cache(SSL* s, const PACKET* identity, SSL_SESSION** sess) {
  s->ext.ticket_expected = 1;
  const std::size_t len = PACKET_remaining(identity);
  if (len == 0) return SSL_TICKET_EMPTY;
  if (len != SSL_MAX_SSL_SESSION_ID_LENGTH) return SSL_TICKET_NO_DECRYPT;
  *sess = lookup_sess_in_cache(s, PACKET_data(identity), len);
  return *sess != nullptr ? SSL_TICKET_SUCCESS : SSL_TICKET_NO_DECRYPT;
}

bool anti_replay(const SSL* s) {
  return s->max_early_data > 0 && (s->options & SSL_OP_NO_ANTI_REPLAY) == 0;
}

// Early data needs a fresh ticket: the client's age (de-obfuscated) within
// a second above and ten seconds below the server's own count.
bool ticket_age_fits(const SSL_SESSION* sess, std::uint32_t obfuscated_age) {
  const auto now = static_cast<std::uint32_t>(std::time(nullptr));
  const std::uint32_t age_sec = now - static_cast<std::uint32_t>(sess->time);
  const std::uint32_t age_ms = age_sec * 1000u;
  const std::uint32_t client_age = obfuscated_age - sess->ext.tick_age_add;
  return sess->timeout >= static_cast<std::int64_t>(age_sec) && age_ms / 1000u == age_sec &&
         client_age <= age_ms + age_rounding_ms &&
         client_age + ticket_age_allowance_ms >= age_ms + age_rounding_ms;
}

const EVP_MD* session_digest(const SSL_SESSION* sess) {
  return sess->cipher != nullptr ? ssl_handshake_md(sess->cipher->digest_flags) : nullptr;
}

}  // namespace

extern "C" int tls_parse_ctos_psk(SSL* s, PACKET* pkt, unsigned int, X509*, std::size_t) {
  if ((s->ext.psk_kex_mode & (srvr_ext::kex_mode_psk_only | srvr_ext::kex_mode_psk_dhe)) == 0) {
    return 1;
  }
  // The suite is chosen and the message kept before the session lookup
  // parses this extension.
  if (s->s3->tmp.new_cipher == nullptr || s->init_buf == nullptr) {
    fault(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return 0;
  }
  PACKET identities;
  if (!PACKET_get_length_prefixed_2(pkt, &identities)) {
    fault(s, SSL_AD_DECODE_ERROR, SSL_R_BAD_EXTENSION);
    return 0;
  }
  s->ext.ticket_expected = 0;
  const EVP_MD* suite_md = ssl_handshake_md(s->s3->tmp.new_cipher->digest_flags);

  SSL_SESSION* sess = nullptr;
  bool external = false;
  std::size_t id = 0;
  for (; PACKET_remaining(&identities) != 0; id++) {
    PACKET identity;
    unsigned long obfuscated_age = 0;
    if (!PACKET_get_length_prefixed_2(&identities, &identity) ||
        !PACKET_get_net_4(&identities, &obfuscated_age)) {
      fault(s, SSL_AD_DECODE_ERROR, SSL_R_BAD_EXTENSION);
      return 0;
    }
    const std::size_t id_len = PACKET_remaining(&identity);
    if (s->psk_find_session_cb != nullptr &&
        !frame::invoke_callback(s->psk_find_session_cb, s, PACKET_data(&identity), id_len, &sess)) {
      fault(s, SSL_AD_INTERNAL_ERROR, SSL_R_BAD_EXTENSION);
      return 0;
    }
    if (sess == nullptr && s->psk_server_callback != nullptr && id_len <= psk_identity_max) {
      bool failed = false;
      sess = session_from_psk_callback(s, &identity, &failed);
      if (failed) return 0;
    }

    if (sess != nullptr) {
      // The application's session is its own: resume from a copy.
      SSL_SESSION* copy = ssl_session_dup(sess, 0);
      SSL_SESSION_free(sess);
      sess = copy;
      if (sess == nullptr) {
        fault(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
        return 0;
      }
      std::memcpy(sess->sid_ctx, s->sid_ctx, s->sid_ctx_length);
      sess->sid_ctx_length = static_cast<std::uint32_t>(s->sid_ctx_length);
      external = true;
      if (id == 0) s->ext.early_data_ok = 1;
      s->ext.ticket_expected = 1;
    } else {
      const SSL_TICKET_STATUS ret =
          ((s->options & SSL_OP_NO_TICKET) != 0 || anti_replay(s))
              ? session_from_cache(s, &identity, &sess)
              : tls_decrypt_ticket(s, PACKET_data(&identity), id_len, nullptr, 0, &sess);
      if (ret == SSL_TICKET_EMPTY) {
        fault(s, SSL_AD_DECODE_ERROR, SSL_R_BAD_EXTENSION);
        return 0;
      }
      if (ret == SSL_TICKET_FATAL_ERR_MALLOC || ret == SSL_TICKET_FATAL_ERR_OTHER) {
        fault(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
        return 0;
      }
      if (ret == SSL_TICKET_NONE || ret == SSL_TICKET_NO_DECRYPT) continue;
      // With anti-replay a session resumes once: a second use finds it
      // gone from the cache.
      if (anti_replay(s) && !SSL_CTX_drop_session(s->session_ctx, sess)) {
        SSL_SESSION_free(sess);
        sess = nullptr;
        continue;
      }
      if (id == 0 && ticket_age_fits(sess, static_cast<std::uint32_t>(obfuscated_age))) {
        s->ext.early_data_ok = 1;
      }
    }

    if (session_digest(sess) != suite_md) {
      SSL_SESSION_free(sess);
      sess = nullptr;
      s->ext.early_data_ok = 0;
      s->ext.ticket_expected = 0;
      continue;
    }
    break;
  }
  if (sess == nullptr) return 1;

  // The binder covers the ClientHello up to the binder list.
  const auto* message = reinterpret_cast<const unsigned char*>(s->init_buf->data);
  const unsigned char* here = PACKET_data(pkt);
  if (here < message || here > message + s->init_buf->length) {
    SSL_SESSION_free(sess);
    fault(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return 0;
  }
  const auto binder_offset = static_cast<std::size_t>(here - message);
  const int hash_size = EVP_MD_size(suite_md);
  PACKET binders;
  PACKET binder;
  bool framed = hash_size > 0 && PACKET_get_length_prefixed_2(pkt, &binders);
  for (std::size_t i = 0; framed && i <= id; i++) {
    framed = PACKET_get_length_prefixed_1(&binders, &binder) != 0;
  }
  if (!framed || PACKET_remaining(&binder) != static_cast<std::size_t>(hash_size)) {
    SSL_SESSION_free(sess);
    fault(s, SSL_AD_DECODE_ERROR, SSL_R_BAD_EXTENSION);
    return 0;
  }
  if (tls_psk_do_binder(s, suite_md, message, binder_offset, PACKET_data(&binder), nullptr, sess, 0,
                        external ? 1 : 0) != 1) {
    SSL_SESSION_free(sess);
    return 0;
  }
  s->ext.tick_identity = static_cast<std::int32_t>(id);
  SSL_SESSION_free(s->session);
  s->session = sess;
  return 1;
}
