// Sessions: creation, references, deep copies and release.
#include <cstring>
#include <ctime>

#include "crypto/err/err_raise.h"
#include "ssl/session_local.h"

namespace {

// Manages the lifetime of session objects through a reference count and a lock that each one
// carries. SSL_SESSION_new and ssl_session_dup both hand out an object with one reference, and
// SSL_SESSION_free tears it down when the last is dropped. A copy starts as a flat memory copy,
// has its owned pointers cleared, gets its own lock, and then has the owned parts filled in one at
// a time. That order lets a half-filled copy go through the ordinary release.
constexpr const char* source_path = "ssl/ssl_sess";

void free_text(char* text) { CRYPTO_free(text, source_path, __LINE__); }

// The owned parts of a copy start out empty, so that a failure part-way
// through the copy can release it like any session.
void clear_owned_parts(SSL_SESSION* ss) {
  ss->prev = nullptr;
  ss->next = nullptr;
  // The copied ex_data still refers to the source's storage, so it is zeroed before
  // CRYPTO_new_ex_data sets up the copy's own.
  std::memset(&ss->ex_data, 0, sizeof(ss->ex_data));
  ss->peer = nullptr;
  ss->peer_chain = nullptr;
  ss->psk_identity_hint = nullptr;
  ss->psk_identity = nullptr;
  ss->ext.hostname = nullptr;
  ss->ext.tick = nullptr;
  ss->ext.alpn_selected = nullptr;
  ss->srp_username = nullptr;
  ss->ticket_appdata = nullptr;
  ss->lock = nullptr;
  ss->references = 1;
}

// A null source counts as success and leaves the target as it was, so false can only mean that the
// allocation failed.
bool dup_text(char** to, const char* from) {
  if (from == nullptr) return true;
  *to = CRYPTO_strdup(from, source_path, __LINE__);
  return *to != nullptr;
}

template <class T>
bool dup_bytes(T** to, const T* from, std::size_t len) {
  if (from == nullptr) return true;
  *to = static_cast<T*>(CRYPTO_memdup(from, len, source_path, __LINE__));
  return *to != nullptr;
}

bool copy_parts(SSL_SESSION* dest, const SSL_SESSION* src, int ticket) {
  if (!CRYPTO_new_ex_data(CRYPTO_EX_INDEX_SSL_SESSION, dest, &dest->ex_data)) return false;
  if (src->peer != nullptr) {
    // Certificates are shared by reference count rather than duplicated; SSL_SESSION_free drops
    // this reference again.
    X509_up_ref(src->peer);
    dest->peer = src->peer;
  }
  if (src->peer_chain != nullptr &&
      (dest->peer_chain = X509_chain_up_ref(src->peer_chain)) == nullptr) {
    return false;
  }
  if (!dup_text(&dest->psk_identity_hint, src->psk_identity_hint)) return false;
  if (!dup_text(&dest->psk_identity, src->psk_identity)) return false;
  if (!CRYPTO_dup_ex_data(CRYPTO_EX_INDEX_SSL_SESSION, &dest->ex_data, &src->ex_data)) {
    return false;
  }
  if (!dup_text(&dest->ext.hostname, src->ext.hostname)) return false;
  // When the ticket is left out, its length and lifetime hint from the flat copy must go too.
  // SSL_SESSION_has_ticket looks only at the length and would otherwise report a ticket whose
  // pointer is null.
  if (ticket != 0 && src->ext.tick != nullptr) {
    if (!dup_bytes(&dest->ext.tick, src->ext.tick, src->ext.ticklen)) return false;
  } else {
    dest->ext.tick_lifetime_hint = 0;
    dest->ext.ticklen = 0;
  }
  if (!dup_bytes(&dest->ext.alpn_selected, src->ext.alpn_selected, src->ext.alpn_selected_len)) {
    return false;
  }
  if (!dup_text(&dest->srp_username, src->srp_username)) return false;
  return dup_bytes(&dest->ticket_appdata, src->ticket_appdata, src->ticket_appdata_len);
}

}  // namespace

