// The application's call forms reach the operations through IQuorza.
#include "proto/quorza.h"

#include <string>

#include "support/library_file.h"

namespace {

class CallForms : public qz_test::LibraryFileTest {
 protected:
  void SetUp() override {
    LibraryFileTest::SetUp();
    QuorzaBase = open_library();
    ASSERT_NE(QuorzaBase, nullptr);
    IQuorza = main_interface(QuorzaBase);
    ASSERT_NE(IQuorza, nullptr);
  }
  void TearDown() override {
    drop(IQuorza);
    close_library(QuorzaBase);
    IQuorza = nullptr;
    QuorzaBase = nullptr;
    LibraryFileTest::TearDown();
  }
};

TEST_F(CallForms, OperationNamesCallThroughTheInterface) {
  char secret[] = "secret";
  TOLVANE_cleanse(secret, sizeof secret);
  EXPECT_EQ(std::string(secret, sizeof secret), std::string(sizeof secret, '\0'));
  EXPECT_EQ(CRYPTO_memcmp("same", "same", 4), 0);
  EXPECT_EQ(CRYPTO_memcmp("same", "sane", 4), 1);
}

}  // namespace
