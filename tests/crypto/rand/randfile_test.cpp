// The seed file in this build: named, never opened.
#include <cstdlib>
#include <string>

#include "frame/interface_operations.h"
#include "rand_support.h"

namespace {

// Kept at file level because a RAND_METHOD holds plain function pointers, which can't carry a
// counter. SetUp sets it back to 0 for each test.
int draws = 0;
// Succeeds only for a request of exactly 1024 bytes, so a writer that asks for another amount
// meets a failed draw.
int counted_bytes(unsigned char* buf, int num) {
  ++draws;
  for (int i = 0; i < num; ++i) buf[i] = static_cast<unsigned char>(i);
  return num == 1024 ? 1 : 0;
}
int counted_status() { return 1; }
// Under a method other than the built-in one, private bytes come from the ordinary bytes function,
// so this table counts the draws of RAND_write_file.
const RAND_METHOD counting_method = {nullptr, counted_bytes, nullptr, nullptr, counted_bytes,
                                     counted_status};

class SeedFileTest : public rand_test::RandTest {
 protected:
  void SetUp() override {
    RandTest::SetUp();
    // mkdtemp writes the final name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/qz_rand_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    standin_set_assign("QZRAND", folder_.c_str());
    draws = 0;
  }
  void TearDown() override {
    // DefaultName leaves values in both variables; null removes them, so that no later test sees
    // them.
    standin_set_var("RANDFILE", nullptr);
    standin_set_var("HOME", nullptr);
    std::system(("rm -rf " + folder_).c_str());
    RandTest::TearDown();
  }

  // The newest error is this reason with the file named in its data.
  void expect_file_error(int func, int reason, const char* file) {
    const char* data = nullptr;
    int flags = 0;
    unsigned long e = ERR_peek_error_line_data(nullptr, nullptr, &data, &flags);
    EXPECT_EQ(ERR_GET_LIB(e), ERR_LIB_RAND);
    EXPECT_EQ(ERR_GET_FUNC(e), func);
    EXPECT_EQ(ERR_GET_REASON(e), reason);
    EXPECT_STREQ(data, (std::string("Filename=") + file).c_str());
    // Cleared last, because data points into the queue's own entry.
    ERR_clear_error();
  }

  std::string folder_;
};

TEST_F(SeedFileTest, LoadingOpensNothing) {
  // A limit of 0 bytes asks for nothing and succeeds without an error; the other limits below,
  // negative or positive, fail at the open.
  EXPECT_EQ(RAND_load_file("QZRAND:seed", 0), 0);
  rand_test::expect_no_error();
  for (long bytes : {-1L, 1L, 3000L}) {
    EXPECT_EQ(RAND_load_file("QZRAND:seed", bytes), -1);
    expect_file_error(RAND_F_RAND_LOAD_FILE, RAND_R_CANNOT_OPEN_FILE, "QZRAND:seed");
  }
}

TEST_F(SeedFileTest, WritingDrawsPrivateBytesThenCannotOpen) {
  ASSERT_TRUE(RAND_set_rand_method(&counting_method));
  EXPECT_EQ(RAND_write_file("QZRAND:seed"), -1);
  expect_file_error(RAND_F_RAND_WRITE_FILE, RAND_R_CANNOT_OPEN_FILE, "QZRAND:seed");
  // The single draw shows that the bytes are fetched before the open is tried. A directory is
  // refused earlier, so the count stays at 1 below.
  EXPECT_EQ(draws, 1);
  EXPECT_EQ(RAND_write_file("QZRAND:"), -1) << "a directory";
  expect_file_error(RAND_F_RAND_WRITE_FILE, RAND_R_NOT_A_REGULAR_FILE, "QZRAND:");
  EXPECT_EQ(draws, 1) << "nothing drawn for a directory";
}

TEST_F(SeedFileTest, DefaultName) {
  // Environment lookups need the task's context.
  const TagItem none[] = {{TAG_DONE, 0}};
  ASSERT_EQ(task_context_init_taglist(opener().interface(), none), 0u);
  char buf[64];
  struct {
    const char* randfile;
    const char* home;
    // The size must exceed the space reckoned, not just equal it. For HOME that is its length, 4
    // for ".rnd" and 2 more: "Ram:home9" gives 9 + 4 + 2 = 15, so 15 is refused and 16 accepted.
    // No slash is put in after a colon, hence "Ram:.rnd".
    std::size_t size;
    const char* want;
  } cases[] = {
      {"Ram:sd", nullptr, 7, nullptr},  // 7 is not more than 6 + 1
      {"Ram:sd", nullptr, 8, "Ram:sd"},
      {"Ram:sd", "Home:", 7, nullptr},  // no fall-back to HOME
      {"", "Ram:home9", 15, nullptr},  // an empty RANDFILE counts as unset
      {"", "Ram:home9", 16, "Ram:home9/.rnd"},
      {"", "Ram:", 16, "Ram:.rnd"},
      {"", "", 64, nullptr},  // empty stand-in values hide the host's own
  };
  // The checks in this loop are EXPECTs, which don't return early, so the context cleanup after it
  // is reached even when a row fails.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.randfile ? c.randfile : "-") + " " + (c.home ? c.home : "-"));
    // Both variables are set anew in every row, so no value carries over from the row before.
    standin_set_var("RANDFILE", c.randfile);
    standin_set_var("HOME", c.home);
    const char* name = RAND_file_name(buf, c.size);
    if (c.want == nullptr) {
      EXPECT_EQ(name, nullptr);
    } else {
      EXPECT_EQ(name, buf);
      EXPECT_STREQ(name, c.want);
    }
  }
  task_context_cleanup_taglist(opener().interface(), nullptr);
}

TEST_F(SeedFileTest, ErrorTexts) {
  ERR_load_RAND_strings();
  struct {
    unsigned long code;
    const char* text;
  } cases[] = {
      {ERR_PACK(ERR_LIB_RAND, 0, RAND_R_CANNOT_OPEN_FILE), "Cannot open file"},
      {ERR_PACK(ERR_LIB_RAND, 0, RAND_R_PRNG_NOT_SEEDED), "PRNG not seeded"},
      {ERR_PACK(ERR_LIB_RAND, 0, RAND_R_TOO_MUCH_NONCE_REQUESTED), "too much nonce requested"},
      {ERR_PACK(ERR_LIB_RAND, RAND_F_DATA_COLLECT_METHOD, 0), "data_collect_method"},
      {ERR_PACK(ERR_LIB_RAND, RAND_F_RAND_BYTES, 0), "RAND_bytes"},
  };
  for (const auto& c : cases) {
    // A row's code carries either a function or a reason, and the part that isn't 0 picks the
    // lookup: RAND_F_RAND_BYTES with reason 0 goes to the function texts.
    const char* text = ERR_GET_FUNC(c.code) != 0 ? ERR_func_error_string(c.code)
                                                 : ERR_reason_error_string(c.code);
    EXPECT_STREQ(text, c.text);
  }
  EXPECT_STREQ(ERR_lib_error_string(ERR_PACK(ERR_LIB_RAND, 0, 0)), "random number generator");
}

}  // namespace
