// Lookup methods and trust checks of a 68k application: their slots run
// under the emulator, with their arguments as 32-bit words.
#include <gtest/gtest.h>

#include <cstdint>

#include "support/m68k_function.h"
#include "support/opener_fixture.h"
#include "tolvane/x509_vfy.h"

namespace {

using qz_test::word;

// A test sets arguments_ to the number of words its slot takes and answer_ to the word the
// emulated function returns, both before the call. last_words() then holds the arguments as that
// function saw them.
class M68kLookupTest : public qz_test::M68kFunctionTest<qz_test::OpenerTest> {};

TEST_F(M68kLookupTest, LookupMethodSlots) {
  X509_LOOKUP_METHOD* method = X509_LOOKUP_meth_new("68k");
  X509_LOOKUP_meth_set_ctrl(method, m68k<X509_LOOKUP_ctrl_fn>());
  X509_LOOKUP_meth_set_get_by_subject(method, m68k<X509_LOOKUP_get_by_subject_fn>());
  X509_LOOKUP* lu = X509_LOOKUP_new(method);
  ASSERT_NE(lu, nullptr);
  char* ret = nullptr;
  arguments_ = 5;
  answer_ = 0xFFFFFFFF;
  // The 32-bit answer 0xFFFFFFFF has to come back as the int -1, and the long -2 has to arrive as
  // the word 0xFFFFFFFE, whatever the width of a host long.
  EXPECT_EQ(X509_LOOKUP_ctrl(lu, 3, "dir", -2, &ret), -1);
  ASSERT_EQ(last_words().size(), 5u);
  EXPECT_EQ(last_words()[0], word(lu));
  EXPECT_EQ(last_words()[1], 3u);
  EXPECT_EQ(last_words()[3], 0xFFFFFFFEu);
  EXPECT_EQ(last_words()[4], word(&ret));

  X509_OBJECT* obj = X509_OBJECT_new();
  X509_NAME* name = X509_NAME_new();
  arguments_ = 4;
  answer_ = 1;
  EXPECT_EQ(X509_LOOKUP_by_subject(lu, X509_LU_CRL, name, obj), 1);
  ASSERT_EQ(last_words().size(), 4u);
  // The lookup type travels as its plain number: X509_LU_CRL is 2.
  EXPECT_EQ(last_words()[1], 2u);
  EXPECT_EQ(last_words()[2], word(name));
  EXPECT_EQ(last_words()[3], word(obj));
  X509_NAME_free(name);
  X509_OBJECT_free(obj);
  X509_LOOKUP_free(lu);
  X509_LOOKUP_meth_free(method);
}

TEST_F(M68kLookupTest, TrustChecks) {
  using check_fn = int (*)(X509_TRUST*, X509*, int);
  ASSERT_EQ(X509_TRUST_add(40, 0, m68k<check_fn>(), "68k", 0, nullptr), 1);
  X509* x = X509_new();
  arguments_ = 3;
  answer_ = X509_TRUST_REJECTED;
  EXPECT_EQ(X509_check_trust(x, 40, 0x10), X509_TRUST_REJECTED);
  ASSERT_EQ(last_words().size(), 3u);
  // The check function receives the registered trust entry itself, so the pointer is compared with
  // the one found through the id.
  EXPECT_EQ(last_words()[0], word(X509_TRUST_get0(X509_TRUST_get_by_id(40))));
  EXPECT_EQ(last_words()[1], word(x));
  EXPECT_EQ(last_words()[2], 0x10u);
  X509_free(x);
  // Takes the added entry out again, so id 40 is not left behind for other tests.
  X509_TRUST_cleanup();
}

}  // namespace
