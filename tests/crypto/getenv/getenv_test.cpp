// Environment lookups land in the calling task's environment buffer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "crypto/getenv.h"
#include "frame/interface_operations.h"
#include "support/opener_fixture.h"

namespace {

// The context is made by make_context and not in SetUp, because one test needs a task without it.
// The variable belongs to the whole process, so TearDown removes it before later tests run.
class SafeGetenv : public qz_test::OpenerTest {
 protected:
  void TearDown() override {
    task_context_cleanup_taglist(opener().interface(), nullptr);
    unsetenv("QZ_TEST_VARIABLE");
    OpenerTest::TearDown();
  }
  void make_context() {
    const TagItem none[] = {{TAG_DONE, 0}};
    ASSERT_EQ(task_context_init_taglist(opener().interface(), none), 0u);
  }
};

TEST_F(SafeGetenv, ValuesOfAnyLengthAndMissingVariables) {
  make_context();
  // 1023 characters and their terminator fill 1024 bytes exactly, with one length tried on either
  // side. Length 0 must give an empty string, unlike an unset variable, which gives null.
  for (std::size_t length : {0u, 5u, 1022u, 1023u, 1024u, 3000u}) {
    std::string value(length, 'v');
    setenv("QZ_TEST_VARIABLE", value.c_str(), 1);
    const char* found = tolv_safe_getenv("QZ_TEST_VARIABLE");
    ASSERT_NE(found, nullptr) << length;
    EXPECT_EQ(std::string(found), value) << length;
  }
  unsetenv("QZ_TEST_VARIABLE");
  EXPECT_EQ(tolv_safe_getenv("QZ_TEST_VARIABLE"), nullptr);
}

TEST_F(SafeGetenv, ATaskWithoutAContextFindsNothing) {
  setenv("QZ_TEST_VARIABLE", "set", 1);
  EXPECT_EQ(tolv_safe_getenv("QZ_TEST_VARIABLE"), nullptr);
}

}  // namespace
