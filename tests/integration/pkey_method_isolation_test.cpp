// An application's key-method records, registered through two openers of
// the library: each opener finds its own.
#include "proto/quorza.h"
#include "support/library_file.h"

namespace {

constexpr int test_type = 811;

int answer_one(EVP_PKEY_CTX*, const char*, const char*) { return 1; }
int answer_two(EVP_PKEY_CTX*, const char*, const char*) { return 2; }

class KeyMethodsOfTwoOpeners : public qz_test::LibraryFileTest {
 protected:
  void SetUp() override {
    LibraryFileTest::SetUp();
    first_ = open_library();
    second_ = open_library();
    ASSERT_NE(first_, nullptr);
    ASSERT_NE(second_, nullptr);
    one_ = main_interface(first_);
    two_ = main_interface(second_);
  }
  void TearDown() override {
    drop(one_);
    drop(two_);
    close_library(first_);
    close_library(second_);
    IQuorza = nullptr;
    LibraryFileTest::TearDown();
  }
  // Registers a key-method record of the test type whose string control
  // answers as given.
  EVP_PKEY_METHOD* add(int (*ctrl_str)(EVP_PKEY_CTX*, const char*, const char*)) {
    EVP_PKEY_METHOD* pmeth = EVP_PKEY_meth_new(test_type, 0);
    EVP_PKEY_meth_set_ctrl(pmeth, nullptr, ctrl_str);
    EXPECT_EQ(EVP_PKEY_meth_add0(pmeth), 1);
    return pmeth;
  }
  int control_answer() {
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(test_type, nullptr);
    int r = EVP_PKEY_CTX_ctrl_str(ctx, "mode", "x");
    EVP_PKEY_CTX_free(ctx);
    return r;
  }
  Library* first_ = nullptr;
  Library* second_ = nullptr;
  QuorzaIFace* one_ = nullptr;
  QuorzaIFace* two_ = nullptr;
};

TEST_F(KeyMethodsOfTwoOpeners, EachFindsItsOwnRecord) {
  IQuorza = one_;
  EXPECT_EQ(EVP_PKEY_meth_get_count(), 18u);
  EVP_PKEY_METHOD* mine = add(answer_one);
  IQuorza = two_;
  EXPECT_EQ(EVP_PKEY_meth_find(test_type), nullptr);
  EVP_PKEY_METHOD* theirs = add(answer_two);
  EXPECT_EQ(EVP_PKEY_meth_find(test_type), theirs);
  EXPECT_EQ(control_answer(), 2);
  IQuorza = one_;
  EXPECT_EQ(EVP_PKEY_meth_find(test_type), mine);
  EXPECT_EQ(EVP_PKEY_meth_get_count(), 19u);
  EXPECT_EQ(control_answer(), 1);
  // The records go with each opener's clean-up.
}

}  // namespace
