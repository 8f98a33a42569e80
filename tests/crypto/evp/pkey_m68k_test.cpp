// Records built by a 68k application: their slots run under the emulator,
// with their arguments as 32-bit words.
#include <cstdint>

#include "pkey_test_method.h"
#include "support/m68k_function.h"

namespace {

using pkey_test::Material;
using pkey_test::test_type;

using qz_test::word;

// Puts emulated functions into method records and checks the 32-bit words each slot receives. The
// arguments_ and answer_ members are set before the call that reaches the slot, and last_words()
// is read after it.
class M68kRecordTest : public qz_test::M68kFunctionTest<pkey_test::PkeyTest> {};

TEST_F(M68kRecordTest, KeyMethodSlots) {
  EVP_PKEY_METHOD* pmeth = add_method();
  using ctrl_fn = int (*)(EVP_PKEY_CTX*, int, int, void*);
  EVP_PKEY_meth_set_ctrl(pmeth, m68k<ctrl_fn>(), nullptr);
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(test_type, nullptr);
  ASSERT_EQ(EVP_PKEY_sign_init(ctx), 1);
  int arg = 0;
  arguments_ = 4;
  answer_ = 0xFFFFFFFE;  // -2 from the 68k side
  // The two -1 filters stay in the layer, so the slot sees four words: context, command, p1 and
  // p2. The -3 arrives as 2^32 - 3, or 0xFFFFFFFD.
  EXPECT_EQ(EVP_PKEY_CTX_ctrl(ctx, -1, -1, 0x1001, -3, &arg), -2);
  ERR_clear_error();
  ASSERT_EQ(last_words().size(), 4u);
  EXPECT_EQ(last_words()[0], word(ctx));
  EXPECT_EQ(last_words()[1], 0x1001u);
  EXPECT_EQ(last_words()[2], 0xFFFFFFFDu);
  EXPECT_EQ(last_words()[3], word(&arg));

  using sign_fn = int (*)(EVP_PKEY_CTX*, unsigned char*, size_t*, const unsigned char*, size_t);
  // The context already uses this record, so a sign slot set now serves the operation begun above.
  EVP_PKEY_meth_set_sign(pmeth, nullptr, m68k<sign_fn>());
  unsigned char sig[8];
  size_t siglen = sizeof sig;
  static const unsigned char tbs[3] = {1, 2, 3};
  arguments_ = 5;
  answer_ = 1;
  EXPECT_EQ(EVP_PKEY_sign(ctx, sig, &siglen, tbs, sizeof tbs), 1);
  ASSERT_EQ(last_words().size(), 5u);
  EXPECT_EQ(last_words()[1], word(sig));
  EXPECT_EQ(last_words()[2], word(&siglen));
  // A size_t takes one word, here the 3 bytes of tbs.
  EXPECT_EQ(last_words()[4], 3u);
  EVP_PKEY_CTX_free(ctx);
}

TEST_F(M68kRecordTest, KeyEncodingSlots) {
  Material material;
  EVP_PKEY* pkey = new_key(&material);
  // The getter returns a const record; a slot written through the cast changes what this key
  // answers.
  auto* ameth = const_cast<EVP_PKEY_ASN1_METHOD*>(EVP_PKEY_get0_asn1(pkey));
  using size_fn = int (*)(const EVP_PKEY*);
  EVP_PKEY_asn1_set_security_bits(ameth, m68k<size_fn>());
  arguments_ = 1;
  answer_ = 112;
  EXPECT_EQ(EVP_PKEY_security_bits(pkey), 112);
  ASSERT_EQ(last_words().size(), 1u);
  EXPECT_EQ(last_words()[0], word(pkey));
  EVP_PKEY_free(pkey);
}

}  // namespace