extern "C" SSL_SESSION* SSL_SESSION_new(void) {
  if (!TOLVANE_init_ssl(0, nullptr)) return nullptr;
  // Zeroed memory gives null pointers and zero lengths for the owned parts, which the release code
  // accepts.
  auto* ss = static_cast<SSL_SESSION*>(CRYPTO_zalloc(sizeof(SSL_SESSION), source_path, __LINE__));
  if (ss == nullptr) {
    err_raise(ERR_LIB_SSL, SSL_F_SSL_SESSION_NEW, ERR_R_MALLOC_FAILURE, source_path);
    return nullptr;
  }
  ss->verify_result = 1;
  ss->references = 1;
  ss->timeout = SSL_SESSION_DEFAULT_TIMEOUT;
  ss->time = static_cast<std::int32_t>(std::time(nullptr));
  if ((ss->lock = CRYPTO_THREAD_lock_new()) == nullptr) {
    err_raise(ERR_LIB_SSL, SSL_F_SSL_SESSION_NEW, ERR_R_MALLOC_FAILURE, source_path);
    // Freed directly, because SSL_SESSION_free needs the lock to drop the count.
    CRYPTO_free(ss, source_path, __LINE__);
    return nullptr;
  }
  if (!CRYPTO_new_ex_data(CRYPTO_EX_INDEX_SSL_SESSION, ss, &ss->ex_data)) {
    CRYPTO_THREAD_lock_free(ss->lock);
    CRYPTO_free(ss, source_path, __LINE__);
    return nullptr;
  }
  return ss;
}

extern "C" int SSL_SESSION_up_ref(SSL_SESSION* ss) {
  int i = 0;
  if (CRYPTO_atomic_add(&ss->references, 1, &i, ss->lock) <= 0) return 0;
  // A live session already has a reference, so the new count must be at least 2. A result of 1
  // means the count had been zero, and that is reported as failure.
  return i > 1 ? 1 : 0;
}

extern "C" void SSL_SESSION_free(SSL_SESSION* ss) {
  if (ss == nullptr) return;
  int i = 0;
  CRYPTO_atomic_add(&ss->references, -1, &i, ss->lock);
  // Other holders remain, so nothing below may touch the session's contents.
  if (i > 0) return;
  // Application data goes first, while the rest of the session that is passed along is still
  // intact.
  CRYPTO_free_ex_data(CRYPTO_EX_INDEX_SSL_SESSION, ss, &ss->ex_data);
  TOLVANE_cleanse(ss->master_key, sizeof(ss->master_key));
  TOLVANE_cleanse(ss->session_id, sizeof(ss->session_id));
  X509_free(ss->peer);
  sk_X509_pop_free(ss->peer_chain, X509_free);
  free_text(ss->ext.hostname);
  CRYPTO_free(ss->ext.tick, source_path, __LINE__);
  free_text(ss->psk_identity_hint);
  free_text(ss->psk_identity);
  free_text(ss->srp_username);
  CRYPTO_free(ss->ext.alpn_selected, source_path, __LINE__);
  CRYPTO_free(ss->ticket_appdata, source_path, __LINE__);
  CRYPTO_THREAD_lock_free(ss->lock);
  // The whole structure is wiped as it is freed, not just the key and id cleansed above.
  CRYPTO_clear_free(ss, sizeof(*ss), source_path, __LINE__);
}

// Gives an independent session with one reference, or null with an error raised. A ticket value of
// 0 leaves out the session ticket.
extern "C" SSL_SESSION* ssl_session_dup(const SSL_SESSION* src, int ticket) {
  auto* dest = static_cast<SSL_SESSION*>(CRYPTO_malloc(sizeof(SSL_SESSION), source_path, __LINE__));
  if (dest == nullptr) {
    err_raise(ERR_LIB_SSL, SSL_F_SSL_SESSION_DUP, ERR_R_MALLOC_FAILURE, source_path);
    return nullptr;
  }
  // Plain fields such as the master key, id, version and times are carried over here. The pointers
  // briefly alias the source's, so clear_owned_parts has to run before anything can release the
  // copy.
  std::memcpy(dest, src, sizeof(*dest));
  clear_owned_parts(dest);
  // Without its lock the copy cannot go through the release below.
  if ((dest->lock = CRYPTO_THREAD_lock_new()) == nullptr) {
    err_raise(ERR_LIB_SSL, SSL_F_SSL_SESSION_DUP, ERR_R_MALLOC_FAILURE, source_path);
    CRYPTO_clear_free(dest, sizeof(*dest), source_path, __LINE__);
    return nullptr;
  }
  if (!copy_parts(dest, src, ticket)) {
    err_raise(ERR_LIB_SSL, SSL_F_SSL_SESSION_DUP, ERR_R_MALLOC_FAILURE, source_path);
    SSL_SESSION_free(dest);
    return nullptr;
  }
  return dest;
}

extern "C" SSL_SESSION* SSL_SESSION_dup(SSL_SESSION* src) { return ssl_session_dup(src, 1); }
