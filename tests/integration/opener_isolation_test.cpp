// An application's view of two openers: each has its own globals, also
// when several threads call through both at once.
#define __USE_INLINE__
#include "proto/quorza.h"

#include <string>
#include <thread>
#include <vector>

#include "two_openers.h"

namespace {

using qz_test::TwoOpeners;

// Works two openers side by side, first from one thread and then from two, and checks that error
// queues and key-method tables stay apart. Most calls go through whichever interface IQuorza
// holds; the threaded test passes the interface explicitly instead, since IQuorza is one variable
// for both threads. The key-method test registers a record of the same type number in each opener,
// with callbacks that answer 1 and 2, so the answer tells whose record was used.
TEST_F(TwoOpeners, AnErrorRaisedThroughOneIsNotSeenThroughTheOther) {
  IQuorza = one_;
  ERR_put_error(32, 100, 65, "crypto/bio/bio_lib", 42);
  // The code packs library, function and reason: 32 << 24 is 0x20000000, 100 << 12 is 0x64000 and
  // 65 is 0x41, together 0x20064041.
  EXPECT_EQ(ERR_peek_error(), 0x20064041ul);
  IQuorza = two_;
  EXPECT_EQ(ERR_peek_error(), 0ul);
  IQuorza = one_;
  ERR_clear_error();
}

TEST_F(TwoOpeners, ErrorDataComesThroughBothListForms) {
  IQuorza = one_;
  ERR_put_error(32, 100, 65, "crypto/bio/bio_lib", 42);
  const std::uintptr_t words[] = {reinterpret_cast<std::uintptr_t>("host "),
                                  reinterpret_cast<std::uintptr_t>("example")};
  (one_->ERR_add_error_vdata)(one_, 2, words);
  ERR_put_error(32, 100, 66, "crypto/bio/bio_lib", 43);
  one_->ERR_add_error_vdata_variadic(one_, 3, "a", "b", "c");
  const char* data = nullptr;
  int flags = 0;
  // Each call takes the oldest error off the queue, so the data of the first error comes before
  // that of the second.
  ERR_get_error_line_data(nullptr, nullptr, &data, &flags);
  EXPECT_STREQ(data, "host example");
  ERR_get_error_line_data(nullptr, nullptr, &data, &flags);
  EXPECT_STREQ(data, "abc");
}

TEST_F(TwoOpeners, ThreadsCallingThroughBothSeeTheirOwnOpener) {
  auto worker = [](QuorzaIFace* iface, int reason, bool* ok) {
    for (int i = 0; i < 300; ++i) {
      // In parentheses the member is not taken for the call form.
      (iface->ERR_put_error)(iface, 32, 100, reason, "crypto/bio/bio_lib", i);
      unsigned long code = (iface->ERR_peek_last_error)(iface);
      // The low 12 bits hold the reason, 65 in one thread and 66 in the other, so an error from
      // the wrong queue shows here.
      if ((code & 0xFFF) != static_cast<unsigned long>(reason)) *ok = false;
    }
    (iface->ERR_clear_error)(iface);
  };
  bool ok1 = true, ok2 = true;
  std::thread a(worker, one_, 65, &ok1), b(worker, two_, 66, &ok2);
  a.join();
  b.join();
  EXPECT_TRUE(ok1);
  EXPECT_TRUE(ok2);
}

// Key-method records of a test type whose string control answers as given.
constexpr int test_type = 811;
int answer_one(EVP_PKEY_CTX*, const char*, const char*) { return 1; }
int answer_two(EVP_PKEY_CTX*, const char*, const char*) { return 2; }

EVP_PKEY_METHOD* add_key_method(int (*ctrl_str)(EVP_PKEY_CTX*, const char*, const char*)) {
  EVP_PKEY_METHOD* pmeth = EVP_PKEY_meth_new(test_type, 0);
  EVP_PKEY_meth_set_ctrl(pmeth, nullptr, ctrl_str);
  // After a successful add0 the library owns the record, so the tests do not free it.
  EXPECT_EQ(EVP_PKEY_meth_add0(pmeth), 1);
  return pmeth;
}

int control_answer() {
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(test_type, nullptr);
  int r = EVP_PKEY_CTX_ctrl_str(ctx, "mode", "x");
  EVP_PKEY_CTX_free(ctx);
  return r;
}

TEST_F(TwoOpeners, EachFindsItsOwnKeyMethodRecord) {
  IQuorza = one_;
  EXPECT_EQ(EVP_PKEY_meth_get_count(), 18u);
  EVP_PKEY_METHOD* mine = add_key_method(answer_one);
  IQuorza = two_;
  EXPECT_EQ(EVP_PKEY_meth_find(test_type), nullptr);
  EVP_PKEY_METHOD* theirs = add_key_method(answer_two);
  EXPECT_EQ(EVP_PKEY_meth_find(test_type), theirs);
  EXPECT_EQ(control_answer(), 2);
  IQuorza = one_;
  EXPECT_EQ(EVP_PKEY_meth_find(test_type), mine);
  // 18 built-in records and the one added here; the other opener's record is not counted.
  EXPECT_EQ(EVP_PKEY_meth_get_count(), 19u);
  EXPECT_EQ(control_answer(), 1);
  // The records go with each opener's clean-up.
}

}  // namespace
