/*
 * Registers callbacks for kinds of extra data, then initialises, fills, duplicates and frees
 * CRYPTO_EX_DATA objects and checks which callbacks ran and which pointers came through. The
 * recording callbacks append to one shared list of strings, which the callback fixture empties
 * after the base set-up, so a test compares its own entries alone. Tests without a trace use the
 * plain fixture alias. The literal index numbers rely on a registry that starts afresh with the
 * test's opener: two tests expect 1 for the same SSL kind.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/opener_fixture.h"
#include "tolvane/crypto.h"
#include "tolvane/err.h"

namespace {

using ExDataTest = qz_test::OpenerTest;

std::vector<std::string> calls;

// The entry carries the index and argl from the registration and whether a value was present:
// index 1 registered with argl 10 gives "new 1 10 null" on a fresh object.
void record_new(void*, void* value, CRYPTO_EX_DATA*, int index, long argl, void*) {
  calls.push_back("new " + std::to_string(index) + " " + std::to_string(argl) +
                  (value == nullptr ? " null" : " value"));
}
void record_free(void*, void* value, CRYPTO_EX_DATA*, int index, long, void*) {
  calls.push_back("free " + std::to_string(index) + (value == nullptr ? " null" : " value"));
}
// Puts the argp from the registration in place of the source's value, so a copy made through this
// callback can be told from a plain pointer copy.
int replacing_dup(CRYPTO_EX_DATA*, const CRYPTO_EX_DATA*, void** value, int index, long,
                  void* argp) {
  calls.push_back("dup " + std::to_string(index));
  *value = argp;
  return 1;
}
int failing_dup(CRYPTO_EX_DATA*, const CRYPTO_EX_DATA*, void**, int, long, void*) { return 0; }

class ExDataCallbacksTest : public ExDataTest {
 protected:
  void SetUp() override {
    ExDataTest::SetUp();
    calls.clear();
  }
};

TEST_F(ExDataCallbacksTest, IndexesStartAtOneAndCallbacksRunInOrder) {
  int replacement = 0;
  EXPECT_EQ(CRYPTO_get_ex_new_index(CRYPTO_EX_INDEX_APP, 10, nullptr, record_new, nullptr,
                                    record_free),
            1);
  EXPECT_EQ(CRYPTO_get_ex_new_index(CRYPTO_EX_INDEX_APP, 20, &replacement, record_new,
                                    replacing_dup, record_free),
            2);
  // There is no initialiser, so CRYPTO_new_ex_data has to set the object up before any value is
  // stored or read.
  CRYPTO_EX_DATA ad;
  int object = 0;
  ASSERT_EQ(CRYPTO_new_ex_data(CRYPTO_EX_INDEX_APP, &object, &ad), 1);
  EXPECT_EQ(calls, (std::vector<std::string>{"new 1 10 null", "new 2 20 null"}));

  int value = 0;
  EXPECT_EQ(CRYPTO_set_ex_data(&ad, 2, &value), 1);
  EXPECT_EQ(CRYPTO_set_ex_data(&ad, 0, &object), 1);
  calls.clear();
  CRYPTO_EX_DATA copy;
  // BIO has no registrations in this test, so setting up the copy under that kind adds nothing to
  // the trace. Under APP, record_new would add two entries ahead of the dup.
  CRYPTO_new_ex_data(CRYPTO_EX_INDEX_BIO, &object, &copy);
  ASSERT_EQ(CRYPTO_dup_ex_data(CRYPTO_EX_INDEX_APP, &copy, &ad), 1);
  // Index 1 was registered without a dup callback, so just one of the two registrations leaves an
  // entry.
  EXPECT_EQ(calls, std::vector<std::string>{"dup 2"});
  EXPECT_EQ(CRYPTO_get_ex_data(&copy, 0), &object);  // index 0 as a plain pointer
  EXPECT_EQ(CRYPTO_get_ex_data(&copy, 1), nullptr);
  EXPECT_EQ(CRYPTO_get_ex_data(&copy, 2), &replacement);

  calls.clear();
  // Index 1 was left unset, hence "null"; its free callback runs all the same.
  CRYPTO_free_ex_data(CRYPTO_EX_INDEX_APP, &object, &ad);
  EXPECT_EQ(calls, (std::vector<std::string>{"free 1 null", "free 2 value"}));
  EXPECT_EQ(ad.sk, nullptr);
  CRYPTO_free_ex_data(CRYPTO_EX_INDEX_BIO, &object, &copy);
}

TEST_F(ExDataCallbacksTest, AFreedIndexHasNoCallbacksAnyMore) {
  int replacement = 0;
  int index = CRYPTO_get_ex_new_index(CRYPTO_EX_INDEX_RSA, 0, &replacement, record_new,
                                      replacing_dup, record_free);
  EXPECT_EQ(CRYPTO_free_ex_index(CRYPTO_EX_INDEX_RSA, index), 1);
  // Index 0 can hold a value but is not a registration, so it cannot be freed; 7 was not handed
  // out in this test.
  EXPECT_EQ(CRYPTO_free_ex_index(CRYPTO_EX_INDEX_RSA, 0), 0);
  EXPECT_EQ(CRYPTO_free_ex_index(CRYPTO_EX_INDEX_RSA, 7), 0);
  EXPECT_EQ(CRYPTO_free_ex_index(CRYPTO_EX_INDEX_RSA, -1), 0);
  CRYPTO_EX_DATA ad;
  int value = 0;
  CRYPTO_new_ex_data(CRYPTO_EX_INDEX_RSA, nullptr, &ad);
  CRYPTO_set_ex_data(&ad, index, &value);
  CRYPTO_EX_DATA copy{};
  EXPECT_EQ(CRYPTO_dup_ex_data(CRYPTO_EX_INDEX_RSA, &copy, &ad), 1);
  // Had replacing_dup still been attached, the copy would hold &replacement. Getting &value shows
  // that the value under a freed index is copied as a plain pointer.
  EXPECT_EQ(CRYPTO_get_ex_data(&copy, index), &value);
  CRYPTO_free_ex_data(CRYPTO_EX_INDEX_RSA, nullptr, &ad);
  CRYPTO_free_ex_data(CRYPTO_EX_INDEX_RSA, nullptr, &copy);
  EXPECT_TRUE(calls.empty());
  // Never handed out again.
  EXPECT_EQ(CRYPTO_get_ex_new_index(CRYPTO_EX_INDEX_RSA, 0, nullptr, nullptr, nullptr, nullptr),
            index + 1);
}

TEST_F(ExDataTest, KindsOutsideTheRangeAreRefused) {
  for (int kind : {-1, CRYPTO_EX_INDEX__COUNT}) {
    EXPECT_EQ(CRYPTO_get_ex_new_index(kind, 0, nullptr, nullptr, nullptr, nullptr), -1);
    // ERR_get_error also removes the entry, so the second pass checks its own error and not the
    // one left by the first.
    EXPECT_EQ(ERR_get_error(), ERR_PACK(ERR_LIB_CRYPTO, CRYPTO_F_GET_AND_LOCK, 7));
  }
  CRYPTO_EX_DATA ad;
  EXPECT_EQ(CRYPTO_new_ex_data(99, nullptr, &ad), 0);
  EXPECT_EQ(CRYPTO_free_ex_index(99, 1), 0);
}

TEST_F(ExDataTest, ValuesByIndex) {
  CRYPTO_EX_DATA ad{};
  int value = 0;
  EXPECT_EQ(CRYPTO_get_ex_data(&ad, 0), nullptr);
  // Storing at index 5 in an empty list grows it to six slots, with 0 to 4 filled with null.
  EXPECT_EQ(CRYPTO_set_ex_data(&ad, 5, &value), 1);
  EXPECT_EQ(sk_void_num(ad.sk), 6);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(CRYPTO_get_ex_data(&ad, i), nullptr);
  EXPECT_EQ(CRYPTO_get_ex_data(&ad, 5), &value);
  EXPECT_EQ(CRYPTO_get_ex_data(&ad, 6), nullptr);
  EXPECT_EQ(CRYPTO_get_ex_data(&ad, -1), nullptr);
  // A negative index stores nothing and says so.
  EXPECT_EQ(CRYPTO_set_ex_data(&ad, -1, &value), 0);
  EXPECT_EQ(ERR_get_error(),
            ERR_PACK(ERR_LIB_CRYPTO, CRYPTO_F_CRYPTO_SET_EX_DATA, ERR_R_PASSED_INVALID_ARGUMENT));
  EXPECT_EQ(sk_void_num(ad.sk), 6);
  CRYPTO_free_ex_data(CRYPTO_EX_INDEX_APP, nullptr, &ad);
}

TEST_F(ExDataTest, CopyOfAKindWithoutRegistrationsCopiesNothing) {
  CRYPTO_EX_DATA ad{};
  int value = 0;
  CRYPTO_set_ex_data(&ad, 0, &value);
  CRYPTO_EX_DATA copy{};
  // The copy follows the registrations of the kind passed in. UI has none here, so even the value
  // at index 0 stays behind and the call still succeeds.
  EXPECT_EQ(CRYPTO_dup_ex_data(CRYPTO_EX_INDEX_UI, &copy, &ad), 1);
  EXPECT_EQ(copy.sk, nullptr);
  CRYPTO_EX_DATA empty{};
  EXPECT_EQ(CRYPTO_dup_ex_data(CRYPTO_EX_INDEX_UI, &copy, &empty), 1);
  CRYPTO_free_ex_data(CRYPTO_EX_INDEX_UI, nullptr, &ad);
}

TEST_F(ExDataTest, AFailingDupFailsTheCopy) {
  int index = CRYPTO_get_ex_new_index(CRYPTO_EX_INDEX_X509, 0, nullptr, nullptr, failing_dup,
                                      nullptr);
  CRYPTO_EX_DATA ad{};
  int value = 0;
  CRYPTO_set_ex_data(&ad, index, &value);
  CRYPTO_EX_DATA copy{};
  EXPECT_EQ(CRYPTO_dup_ex_data(CRYPTO_EX_INDEX_X509, &copy, &ad), 0);
  CRYPTO_free_ex_data(CRYPTO_EX_INDEX_X509, nullptr, &ad);
  CRYPTO_free_ex_data(CRYPTO_EX_INDEX_X509, nullptr, &copy);
}

int registered_inside = 0;
// Registers a further index of the kind whose callbacks are being run. A registry that held a
// non-recursive lock across callbacks would hang here.
void registering_new(void*, void*, CRYPTO_EX_DATA*, int, long, void*) {
  registered_inside =
      CRYPTO_get_ex_new_index(CRYPTO_EX_INDEX_DH, 0, nullptr, nullptr, nullptr, nullptr);
}

TEST_F(ExDataCallbacksTest, CallbacksMayUseTheRegistryAndLongListsWork) {
  CRYPTO_get_ex_new_index(CRYPTO_EX_INDEX_DH, 0, nullptr, registering_new, nullptr, nullptr);
  for (int i = 0; i < 12; ++i) {
    CRYPTO_get_ex_new_index(CRYPTO_EX_INDEX_DH, i, nullptr, record_new, nullptr, record_free);
  }
  CRYPTO_EX_DATA ad;
  ASSERT_EQ(CRYPTO_new_ex_data(CRYPTO_EX_INDEX_DH, nullptr, &ad), 1);
  // registering_new took index 1 and the loop 2 to 13, so the registration made inside the
  // callback gets 14.
  EXPECT_EQ(registered_inside, 14);
  EXPECT_EQ(calls.size(), 12u);
  CRYPTO_free_ex_data(CRYPTO_EX_INDEX_DH, nullptr, &ad);
  // Twelve "new" entries plus twelve "free" ones. Indexes 1 and 14 have no recording callbacks,
  // which is why the last entry is for 13.
  EXPECT_EQ(calls.size(), 24u);
  EXPECT_EQ(calls.back(), "free 13 null");
}

TEST_F(ExDataTest, RegistriesArePerOpener) {
  EXPECT_EQ(CRYPTO_get_ex_new_index(CRYPTO_EX_INDEX_SSL, 0, nullptr, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(CRYPTO_get_ex_new_index(CRYPTO_EX_INDEX_SSL, 0, nullptr, nullptr, nullptr, nullptr), 2);
  // This opener has already handed out 1 and 2; the other one still starts at 1.
  other_opener().run_in_task([] {
    EXPECT_EQ(CRYPTO_get_ex_new_index(CRYPTO_EX_INDEX_SSL, 0, nullptr, nullptr, nullptr, nullptr),
              1);
  });
}

TEST_F(ExDataTest, AfterCleanupTheRegistryFailsQuietly) {
  EXPECT_EQ(CRYPTO_get_ex_new_index(CRYPTO_EX_INDEX_SSL, 0, nullptr, nullptr, nullptr, nullptr), 1);
  TOLVANE_cleanup();
  EXPECT_EQ(CRYPTO_get_ex_new_index(CRYPTO_EX_INDEX_SSL, 0, nullptr, nullptr, nullptr, nullptr),
            -1);
  CRYPTO_EX_DATA ad{};
  EXPECT_EQ(CRYPTO_new_ex_data(CRYPTO_EX_INDEX_SSL, nullptr, &ad), 0);
}

}  // namespace
