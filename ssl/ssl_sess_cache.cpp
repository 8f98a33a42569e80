// The server-side session cache of a context: a hash table of sessions and
// a list of the same sessions, newest first, under the context's lock.
#include <cstring>

#include "frame/callback.h"
#include "ssl/session_local.h"

namespace {

// The list's ends point at the context's head and tail fields: markers that
// are never sessions.
SSL_SESSION* head_marker(SSL_CTX* ctx) {
  // Used for its address alone. Reading session fields through it would interpret the context's
  // own memory as a session.
  return reinterpret_cast<SSL_SESSION*>(&ctx->session_cache_head);
}
SSL_SESSION* tail_marker(SSL_CTX* ctx) {
  return reinterpret_cast<SSL_SESSION*>(&ctx->session_cache_tail);
}

void list_remove(SSL_CTX* ctx, SSL_SESSION* s) {
  // A listed session has both links set, since the ends point at markers. A null link therefore
  // means that it is not listed, and the call does nothing.
  if (s->next == nullptr || s->prev == nullptr) return;
  if (s->next == tail_marker(ctx)) {
    if (s->prev == head_marker(ctx)) {
      // It was the sole entry. An empty list has null ends, not markers, and list_add_head tests
      // for that.
      ctx->session_cache_head = nullptr;
      ctx->session_cache_tail = nullptr;
    } else {
      ctx->session_cache_tail = s->prev;
      s->prev->next = tail_marker(ctx);
    }
  } else if (s->prev == head_marker(ctx)) {
    ctx->session_cache_head = s->next;
    s->next->prev = head_marker(ctx);
  } else {
    s->next->prev = s->prev;
    s->prev->next = s->next;
  }
  // Cleared links are what marks the session as unlisted for later calls.
  s->prev = nullptr;
  s->next = nullptr;
}

// Puts the session first, unlinking it beforehand if it is already listed. With A alone in the
// list, adding B links B before A and moves the head to B, while the tail stays at A.
void list_add_head(SSL_CTX* ctx, SSL_SESSION* s) {
  if (s->next != nullptr && s->prev != nullptr) list_remove(ctx, s);
  if (ctx->session_cache_head == nullptr) {
    ctx->session_cache_head = s;
    ctx->session_cache_tail = s;
    s->prev = head_marker(ctx);
    s->next = tail_marker(ctx);
  } else {
    s->next = ctx->session_cache_head;
    s->next->prev = s;
    s->prev = head_marker(ctx);
    ctx->session_cache_head = s;
  }
}

void call_remove_cb(SSL_CTX* ctx, SSL_SESSION* s) {
  if (ctx->remove_session_cb != nullptr) frame::invoke_callback(ctx->remove_session_cb, ctx, s);
}

}  // namespace

