// The session record: its defaults, accessors, copies and release.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>

#include "support/counting_allocator.h"
#include "support/raised_error.h"
#include "support/wipe_checking_allocator.h"
#include "tests/ssl/sess_fixture.h"

namespace {

using qz_test::raised_error;
using sess_test::session_ptr;

using SessObjectTest = qz_test::OpenerTest;

// Checks the session record by itself, with no connection or context: defaults, length limits,
// ownership of stored values, copying and release. filled_session builds a record with the
// optional owned values set, and both copy tests use it, one to tell copied values from shared
// ones, the other to make allocations fail along the way. The last two tests install a special
// allocator before they create their session, so that its blocks are the ones counted or checked.
TEST_F(SessObjectTest, ANewSessionHasItsDefaults) {
  // The clock is read before and after creation, so a second that passes in between cannot fail
  // the test.
  const long before = static_cast<long>(std::time(nullptr));
  session_ptr s(SSL_SESSION_new());
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(SSL_SESSION_get_timeout(s.get()), 304);
  EXPECT_EQ(s->verify_result, 1);
  EXPECT_EQ(s->references, 1);
  EXPECT_GE(SSL_SESSION_get_time(s.get()), before);
  EXPECT_LE(SSL_SESSION_get_time(s.get()), static_cast<long>(std::time(nullptr)));
  EXPECT_EQ(SSL_SESSION_is_resumable(s.get()), 0);
  EXPECT_EQ(SSL_SESSION_has_ticket(s.get()), 0);
  // Taking and dropping a reference goes 1, 2, 1, so the record is still alive when its count is
  // read.
  EXPECT_EQ(SSL_SESSION_up_ref(s.get()), 1);
  SSL_SESSION_free(s.get());
  EXPECT_EQ(s->references, 1);
}

TEST_F(SessObjectTest, IdsAndIdContextsHoldAtMost32Bytes) {
  session_ptr s(SSL_SESSION_new());
  unsigned char bytes[33];
  // The values 1 to 33 are all different and not zero, so shifted or unset bytes show up in the
  // comparisons.
  for (unsigned i = 0; i < sizeof(bytes); ++i) bytes[i] = static_cast<unsigned char>(i + 1);
  EXPECT_EQ(SSL_SESSION_set1_id(s.get(), bytes, 33), 0);
  EXPECT_EQ(qz_test::last_raised_error(),
            (raised_error{ERR_LIB_SSL, SSL_F_SSL_SESSION_SET1_ID, SSL_R_SSL_SESSION_ID_TOO_LONG,
                          "ssl/ssl_sess_access"}));
  EXPECT_EQ(SSL_SESSION_set1_id_context(s.get(), bytes, 33), 0);
  EXPECT_EQ(qz_test::last_raised_error(),
            (raised_error{ERR_LIB_SSL, SSL_F_SSL_SESSION_SET1_ID_CONTEXT,
                          SSL_R_SSL_SESSION_ID_CONTEXT_TOO_LONG, "ssl/ssl_sess_access"}));
  ERR_clear_error();
  // The stale 99 must be overwritten: the refused 33-byte id has left the session with an empty
  // one.
  unsigned int len = 99;
  SSL_SESSION_get_id(s.get(), &len);
  EXPECT_EQ(len, 0u);

  ASSERT_EQ(SSL_SESSION_set1_id(s.get(), bytes, 32), 1);
  // Starting one byte later gives the context 2 to 33 while the id holds 1 to 32, so a mix-up of
  // the two fields would be noticed.
  ASSERT_EQ(SSL_SESSION_set1_id_context(s.get(), bytes + 1, 32), 1);
  const unsigned char* id = SSL_SESSION_get_id(s.get(), &len);
  EXPECT_EQ(len, 32u);
  EXPECT_EQ(std::memcmp(id, bytes, 32), 0);
  // The session's own bytes, shortened.
  ASSERT_EQ(SSL_SESSION_set1_id(s.get(), id, 4), 1);
  EXPECT_EQ(std::memcmp(SSL_SESSION_get_id(s.get(), &len), bytes, 4), 0);
  EXPECT_EQ(len, 4u);
  // Shortening the id to 4 bytes must leave the context's length and bytes alone.
  const unsigned char* ctx = SSL_SESSION_get0_id_context(s.get(), &len);
  EXPECT_EQ(len, 32u);
  EXPECT_EQ(std::memcmp(ctx, bytes + 1, 32), 0);
  EXPECT_EQ(SSL_SESSION_is_resumable(s.get()), 1);
  // The flag overrides the id: the session still has 4 id bytes but no longer counts as resumable.
  s->not_resumable = 1;
  EXPECT_EQ(SSL_SESSION_is_resumable(s.get()), 0);
}

TEST_F(SessObjectTest, OwnedValuesAreReplacedAndCleared) {
  session_ptr s(SSL_SESSION_new());
  ASSERT_EQ(SSL_SESSION_set1_hostname(s.get(), "example.org"), 1);
  EXPECT_STREQ(SSL_SESSION_get0_hostname(s.get()), "example.org");
  // Null removes the stored name and counts as success.
  ASSERT_EQ(SSL_SESSION_set1_hostname(s.get(), nullptr), 1);
  EXPECT_EQ(SSL_SESSION_get0_hostname(s.get()), nullptr);

  const unsigned char proto[] = {'h', '2'};
  const unsigned char* alpn = nullptr;
  size_t len = 0;
  ASSERT_EQ(SSL_SESSION_set1_alpn_selected(s.get(), proto, 2), 1);
  SSL_SESSION_get0_alpn_selected(s.get(), &alpn, &len);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(alpn), len), "h2");
  // A length of zero clears the value even though the pointer is valid.
  ASSERT_EQ(SSL_SESSION_set1_alpn_selected(s.get(), proto, 0), 1);
  SSL_SESSION_get0_alpn_selected(s.get(), &alpn, &len);
  EXPECT_EQ(alpn, nullptr);
  EXPECT_EQ(len, 0u);

  void* data = nullptr;
  ASSERT_EQ(SSL_SESSION_set1_ticket_appdata(s.get(), "app", 3), 1);
  ASSERT_EQ(SSL_SESSION_get0_ticket_appdata(s.get(), &data, &len), 1);
  EXPECT_EQ(std::string(static_cast<const char*>(data), len), "app");
  // Null data clears the value although the length says 3.
  ASSERT_EQ(SSL_SESSION_set1_ticket_appdata(s.get(), nullptr, 3), 1);
  SSL_SESSION_get0_ticket_appdata(s.get(), &data, &len);
  EXPECT_EQ(data, nullptr);

  len = 7;
  // The ticket pointer may be left out when just the length is wanted; the stale 7 becomes 0.
  SSL_SESSION_get0_ticket(s.get(), nullptr, &len);
  EXPECT_EQ(len, 0u);
  // The two setters answer differently: this one returns the time it set, the timeout setter
  // returns 1. Without a session all four calls give 0.
  EXPECT_EQ(SSL_SESSION_set_time(s.get(), 1234), 1234);
  EXPECT_EQ(SSL_SESSION_set_timeout(s.get(), 99), 1);
  EXPECT_EQ(SSL_SESSION_get_time(s.get()), 1234);
  EXPECT_EQ(SSL_SESSION_get_timeout(s.get()), 99);
  EXPECT_EQ(SSL_SESSION_get_time(nullptr), 0);
  EXPECT_EQ(SSL_SESSION_set_time(nullptr, 5), 0);
  EXPECT_EQ(SSL_SESSION_get_timeout(nullptr), 0);
  EXPECT_EQ(SSL_SESSION_set_timeout(nullptr, 5), 0);
}

