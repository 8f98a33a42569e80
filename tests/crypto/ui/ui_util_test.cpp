/*
 * Exercises the pass phrase helpers along two paths: through the platform's requesters, whose
 * texts and buttons are queued before each read, and through a UI_METHOD that wraps a PEM-style
 * callback. On the second path recording_callback notes its arguments in the global seen and
 * answers from it, while run_wrapper drives a prompt and its verification. A test therefore has to
 * fill seen before it runs a dialogue. The fixture empties the error queue and the list of
 * requesters, so that counts and errors belong to the test that looks at them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "crypto/ui/ui_local.h"
#include "platform/standin.h"
#include "support/opener_fixture.h"
#include "tolvane/crypto.h"
#include "tolvane/err.h"
#include "tolvane/ui.h"

namespace {

class UiUtilTest : public qz_test::OpenerTest {
 protected:
  void SetUp() override {
    OpenerTest::SetUp();
    // Drops requesters recorded earlier, since the tests below count the ones they open.
    standin_take_requesters();
  }
  void TearDown() override {
    ERR_clear_error();
    standin_take_requesters();
    OpenerTest::TearDown();
  }
  // Queues the answer to one requester, so a read with verification needs two calls. Button 0 is
  // Cancel.
  static void type(const char* text, int button = 1) {
    standin_queue_requester_text(text);
    standin_queue_requester_answer(button);
  }
};

TEST_F(UiUtilTest, ReadPwAsksOnceOrTwice) {
  char buf[16];
  char second[16];
  type("hunter2");
  EXPECT_EQ(UI_UTIL_read_pw(buf, second, sizeof(buf), "Key", 0), 0);
  EXPECT_STREQ(buf, "hunter2");
  type("hunter2");
  type("hunter2");
  EXPECT_EQ(UI_UTIL_read_pw_string(buf, sizeof(buf), "Key", 1), 0);
  auto shown = standin_take_requesters();
  // One requester for the plain read and two for the verified one make 3, so index 2 is the
  // verification.
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_TRUE(shown[0].typing_hidden);
  EXPECT_EQ(shown[2].title, "Verifying input");

  type("hunter2");
  type("hunter3");
  EXPECT_LT(UI_UTIL_read_pw(buf, second, sizeof(buf), "Key", 1), 0);
  EXPECT_EQ(std::string(buf, sizeof(buf)), std::string(sizeof(buf), '\0')) << "the first answer is wiped";
  EXPECT_EQ(std::string(second, sizeof(second)), std::string(sizeof(second), '\0'));
  type("x", 0);
  EXPECT_LT(UI_UTIL_read_pw_string(buf, sizeof(buf), "Key", 0), 0) << "Cancel";
}

TEST_F(UiUtilTest, SizeOneTakesOnlyAnEmptyAnswerAndSizeZeroIsRefused) {
  char buf[1];
  char second[1];
  // The size includes the terminator: size 1 leaves room for 0 characters, so "" fits and "a" does
  // not.
  type("");
  EXPECT_EQ(UI_UTIL_read_pw(buf, second, 1, "Key", 0), 0);
  EXPECT_EQ(buf[0], '\0');
  type("a");
  EXPECT_LT(UI_UTIL_read_pw(buf, second, 1, "Key", 0), 0);
  // Nothing is queued for this call because it fails before a requester opens. The count of 2
  // below comes from the two reads with size 1.
  EXPECT_EQ(UI_UTIL_read_pw(buf, second, 0, "Key", 0), -1);
  EXPECT_EQ(standin_take_requesters().size(), 2u);
}

struct CallbackSeen {
  int size = 0;
  int rwflag = 0;
  void* user = nullptr;
  int result = 0;
  const char* text = "";
};
CallbackSeen seen;

int recording_callback(char* buf, int size, int rwflag, void* u) {
  seen.size = size;
  seen.rwflag = rwflag;
  seen.user = u;
  // The text is copied without its terminator, and the length is reported separately through
  // result. A case can therefore claim a length it did not write, such as 1025 with an empty text.
  std::memcpy(buf, seen.text, std::strlen(seen.text));
  return seen.result;
}

// Runs one prompt (and a verification) through a wrapper method.
int run_wrapper(UI_METHOD* method, char* buf, int maxsize) {
  UI* ui = UI_new_method(method);
  static char verify_buf[2048];
  int user_marker = 0;
  UI_add_user_data(ui, &user_marker);
  UI_add_input_string(ui, "P", 0, buf, 0, maxsize);
  UI_add_verify_string(ui, "P", 0, verify_buf, 0, maxsize, buf);
  int outcome = UI_process(ui);
  // Each test resets seen first, which leaves user null, so a match also shows that the callback
  // ran for this dialogue.
  EXPECT_EQ(seen.user, &user_marker);
  UI_free(ui);
  return outcome;
}

TEST_F(UiUtilTest, WrapperReadsThroughTheCallback) {
  struct Case {
    int maxsize;
    const char* text;
    int result;
    int outcome;
    int size_given;
    const char* stored;  // nullptr: untouched
  };
  // The limit is the smaller of maxsize and 1024. With maxsize 4 the claimed 6 is over it, and
  // with maxsize 2000 the claimed 1025 is over 1024; in both cases buf keeps "old".
  const Case cases[] = {
      {64, "secret", 6, 0, 64, "secret"},
      {2000, "secret", 6, 0, 1024, "secret"},  // the callback never gets more than 1024
      {64, "", 0, -1, 64, nullptr},            // nothing read fails the dialogue
      {64, "", -1, -2, 64, nullptr},           // a negative result interrupts it
      {4, "secret", 6, -1, 4, nullptr},        // more than it was given: refused
      {2000, "", 1025, -1, 1024, nullptr},     // beyond the callback buffer: refused
  };
  UI_METHOD* method = UI_UTIL_wrap_read_pem_callback(recording_callback, 7);
  ASSERT_NE(method, nullptr);
  for (const Case& c : cases) {
    char buf[2048] = "old";
    seen = {};
    seen.text = c.text;
    seen.result = c.result;
    EXPECT_EQ(run_wrapper(method, buf, c.maxsize), c.outcome) << c.maxsize << " " << c.result;
    EXPECT_EQ(seen.size, c.size_given);
    EXPECT_EQ(seen.rwflag, 7);
    EXPECT_STREQ(buf, c.stored != nullptr ? c.stored : "old");
    ERR_clear_error();
  }
  // The callback alone answered the dialogues; no requester was opened.
  EXPECT_TRUE(standin_take_requesters().empty());
  UI_destroy_method(method);
}

TEST_F(UiUtilTest, WrapperWithoutCallbackUsesTheDefaultPemCallback) {
  UI_METHOD* method = UI_UTIL_wrap_read_pem_callback(nullptr, 0);
  ASSERT_NE(method, nullptr);
  UI* ui = UI_new_method(method);
  char buf[16] = "old";
  // The maximum leaves out the terminator: 15 characters and the final zero fill the 16 bytes.
  UI_add_input_string(ui, "P", 0, buf, 0, 15);
  // Without the PEM library the default callback gives no pass phrase.
  EXPECT_EQ(UI_process(ui), -1);
  UI_free(ui);
  UI_destroy_method(method);
}

TEST_F(UiUtilTest, ADuplicatedWrapperHasItsOwnRecord) {
  UI_METHOD* method = UI_UTIL_wrap_read_pem_callback(recording_callback, 3);
  ASSERT_NE(method, nullptr);
  UI_METHOD* copy = UI_create_method("copy");
  ASSERT_NE(copy, nullptr);
  // The reader finds its callback and rwflag in the method's ex data. Setting the reader on the
  // copy without duplicating that data would leave it no record to work from.
  ASSERT_EQ(CRYPTO_dup_ex_data(CRYPTO_EX_INDEX_UI_METHOD, &copy->ex_data, &method->ex_data), 1);
  UI_method_set_reader(copy, UI_method_get_reader(method));
  int index = -1;
  // The wrapper's index is not public, so the test takes the first of the slots 0 to 15 that holds
  // something.
  for (int i = 0; i < 16 && index < 0; ++i) {
    if (UI_method_get_ex_data(method, i) != nullptr) index = i;
  }
  ASSERT_GE(index, 0);
  EXPECT_NE(UI_method_get_ex_data(copy, index), nullptr);
  EXPECT_NE(UI_method_get_ex_data(copy, index), UI_method_get_ex_data(method, index));
  // The original goes first, so the read below depends on the copy's record alone, and the 3 in
  // rwflag has to come from there.
  UI_destroy_method(method);
  // The copy still reads through its own record.
  char buf[16] = "old";
  seen = {};
  seen.text = "abc";
  seen.result = 3;
  EXPECT_EQ(run_wrapper(copy, buf, 15), 0);
  EXPECT_EQ(seen.rwflag, 3);
  EXPECT_STREQ(buf, "abc");
  UI_destroy_method(copy);
}

}  // namespace