extern "C" {

// Hashes the first four id bytes, low byte first and independent of the machine's byte order. An
// id starting 01 02 03 04 gives 0x04030201; a shorter id is padded with zeros, so the single byte
// 05 gives 5.
unsigned long ssl_session_hash(const SSL_SESSION* a) {
  unsigned char b[4] = {0, 0, 0, 0};
  std::memcpy(b, a->session_id, a->session_id_length < 4 ? a->session_id_length : 4);
  return static_cast<unsigned long>(b[0]) | static_cast<unsigned long>(b[1]) << 8 |
         static_cast<unsigned long>(b[2]) << 16 | static_cast<unsigned long>(b[3]) << 24;
}

// Zero means equal. The lengths are compared before the bytes, so memcmp stays within both ids.
int ssl_session_cmp(const SSL_SESSION* a, const SSL_SESSION* b) {
  if (a->ssl_version != b->ssl_version) return 1;
  if (a->session_id_length != b->session_id_length) return 1;
  return std::memcmp(a->session_id, b->session_id, a->session_id_length);
}

int SSL_CTX_add_session(SSL_CTX* ctx, SSL_SESSION* c) {
  // This reference belongs to the cache. It is taken up front and given back below if the session
  // turns out to be cached already or cannot be inserted.
  SSL_SESSION_up_ref(c);
  CRYPTO_THREAD_write_lock(ctx->lock);
  SSL_SESSION* s = static_cast<SSL_SESSION*>(TOLVANE_LH_insert(ctx->sessions, c));
  if (s != nullptr && s != c) {
    // An equal session made way for this one.
    list_remove(ctx, s);
    SSL_SESSION_free(s);
    s = nullptr;
  } else if (s == nullptr && TOLVANE_LH_retrieve(ctx->sessions, c) == nullptr) {
    s = c;  // the table could not grow
  }
  // Either this very session was already in the table or the insert failed. The extra reference is
  // dropped, and 0 says that nothing was added.
  if (s != nullptr) {
    SSL_SESSION_free(s);
    CRYPTO_THREAD_unlock(ctx->lock);
    return 0;
  }
  list_add_head(ctx, c);
  if (ctx->session_cache_size > 0) {
    // Evicts from the tail, the oldest entry. With a size of 2 and A, B, C added in that order,
    // adding C removes A. The lock is already held, hence the 0, and a failed removal ends the
    // loop instead of repeating it forever. A cache size of 0 skips eviction.
    while (TOLVANE_LH_num_items(ctx->sessions) > ctx->session_cache_size) {
      if (!remove_session_lock(ctx, ctx->session_cache_tail, 0)) break;
      ssl_session_stat_inc(ctx->stats.sess_cache_full);
    }
  }
  CRYPTO_THREAD_unlock(ctx->lock);
  return 1;
}

// Removes the cached session equal to c and gives 1 if there was one. A nonzero lck takes the
// context's lock here; with 0 the caller must hold it for writing.
int remove_session_lock(SSL_CTX* ctx, SSL_SESSION* c, int lck) {
  if (c == nullptr || c->session_id_length == 0) return 0;
  if (lck) CRYPTO_THREAD_write_lock(ctx->lock);
  // The entry found may be a different object with the same version and id, so the table and list
  // work on r, not on c.
  SSL_SESSION* r = static_cast<SSL_SESSION*>(TOLVANE_LH_retrieve(ctx->sessions, c));
  if (r != nullptr) {
    TOLVANE_LH_delete(ctx->sessions, r);
    list_remove(ctx, r);
  }
  // Set even when the cache has no such entry, so that c is not offered for resumption again.
  c->not_resumable = 1;
  if (lck) CRYPTO_THREAD_unlock(ctx->lock);
  call_remove_cb(ctx, c);
  if (r == nullptr) return 0;
  // Drops the cache's reference last, as c may be the same object and the callback still needs it.
  SSL_SESSION_free(r);
  return 1;
}

int SSL_CTX_drop_session(SSL_CTX* ctx, SSL_SESSION* c) { return remove_session_lock(ctx, c, 1); }

// Gives a session that the caller must release, or null. The internal table is tried first, then
// the application's callback.
SSL_SESSION* lookup_sess_in_cache(SSL* s, const unsigned char* sess_id, std::size_t sess_id_len) {
  SSL_CTX* sctx = s->session_ctx;
  SSL_SESSION* ret = nullptr;
  if ((sctx->session_cache_mode & SSL_SESS_CACHE_NO_INTERNAL_LOOKUP) == 0) {
    if (sess_id_len > SSL_MAX_SSL_SESSION_ID_LENGTH) return nullptr;
    // A throwaway key on the stack: the version, id and id length are all that the hash and the
    // comparison read. The length check above keeps the copy inside its array.
    SSL_SESSION key;
    std::memset(&key, 0, sizeof(key));
    key.ssl_version = s->version;
    key.session_id_length = static_cast<std::uint32_t>(sess_id_len);
    if (sess_id_len > 0) std::memcpy(key.session_id, sess_id, sess_id_len);
    CRYPTO_THREAD_read_lock(sctx->lock);
    ret = static_cast<SSL_SESSION*>(TOLVANE_LH_retrieve(sctx->sessions, &key));
    // The reference is taken before another task can remove the session.
    if (ret != nullptr) SSL_SESSION_up_ref(ret);
    CRYPTO_THREAD_unlock(sctx->lock);
    if (ret == nullptr) ssl_session_stat_inc(sctx->stats.sess_miss);
  }
  if (ret == nullptr && sctx->get_session_cb != nullptr) {
    // The callback may set copy to 0 to hand over a reference of its own; otherwise one is added
    // for the caller.
    int copy = 1;
    ret = frame::invoke_callback(sctx->get_session_cb, s, sess_id, static_cast<int>(sess_id_len),
                                 &copy);
    if (ret != nullptr) {
      ssl_session_stat_inc(sctx->stats.sess_cb_hit);
      if (copy) SSL_SESSION_up_ref(ret);
      if ((sctx->session_cache_mode & SSL_SESS_CACHE_NO_INTERNAL_STORE) == 0) {
        // The cache takes its own reference in this call, so the caller's remains whether or not
        // the insert succeeds.
        SSL_CTX_add_session(sctx, ret);
      }
    }
  }
  return ret;
}

// Removes the sessions that have expired at time t; a t of 0 removes them all.
void SSL_CTX_flush_sessions(SSL_CTX* ctx, long t) {
  if (ctx->sessions == nullptr) return;
  CRYPTO_THREAD_write_lock(ctx->lock);
  // First take every expired session out of the table and the list, then
  // hand each to the removal callback: a callback that re-enters the cache
  // finds it consistent and cannot disturb the walk.
  SSL_SESSION* gone = nullptr;
  SSL_SESSION* s = ctx->session_cache_head;
  while (s != nullptr && s != tail_marker(ctx)) {
    // Saved first, because list_remove clears the session's links.
    SSL_SESSION* next = s->next;
    if (t == 0 || ssl_session_expired(s, t)) {
      TOLVANE_LH_delete(ctx->sessions, s);
      list_remove(ctx, s);
      s->not_resumable = 1;
      s->next = gone;  // unlisted: prev stays null
      gone = s;
    }
    s = next;
  }
  while (gone != nullptr) {
    s = gone;
    gone = s->next;
    // The link was borrowed for the private chain. It is cleared so that the callback receives a
    // session that is properly unlisted.
    s->next = nullptr;
    call_remove_cb(ctx, s);
    // Gives up the reference that the table held; the session survives if a connection still uses
    // it.
    SSL_SESSION_free(s);
  }
  CRYPTO_THREAD_unlock(ctx->lock);
}

}  // extern "C"
