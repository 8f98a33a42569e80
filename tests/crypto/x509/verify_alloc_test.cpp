// Every failed allocation of the verification records reports "malloc
// failure" under the operation that made it and leaves nothing behind.
#include <gtest/gtest.h>

#include "support/counting_allocator.h"
#include "support/opener_fixture.h"
#include "tolvane/err.h"
#include "tolvane/x509_vfy.h"

namespace {

using qz_test::counting_allocator;

// Puts the counting allocator in place before each test and triggers the one-time allocations
// early, so that later counts cover only the record under test.
class VerifyAllocTest : public qz_test::OpenerTest {
 protected:
  void SetUp() override {
    OpenerTest::SetUp();
    ASSERT_TRUE(counting_allocator::install());
    // The task's error state and the error texts come on first use.
    int t = 0;
    // Id 999 is unknown, so this call raises an error and thereby creates the error state. Without
    // it those blocks would be counted as leaks of the first record tried.
    X509_TRUST_set(&t, 999);
    ERR_clear_error();
  }
};

int no_check(X509_TRUST*, X509*, int) { return X509_TRUST_UNTRUSTED; }

TEST_F(VerifyAllocTest, EachRecordFailsWhole) {
  // Each entry makes one record, frees it and tells whether making it worked. The function code is
  // the one that the last queued error must name when it didn't.
  struct {
    const char* name;
    bool (*make_and_free)();
    int function;
  } records[] = {
      {"parameters",
       [] {
         X509_VERIFY_PARAM* p = X509_VERIFY_PARAM_new();
         X509_VERIFY_PARAM_free(p);
         return p != nullptr;
       },
       X509_F_X509_VERIFY_PARAM_NEW},
      {"store",
       [] {
         X509_STORE* s = X509_STORE_new();
         X509_STORE_free(s);
         return s != nullptr;
       },
       X509_F_X509_STORE_NEW},
      {"context",
       [] {
         X509_STORE_CTX* c = X509_STORE_CTX_new();
         // Init is tried only on a context that exists, while the free below runs in either case.
         const bool made = c != nullptr && X509_STORE_CTX_init(c, nullptr, nullptr, nullptr) == 1;
         X509_STORE_CTX_free(c);
         return made;
       },
       X509_F_X509_STORE_CTX_INIT},
      {"lookup method",
       [] {
         X509_LOOKUP_METHOD* m = X509_LOOKUP_meth_new("method");
         X509_LOOKUP_meth_free(m);
         return m != nullptr;
       },
       X509_F_X509_LOOKUP_METH_NEW},
      {"object",
       [] {
         X509_OBJECT* o = X509_OBJECT_new();
         X509_OBJECT_free(o);
         return o != nullptr;
       },
       X509_F_X509_OBJECT_NEW},
      {"trust",
       [] {
         const bool made = X509_TRUST_add(9, 0, no_check, "nine", 0, nullptr) == 1;
         const bool listed = X509_TRUST_get_by_id(9) >= 0;
         // Runs whether or not the addition worked, because a listed record would otherwise still
         // count as live blocks.
         X509_TRUST_cleanup();
         return made && listed;
       },
       X509_F_X509_TRUST_ADD},
  };
  for (const auto& r : records) {
    // Lets one more allocation succeed on each pass until the record can be made. If it needs
    // three, passes 0, 1 and 2 fail at the first, second and third allocation, and pass 3 succeeds
    // and leaves the loop.
    for (int succeeding = 0;; ++succeeding) {
      counting_allocator::live_blocks = 0;
      ERR_clear_error();
      counting_allocator::allocations_left = succeeding;
      const bool made = r.make_and_free();
      // Lifts the limit before anything else is called, so that reading the errors isn't starved
      // as well.
      counting_allocator::allocations_left = -1;
      // Stands before the break, so the successful pass is checked for leftovers too.
      EXPECT_EQ(counting_allocator::live_blocks, 0) << r.name << " " << succeeding;
      if (made) break;
      // ERR_get_error hands out the oldest error first. Draining the queue leaves the newest in
      // last and empties it for the next pass.
      unsigned long last = 0;
      while (unsigned long e = ERR_get_error()) last = e;
      const int func = ERR_GET_FUNC(last);
      // A context also reports its own allocation.
      const bool expected = func == r.function || (r.function == X509_F_X509_STORE_CTX_INIT &&
                                                   func == X509_F_X509_STORE_CTX_NEW);
      EXPECT_TRUE(expected) << r.name << " " << succeeding << ": " << func;
      EXPECT_EQ(ERR_GET_REASON(last), ERR_R_MALLOC_FAILURE) << r.name << " " << succeeding;
      // The loop has no end condition of its own; this stops a record that still fails with 100
      // allocations granted.
      ASSERT_LT(succeeding, 100) << r.name;
    }
  }
}

// The very first allocation fails, and the store must stay empty. Adding the same certificate to
// the same store then works, so the failure left neither of them unusable.
TEST_F(VerifyAllocTest, AFailedAdditionLeavesTheCacheAsItWas) {
  X509_STORE* store = X509_STORE_new();
  ASSERT_NE(store, nullptr);
  X509* x = X509_new();
  counting_allocator::allocations_left = 0;
  EXPECT_EQ(X509_STORE_add_cert(store, x), 0);
  counting_allocator::allocations_left = -1;
  unsigned long last = 0;
  while (unsigned long e = ERR_get_error()) last = e;
  EXPECT_EQ(last, ERR_PACK(ERR_LIB_X509, X509_F_X509_STORE_ADD_CERT, ERR_R_MALLOC_FAILURE));
  EXPECT_EQ(sk_X509_OBJECT_num(X509_STORE_get0_objects(store)), 0);
  EXPECT_EQ(X509_STORE_add_cert(store, x), 1);
  EXPECT_EQ(sk_X509_OBJECT_num(X509_STORE_get0_objects(store)), 1);
  // Drops only the test's own reference; the store holds another one for its cached object.
  X509_free(x);
  X509_STORE_free(store);
}

}  // namespace
