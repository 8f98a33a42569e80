// The session record and the operations of sessions and of the session
// cache that the rest of the TLS side calls.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ssl/ssl_local.h"

inline constexpr std::size_t SSL_MAX_MASTER_KEY_LENGTH = 256;
inline constexpr std::size_t SSL_MAX_SSL_SESSION_ID_LENGTH = 32;
inline constexpr std::size_t SSL_SESSION_EARLY_SECRET_LENGTH = 64;
// A new session's lifetime in seconds.
inline constexpr std::int32_t SSL_SESSION_DEFAULT_TIMEOUT = 304;
// flags: the extended master secret was used.
inline constexpr std::uint32_t SSL_SESS_FLAG_EXTMS = 0x1;

// Cache mode bits beyond the role bits of the public header.
inline constexpr std::uint32_t SSL_SESS_CACHE_NO_AUTO_CLEAR = 0x80;
inline constexpr std::uint32_t SSL_SESS_CACHE_NO_INTERNAL_LOOKUP = 0x100;
inline constexpr std::uint32_t SSL_SESS_CACHE_NO_INTERNAL_STORE = 0x200;

// The extension results a resumption must match.
struct ssl_session_ext_st {
  char* hostname;
  unsigned char* tick;
  std::uint32_t ticklen;
  std::uint32_t tick_lifetime_hint;
  std::uint32_t tick_age_add;
  std::uint32_t max_early_data;
  unsigned char* alpn_selected;
  std::uint32_t alpn_selected_len;
  std::uint8_t max_fragment_len_mode;
};

struct ssl_session_st {
  std::int32_t ssl_version;
  std::uint32_t master_key_length;
  unsigned char early_secret[SSL_SESSION_EARLY_SECRET_LENGTH];
  unsigned char master_key[SSL_MAX_MASTER_KEY_LENGTH];
  std::uint32_t session_id_length;
  unsigned char session_id[SSL_MAX_SSL_SESSION_ID_LENGTH];
  std::uint32_t sid_ctx_length;
  unsigned char sid_ctx[SSL_MAX_SID_CTX_LENGTH];
  char* psk_identity_hint;
  char* psk_identity;
  std::int32_t not_resumable;
  X509* peer;
  STACK_OF(X509) * peer_chain;
  std::int32_t verify_result;
  std::int32_t references;
  std::int32_t timeout;
  std::int32_t time;
  std::uint32_t compress_meth;
  const SSL_CIPHER* cipher;
  std::uint32_t cipher_id;
  CRYPTO_EX_DATA ex_data;
  ssl_session_st* prev;
  ssl_session_st* next;
  ssl_session_ext_st ext;
  char* srp_username;
  unsigned char* ticket_appdata;
  std::uint32_t ticket_appdata_len;
  std::uint32_t flags;
  CRYPTO_RWLOCK* lock;
};

// The one expiry rule of lookups and flushes, in 64-bit arithmetic so that
// long lifetimes neither wrap nor expire at once.
inline bool ssl_session_expired(const SSL_SESSION* ss, std::int64_t now) {
  return now - static_cast<std::int64_t>(ss->time) > static_cast<std::int64_t>(ss->timeout);
}

extern "C" {
// Deep copy; the ticket bytes only when ticket is nonzero.
SSL_SESSION* ssl_session_dup(const SSL_SESSION* src, int ticket);
// A new current session for a full handshake; with session 0 it gets no id.
int ssl_get_new_session(SSL* s, int session);
int ssl_generate_session_id(SSL* s, SSL_SESSION* ss);
int def_generate_session_id(SSL* s, unsigned char* id, unsigned int* id_len);
// Server side: 1 resume, 0 no resumption, -1 fatal.
int ssl_get_prev_session(SSL* s, CLIENTHELLO_MSG* hello);
int ssl_clear_bad_session(SSL* s);
SSL_SESSION* lookup_sess_in_cache(SSL* s, const unsigned char* sess_id, std::size_t sess_id_len);
int remove_session_lock(SSL_CTX* ctx, SSL_SESSION* c, int lck);
// The hash and equality of the cache's table.
unsigned long ssl_session_hash(const SSL_SESSION* a);
int ssl_session_cmp(const SSL_SESSION* a, const SSL_SESSION* b);
// After a handshake: mode SSL_SESS_CACHE_CLIENT or SSL_SESS_CACHE_SERVER.
void ssl_update_cache(SSL* s, int mode);
}
