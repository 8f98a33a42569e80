// The application's call forms reach the operations through IQuorza.
#include <string>

#include "integration/application_test.h"

namespace {

using CallForms = qz_test::ApplicationTest;

TEST_F(CallForms, OperationNamesCallThroughTheInterface) {
  char secret[] = "secret";
  TOLVANE_cleanse(secret, sizeof secret);
  EXPECT_EQ(std::string(secret, sizeof secret), std::string(sizeof secret, '\0'));
  EXPECT_EQ(CRYPTO_memcmp("same", "same", 4), 0);
  EXPECT_EQ(CRYPTO_memcmp("same", "sane", 4), 1);
}

}  // namespace