// A filled session with a certificate, a chain and every owned value.
session_ptr filled_session() {
  session_ptr s = sess_test::make_session(0x303, 7);
  s->peer = X509_new();
  s->peer_chain = sk_X509_new_null();
  X509* in_chain = X509_new();
  // The stack stores the pointer without adding a reference, so the one from X509_new now belongs
  // to the chain and is not freed here.
  sk_X509_push(s->peer_chain, in_chain);
  // The texts and the ticket come from the library's allocator because releasing the session frees
  // them through it; literals must not be stored here.
  s->psk_identity = CRYPTO_strdup("id", "test", 0);
  s->psk_identity_hint = CRYPTO_strdup("hint", "test", 0);
  s->srp_username = CRYPTO_strdup("user", "test", 0);
  SSL_SESSION_set1_hostname(s.get(), "host");
  SSL_SESSION_set1_alpn_selected(s.get(), reinterpret_cast<const unsigned char*>("h2"), 2);
  SSL_SESSION_set1_ticket_appdata(s.get(), "data", 4);
  s->ext.tick = static_cast<unsigned char*>(CRYPTO_memdup("ticket", 6, "test", 0));
  s->ext.ticklen = 6;
  s->ext.tick_lifetime_hint = 600;
  s->master_key_length = 48;
  std::memset(s->master_key, 0xab, 48);
  return s;
}

