// The session cache of a context: insertion, eviction, lookups, removal,
// flushes and the callbacks around them.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <ctime>
#include <thread>
#include <vector>

#include "tests/ssl/sess_fixture.h"

namespace {

using sess_test::make_session;
using sess_test::session_ptr;

class SessCacheTest : public sess_test::SessTest {
 protected:
  // The sessions of the list, newest first, checked against the links.
  std::vector<SSL_SESSION*> listed() {
    std::vector<SSL_SESSION*> out;
    // The list ends are marked by the addresses of the context's own head and tail fields, cast to
    // sessions: the newest session's prev points at the first, the oldest one's next at the
    // second. Here they are compared and not dereferenced. An empty list has null in both fields.
    SSL_SESSION* prev_marker = reinterpret_cast<SSL_SESSION*>(&ctx()->session_cache_head);
    SSL_SESSION* tail_marker = reinterpret_cast<SSL_SESSION*>(&ctx()->session_cache_tail);
    SSL_SESSION* expected_prev = prev_marker;
    for (SSL_SESSION* s = ctx()->session_cache_head; s != nullptr && s != tail_marker;
         s = s->next) {
      EXPECT_EQ(s->prev, expected_prev);
      expected_prev = s;
      out.push_back(s);
    }
    EXPECT_EQ(ctx()->session_cache_tail, out.empty() ? nullptr : out.back());
    return out;
  }
  // A hit carries a reference of its own, which the caller must give back with SSL_SESSION_free.
  SSL_SESSION* lookup(const SSL_SESSION* key) {
    return lookup_sess_in_cache(ssl(), key->session_id, key->session_id_length);
  }
};

TEST_F(SessCacheTest, TheOldestSessionsMakeWayWhenTheCacheIsFull) {
  SSL_CTX_ctrl(ctx(), SSL_CTRL_SET_SESS_CACHE_SIZE, 2, nullptr);
  session_ptr a = make_session(0x303, 1), b = make_session(0x303, 2), c = make_session(0x303, 3);
  EXPECT_EQ(SSL_CTX_add_session(ctx(), a.get()), 1);
  EXPECT_EQ(SSL_CTX_add_session(ctx(), b.get()), 1);
  EXPECT_EQ(SSL_CTX_add_session(ctx(), c.get()), 1);
  EXPECT_EQ(cached(), 2);
  EXPECT_EQ(stat(SSL_CTRL_SESS_CACHE_FULL), 1);
  EXPECT_EQ(listed(), (std::vector<SSL_SESSION*>{c.get(), b.get()}));
  // One reference is the test's own, so the cache has let go of a; the flag and the null link show
  // that it was also marked and unlinked.
  EXPECT_EQ(a->references, 1);
  EXPECT_EQ(a->not_resumable, 1);
  EXPECT_EQ(a->next, nullptr);

  // Adding a cached session again changes nothing and keeps one reference.
  EXPECT_EQ(SSL_CTX_add_session(ctx(), b.get()), 0);
  EXPECT_EQ(b->references, 2);
  EXPECT_EQ(listed(), (std::vector<SSL_SESSION*>{c.get(), b.get()}));
}

// Equal means the same version and id in two different objects. The cache lets go of the old one
// and puts the new one at the front, and the count stays at 2, so the swap costs no other entry
// its place.
TEST_F(SessCacheTest, AnEqualSessionReplacesTheCachedOne) {
  session_ptr old_one = make_session(0x303, 9), other = make_session(0x303, 8);
  session_ptr new_one = make_session(0x303, 9);
  ASSERT_EQ(SSL_CTX_add_session(ctx(), old_one.get()), 1);
  ASSERT_EQ(SSL_CTX_add_session(ctx(), other.get()), 1);
  EXPECT_EQ(SSL_CTX_add_session(ctx(), new_one.get()), 1);
  EXPECT_EQ(cached(), 2);
  EXPECT_EQ(old_one->references, 1);
  EXPECT_EQ(listed(), (std::vector<SSL_SESSION*>{new_one.get(), other.get()}));
  SSL_SESSION* found = lookup(new_one.get());
  EXPECT_EQ(found, new_one.get());
  SSL_SESSION_free(found);
  // A connection of another protocol version has other keys.
  ssl()->version = 0x302;
  EXPECT_EQ(lookup(new_one.get()), nullptr);
}

TEST_F(SessCacheTest, HashAndEqualityFollowTheIdAndVersion) {
  const unsigned char id[] = {0x01, 0x02, 0x03, 0x04, 0x05};
  session_ptr a = make_session(0x303, id, 5), b = make_session(0x303, id, 2);
  // The hash is the first four id bytes read little-endian, 01 02 03 04 giving 0x04030201; the
  // fifth does not count. An id of two bytes is padded with zeros to 0x0201.
  EXPECT_EQ(ssl_session_hash(a.get()), 0x04030201ul);
  EXPECT_EQ(ssl_session_hash(b.get()), 0x0201ul);
  EXPECT_NE(ssl_session_cmp(a.get(), b.get()), 0);
  session_ptr c = make_session(0x302, id, 5), d = make_session(0x303, id, 5);
  EXPECT_NE(ssl_session_cmp(a.get(), c.get()), 0);
  EXPECT_EQ(ssl_session_cmp(a.get(), d.get()), 0);
}

TEST_F(SessCacheTest, LookupsCountMissesAndHitsTakeAReference) {
  session_ptr a = make_session(0x303, 4);
  EXPECT_EQ(lookup(a.get()), nullptr);
  EXPECT_EQ(stat(SSL_CTRL_SESS_MISSES), 1);
  ASSERT_EQ(SSL_CTX_add_session(ctx(), a.get()), 1);
  SSL_SESSION* found = lookup(a.get());
  ASSERT_EQ(found, a.get());
  // The test, the cache and the lookup hold one each.
  EXPECT_EQ(a->references, 3);
  SSL_SESSION_free(found);
  unsigned char long_id[33] = {4};
  EXPECT_EQ(lookup_sess_in_cache(ssl(), long_id, sizeof(long_id)), nullptr);
  EXPECT_EQ(SSL_has_matching_session_id(ssl(), a->session_id, a->session_id_length), 1);
  EXPECT_EQ(SSL_has_matching_session_id(ssl(), long_id, 33), 0);
}

// The application's cache behind get_session_cb, by mode bit.
SSL_SESSION* app_session = nullptr;
int app_lookups = 0;
int app_copy = 1;
// Ignores the id and answers with app_session. The value put in copy decides where the caller's
// reference comes from: 1 lets the library take one, 0 hands over one the application already
// holds.
SSL_SESSION* app_get(SSL*, const unsigned char*, int, int* copy) {
  ++app_lookups;
  *copy = app_copy;
  return app_session;
}

TEST_F(SessCacheTest, TheApplicationCacheAnswersWhatTheInternalOneDoesNot) {
  session_ptr a = make_session(0x303, 6);
  app_session = a.get();
  app_lookups = 0;
  app_copy = 1;
  SSL_CTX_sess_set_get_cb(ctx(), app_get);
  ASSERT_EQ(SSL_CTX_sess_get_get_cb(ctx()), app_get);
  // Two lookups of one id per mode. In plain server mode the first misses, asks the application
  // and stores the answer, and the second is served inside: 1, 1, 1. With 0x100 the internal cache
  // is not searched, so the application is asked twice and no miss is counted, yet the session is
  // stored. With 0x200 it is searched but nothing is stored, hence two misses. 0x300 combines
  // both.
  const struct {
    long mode;
    int lookups;  // of the application cache, after two lookups
    long stored;
    long misses;
  } cases[] = {
      {SSL_SESS_CACHE_SERVER, 1, 1, 1},
      {SSL_SESS_CACHE_SERVER | 0x100, 2, 1, 0},
      {SSL_SESS_CACHE_SERVER | 0x200, 2, 0, 2},
      {SSL_SESS_CACHE_SERVER | 0x300, 2, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    SSL_CTX_flush_sessions(ctx(), 0);
    std::memset(&ctx()->stats, 0, sizeof(ctx()->stats));
    app_lookups = 0;
    SSL_CTX_ctrl(ctx(), SSL_CTRL_SET_SESS_CACHE_MODE, c.mode, nullptr);
    for (int i = 0; i < 2; ++i) {
      SSL_SESSION* found = lookup(a.get());
      ASSERT_EQ(found, a.get());
      SSL_SESSION_free(found);
    }
    EXPECT_EQ(app_lookups, c.lookups);
    EXPECT_EQ(cached(), c.stored);
    EXPECT_EQ(stat(SSL_CTRL_SESS_MISSES), c.misses);
    EXPECT_EQ(stat(SSL_CTRL_SESS_CB_HIT), c.lookups);
  }
  SSL_CTX_flush_sessions(ctx(), 0);
  EXPECT_EQ(a->references, 1);
  // Without copy the callback hands its own reference over.
  app_copy = 0;
  // The extra reference is the one the callback gives away. The last mode stores nothing, so the
  // count stays at 2: the test's own and the one found.
  SSL_SESSION_up_ref(a.get());
  SSL_SESSION* found = lookup(a.get());
  EXPECT_EQ(a->references, 2);
  SSL_SESSION_free(found);
  SSL_CTX_sess_set_get_cb(ctx(), nullptr);
}

// The removal callback's calls, and what it does to the cache.
std::vector<SSL_SESSION*> removed;
SSL_SESSION* re_add = nullptr;
// Above 0 while on_remove is inside its own calls, which stops the nested drop from starting
// another round.
int remove_depth = 0;
void on_remove(SSL_CTX* ctx, SSL_SESSION* s) {
  removed.push_back(s);
  if (re_add != nullptr && remove_depth == 0) {
    // Re-entering the cache under the flush's lock: the lock nests.
    ++remove_depth;
    SSL_CTX_add_session(ctx, re_add);
    SSL_CTX_drop_session(ctx, s);
    SSL_CTX_flush_sessions(ctx, 1);
    --remove_depth;
  }
}

TEST_F(SessCacheTest, FlushingWithTimeZeroEmptiesTheCacheThroughTheCallback) {
  removed.clear();
  re_add = nullptr;
  SSL_CTX_sess_set_remove_cb(ctx(), on_remove);
  ASSERT_EQ(SSL_CTX_sess_get_remove_cb(ctx()), on_remove);
  session_ptr a = make_session(0x303, 1), b = make_session(0x303, 2);
  ASSERT_EQ(SSL_CTX_add_session(ctx(), a.get()), 1);
  ASSERT_EQ(SSL_CTX_add_session(ctx(), b.get()), 1);
  SSL_CTX_flush_sessions(ctx(), 0);
  EXPECT_EQ(cached(), 0);
  EXPECT_EQ(listed(), std::vector<SSL_SESSION*>{});
  EXPECT_EQ(removed.size(), 2u);
  EXPECT_EQ(a->references, 1);
  EXPECT_EQ(a->not_resumable, 1);
  EXPECT_EQ(b->not_resumable, 1);
  // Dropping a session that is not cached still tells the callback.
  EXPECT_EQ(SSL_CTX_drop_session(ctx(), a.get()), 0);
  EXPECT_EQ(removed.size(), 3u);
  // A session without an id is turned away before the callback, so the count of calls stays at 3.
  session_ptr no_id(SSL_SESSION_new());
  EXPECT_EQ(SSL_CTX_drop_session(ctx(), no_id.get()), 0);
  EXPECT_EQ(removed.size(), 3u);
  SSL_CTX_sess_set_remove_cb(ctx(), nullptr);
}

// Each removed session is recorded once by the flush and once more by the nested drop, giving four
// records for a and b. keep is added by the first callback and found already cached by the second.
// The reference counts show that the nested drops did not release a session twice.
TEST_F(SessCacheTest, ARemovalCallbackMayReenterTheCache) {
  removed.clear();
  session_ptr a = make_session(0x303, 1), b = make_session(0x303, 2), keep = make_session(0x303, 3);
  re_add = keep.get();
  SSL_CTX_sess_set_remove_cb(ctx(), on_remove);
  ASSERT_EQ(SSL_CTX_add_session(ctx(), a.get()), 1);
  ASSERT_EQ(SSL_CTX_add_session(ctx(), b.get()), 1);
  SSL_CTX_flush_sessions(ctx(), 0);
  // The re-added session stays (time 1 lies before its start).
  EXPECT_EQ(listed(), std::vector<SSL_SESSION*>{keep.get()});
  EXPECT_EQ(removed.size(), 4u);  // a and b, each dropped again inside
  EXPECT_EQ(a->references, 1);
  EXPECT_EQ(b->references, 1);
  // Cleared first, or the next flush would add keep again while removing it.
  re_add = nullptr;
  SSL_CTX_flush_sessions(ctx(), 0);
  SSL_CTX_sess_set_remove_cb(ctx(), nullptr);
}

// One expiry rule: a session goes when more than its lifetime has passed
// since its start, in 64-bit arithmetic.
TEST_F(SessCacheTest, FlushesRemoveExactlyTheExpiredSessions) {
  const long now = static_cast<long>(std::time(nullptr));
  // A session goes when start plus timeout lies before now: now - 100 + 50 is 50 seconds past, so
  // it goes, while now - 100 + 100 equals now and stays. The last row adds up to 0xFFFFFEFF, which
  // a signed 32-bit sum would turn negative and so expire.
  const struct {
    long start;
    long timeout;
    bool expired;
  } cases[] = {
      {now - 100, 50, true},
      {now - 100, 100, false},
      {now - 100, 101, false},
      {now, 0x7FFFFFFF, false},       // a long lifetime does not wrap
      {now - 10, 0x7FFFFFFF, false},
      {0x7FFFFF00, 0x7FFFFFFF, false},
  };
  std::vector<session_ptr> sessions;
  for (unsigned i = 0; i < std::size(cases); ++i) {
    sessions.push_back(make_session(0x303, static_cast<unsigned char>(i + 1)));
    SSL_SESSION_set_time(sessions.back().get(), cases[i].start);
    SSL_SESSION_set_timeout(sessions.back().get(), cases[i].timeout);
    ASSERT_EQ(SSL_CTX_add_session(ctx(), sessions.back().get()), 1);
  }
  // The same now as in the table, so the boundary rows do not depend on how long the set-up took.
  SSL_CTX_flush_sessions(ctx(), now);
  for (unsigned i = 0; i < std::size(cases); ++i) {
    SSL_SESSION* found = lookup(sessions[i].get());
    EXPECT_EQ(found == nullptr, cases[i].expired) << i;
    SSL_SESSION_free(found);
  }
}

// Four tasks look sessions up while the test's task adds and removes
// sessions; each lookup that finds one holds a reference.
TEST_F(SessCacheTest, LookupsFromFourTasksDuringInserts) {
  constexpr int sessions_count = 64;
  std::vector<session_ptr> sessions;
  for (int i = 0; i < sessions_count; ++i) sessions.push_back(make_session(0x303, static_cast<unsigned char>(i)));
  std::atomic<bool> done{false};
  std::atomic<int> found{0};
  std::atomic<int> started{0};
  std::vector<std::thread> tasks;
  SSL* s = ssl();
  for (int t = 0; t < 4; ++t) {
    tasks.emplace_back([&, t] {
      opener().run_in_task([&, t] {
        ++started;
        int i = t;
        while (!done.load()) {
          const SSL_SESSION* key = sessions[static_cast<std::size_t>(i++ % sessions_count)].get();
          SSL_SESSION* hit = lookup_sess_in_cache(s, key->session_id, key->session_id_length);
          if (hit != nullptr) {
            EXPECT_EQ(hit, key);
            ++found;
            SSL_SESSION_free(hit);
          }
        }
      });
    });
  }
  while (started.load() < 4) std::this_thread::yield();
  for (int round = 0; round < 200; ++round) {
    for (auto& x : sessions) SSL_CTX_add_session(ctx(), x.get());
    // Dropping the even ones leaves 32 sessions cached from the first round on, so lookups have
    // something to hit while the other 32 come and go under them.
    for (int i = 0; i < sessions_count; i += 2) SSL_CTX_drop_session(ctx(), sessions[static_cast<std::size_t>(i)].get());
  }
  done = true;
  for (auto& t : tasks) t.join();
  SSL_CTX_flush_sessions(ctx(), 0);
  // With the tasks joined and the cache emptied, the test's reference must be the last one; a
  // higher count would mean that a lookup or an insert leaked one.
  for (auto& x : sessions) EXPECT_EQ(x->references, 1);
  EXPECT_GT(found.load(), 0);
}

}  // namespace