TEST_F(SessObjectTest, CopiesOwnTheirValuesAndShareCertificates) {
  session_ptr s = filled_session();
  ASSERT_NE(s, nullptr);
  // The second argument of ssl_session_dup says whether the ticket is copied too; everything
  // checked before the branch must hold either way.
  for (int ticket : {1, 0}) {
    SCOPED_TRACE(ticket);
    session_ptr c(ssl_session_dup(s.get(), ticket));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->references, 1);
    EXPECT_NE(c->lock, s->lock);
    // A copy is in no cache list, whatever the original's links are.
    EXPECT_EQ(c->prev, nullptr);
    EXPECT_EQ(c->next, nullptr);
    EXPECT_EQ(c->peer, s->peer);
    ASSERT_EQ(sk_X509_num(c->peer_chain), 1);
    // The copy has a stack of its own, but the entry in it is the same X509 object.
    EXPECT_NE(c->peer_chain, s->peer_chain);
    EXPECT_EQ(sk_X509_value(c->peer_chain, 0), sk_X509_value(s->peer_chain, 0));
    const std::pair<const char*, const char*> texts[] = {
        {c->psk_identity, s->psk_identity},
        {c->psk_identity_hint, s->psk_identity_hint},
        {c->srp_username, s->srp_username},
        {c->ext.hostname, s->ext.hostname},
    };
    for (const auto& [copy, original] : texts) {
      EXPECT_NE(copy, original);
      EXPECT_STREQ(copy, original);
    }
    EXPECT_NE(c->ext.alpn_selected, s->ext.alpn_selected);
    EXPECT_EQ(std::memcmp(c->ext.alpn_selected, "h2", 2), 0);
    EXPECT_EQ(std::memcmp(c->ticket_appdata, "data", 4), 0);
    EXPECT_EQ(std::memcmp(c->master_key, s->master_key, 48), 0);
    if (ticket) {
      EXPECT_NE(c->ext.tick, s->ext.tick);
      EXPECT_EQ(c->ext.ticklen, 6u);
      EXPECT_EQ(c->ext.tick_lifetime_hint, 600u);
    } else {
      // Without the ticket its length and lifetime hint are reset as well: 6 and 600 become 0.
      EXPECT_EQ(c->ext.tick, nullptr);
      EXPECT_EQ(c->ext.ticklen, 0u);
      EXPECT_EQ(c->ext.tick_lifetime_hint, 0u);
    }
  }
  // The public call keeps the ticket, like the internal one with 1.
  session_ptr public_copy(SSL_SESSION_dup(s.get()));
  ASSERT_NE(public_copy, nullptr);
  EXPECT_EQ(public_copy->ext.ticklen, 6u);
}

// Every allocation of a copy may fail: an error, and nothing is left.
TEST_F(SessObjectTest, CopyAllocationFailuresLeaveNothing) {
  using qz_test::counting_allocator;
  ASSERT_TRUE(counting_allocator::install());
  session_ptr s = filled_session();
  ASSERT_NE(s, nullptr);
  // The task's error queue exists before the first failure.
  ERR_put_error(ERR_LIB_SSL, 0, ERR_R_MALLOC_FAILURE, "test", 0);
  // Were the queue first created inside the loop, its memory could fail to allocate or look like a
  // block left behind.
  ERR_clear_error();
  // Round n lets n allocations succeed and fails the next: round 0 fails the first, round 1 the
  // second. The first round that yields a copy ends the loop, so every earlier step has then
  // failed once.
  for (int succeeding = 0;; ++succeeding) {
    const int before = counting_allocator::live_blocks;
    counting_allocator::allocations_left = succeeding;
    SSL_SESSION* c = ssl_session_dup(s.get(), 1);
    // -1 lifts the limit before anything else runs, so the checks and the release are not affected
    // by it.
    counting_allocator::allocations_left = -1;
    if (c != nullptr) {
      SSL_SESSION_free(c);
      EXPECT_EQ(counting_allocator::live_blocks, before);
      break;
    }
    EXPECT_EQ(qz_test::last_raised_error(),
              (raised_error{ERR_LIB_SSL, SSL_F_SSL_SESSION_DUP, ERR_R_MALLOC_FAILURE,
                            "ssl/ssl_sess"}))
        << succeeding;
    ERR_clear_error();
    EXPECT_EQ(counting_allocator::live_blocks, before) << succeeding;
  }
}

TEST_F(SessObjectTest, ReleaseWipesTheMasterKeyAndId) {
  ASSERT_TRUE(qz_test::wipe_checking_allocator::install("SECRETKEYBYTES!!"));
  SSL_SESSION* s = SSL_SESSION_new();
  ASSERT_NE(s, nullptr);
  std::memcpy(s->master_key, "SECRETKEYBYTES!!", 16);
  // The pattern fills id bytes 8 to 23 while the id length stays 0, so the wipe must cover the
  // whole buffer and not just the length in use.
  std::memcpy(s->session_id + 8, "SECRETKEYBYTES!!", 16);
  s->master_key_length = 16;
  // A plain pointer is used so that the release happens here, before the allocator's count is
  // read.
  SSL_SESSION_free(s);
  EXPECT_EQ(qz_test::wipe_checking_allocator::unwiped_releases, 0);
}

}  // namespace
