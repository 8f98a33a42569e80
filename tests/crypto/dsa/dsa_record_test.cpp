// The key record: flags, the parameter and key setters, sizes, the
// conversion into a DH key and method records built by the application.
#include "crypto/dsa/dsa_local.h"
#include "dsa_support.h"
#include "support/wipe_checking_allocator.h"
#include "tolvane/dh.h"

namespace {

using namespace dsa_test;

using DsaRecordTest = DsaOpenerTest;

TEST_F(DsaRecordTest, NewKeyCachesMontgomeryButDropsMethodBit) {
  dsa_ptr dsa(DSA_new());
  // The mask takes in 0x400, the flag that the built-in method carries as checked below. The
  // result is the Montgomery flag alone, so a new key doesn't inherit that bit.
  EXPECT_EQ(DSA_test_flags(dsa.get(), 0x401), DSA_FLAG_CACHE_MONT_P);
  EXPECT_EQ(DSA_get_method(dsa.get()), DSA_builtin_method());
  EXPECT_STREQ(DSA_meth_get0_name(DSA_builtin_method()), "Tolvane DSA method");
  EXPECT_EQ(DSA_meth_get_flags(DSA_builtin_method()), 0x400);
  // A default set to none means the built-in method.
  DSA_set_default_method(nullptr);
  dsa_ptr other(DSA_new());
  EXPECT_EQ(DSA_get_method(other.get()), DSA_builtin_method());
  // The default method is state shared by the whole process, so it is put back explicitly for
  // whatever runs next.
  DSA_set_default_method(DSA_builtin_method());
}

TEST_F(DsaRecordTest, SetPqgNeedsAllThreeOnce) {
  dsa_ptr dsa(DSA_new());
  // The owners stay in charge until a call succeeds, because a refused setter takes nothing over;
  // release() is used only for the call that is expected to work. The numbers form a real small
  // group: 23 = 2 * 11 + 1, and 4 has order 11 modulo 23.
  bn_ptr p(word(23)), q(word(11));
  EXPECT_EQ(DSA_set0_pqg(dsa.get(), p.get(), q.get(), nullptr), 0);
  EXPECT_EQ(DSA_get0_p(dsa.get()), nullptr);
  ASSERT_EQ(DSA_set0_pqg(dsa.get(), p.release(), q.release(), word(4)), 1);
  BIGNUM* g2 = word(2);
  // Once all three are present, null means "keep the current one", so only g changes.
  ASSERT_EQ(DSA_set0_pqg(dsa.get(), nullptr, nullptr, g2), 1);
  const BIGNUM *p1, *q1, *g1;
  DSA_get0_pqg(dsa.get(), &p1, &q1, &g1);
  EXPECT_TRUE(BN_is_word(p1, 23));
  EXPECT_TRUE(BN_is_word(q1, 11));
  // Comparing pointers shows that the setter adopts the very object it is given and makes no copy.
  EXPECT_EQ(g1, g2);
  // 23 is 10111 in binary, hence 5 bits.
  EXPECT_EQ(DSA_bits(dsa.get()), 5);
}

TEST_F(DsaRecordTest, SetKeyNeedsPublicValueOnce) {
  dsa_ptr dsa(DSA_new());
  bn_ptr x(word(3));
  // A private value alone is refused while there is no public one, and x stays with its owner.
  // After the public value is set, the same kind of call is accepted.
  EXPECT_EQ(DSA_set0_key(dsa.get(), nullptr, x.get()), 0);
  EXPECT_EQ(DSA_get0_priv_key(dsa.get()), nullptr);
  ASSERT_EQ(DSA_set0_key(dsa.get(), word(8), nullptr), 1);
  EXPECT_EQ(DSA_get0_priv_key(dsa.get()), nullptr);
  ASSERT_EQ(DSA_set0_key(dsa.get(), nullptr, x.release()), 1);
  // Replacing the private value releases the old one (wiped; the leak
  // check of the fixture sees it released).
  ASSERT_EQ(DSA_set0_key(dsa.get(), nullptr, word(5)), 1);
  const BIGNUM *y, *priv;
  DSA_get0_key(dsa.get(), &y, &priv);
  EXPECT_TRUE(BN_is_word(y, 8));
  EXPECT_TRUE(BN_is_word(priv, 5));
}

TEST_F(DsaRecordTest, SizesOfMissingAndPresentNumbers) {
  dsa_ptr dsa(DSA_new());
  EXPECT_EQ(DSA_bits(dsa.get()), 0);
  EXPECT_EQ(DSA_size(dsa.get()), 0);
  EXPECT_EQ(DSA_security_bits(dsa.get()), -1);
  bn_ptr p(BN_new()), q(BN_new());
  // Only the lengths matter here, so a single top bit is enough: setting bit 2047 gives a number
  // of 2048 bits. Neither value is prime.
  ASSERT_TRUE(BN_set_bit(p.get(), 2047));
  ASSERT_TRUE(BN_set_bit(q.get(), 223));
  ASSERT_EQ(DSA_set0_pqg(dsa.get(), p.release(), q.release(), word(2)), 1);
  EXPECT_EQ(DSA_security_bits(dsa.get()), 112);
  EXPECT_EQ(DSA_bits(dsa.get()), 2048);
  // The size comes from q, not p: 224 bits are 28 bytes, 29 with the sign byte and 31 with the
  // header, and two of those plus the outer header give 64.
  EXPECT_EQ(DSA_size(dsa.get()), 64);
}

TEST_F(DsaRecordTest, DupDhCopiesParametersAndKeys) {
  dsa_ptr dsa(DSA_new());
  bn_ptr q(BN_new());
  ASSERT_TRUE(BN_set_bit(q.get(), 255));
  ASSERT_EQ(DSA_set0_pqg(dsa.get(), word(1000003), q.release(), word(2)), 1);
  ASSERT_EQ(DSA_set0_key(dsa.get(), word(77), word(5)), 1);
  DH* dh = DSA_dup_DH(dsa.get());
  ASSERT_NE(dh, nullptr);
  // The length of the DH private value is taken from the bit count of q, whose top bit is 255, so
  // 256.
  EXPECT_EQ(DH_get_length(dh), 256);
  EXPECT_NE(DH_get0_p(dh), DSA_get0_p(dsa.get()));
  EXPECT_EQ(BN_cmp(DH_get0_q(dh), DSA_get0_q(dsa.get())), 0);
  EXPECT_TRUE(BN_is_word(DH_get0_priv_key(dh), 5));
  EXPECT_TRUE(BN_is_word(DH_get0_pub_key(dh), 77));
  // The DH key is freed on its own while dsa still owns its numbers, so a shared BIGNUM would be
  // released twice.
  DH_free(dh);
  EXPECT_EQ(DSA_dup_DH(nullptr), nullptr);
}

TEST_F(DsaRecordTest, DupDhRefusesIncompleteKeys) {
  dsa_ptr no_q(DSA_new());
  // The fields are written directly because DSA_set0_pqg doesn't accept a first call without q.
  // The key owns the numbers from here on and frees them.
  no_q->p = word(23);
  no_q->g = word(2);
  EXPECT_EQ(DSA_dup_DH(no_q.get()), nullptr);
  dsa_ptr private_only(DSA_new());
  ASSERT_EQ(DSA_set0_pqg(private_only.get(), word(23), word(11), word(4)), 1);
  // DSA_set0_key would refuse a private value without a public one, so this state too can be
  // reached only through the field.
  private_only->priv_key = word(3);
  EXPECT_EQ(DSA_dup_DH(private_only.get()), nullptr);
  // A key with no key pair at all is still convertible; the DH key then carries just the
  // parameters.
  dsa_ptr parameters_only(DSA_new());
  ASSERT_EQ(DSA_set0_pqg(parameters_only.get(), word(23), word(11), word(4)), 1);
  DH* dh = DSA_dup_DH(parameters_only.get());
  ASSERT_NE(dh, nullptr);
  EXPECT_EQ(DH_get0_pub_key(dh), nullptr);
  DH_free(dh);
}

// The init slot is a plain function that gets only the key, so the count has to live outside the
// test.
int custom_init_calls = 0;
int counting_init(DSA*) {
  ++custom_init_calls;
  return 1;
}
int refusing_keygen(DSA*) { return 0; }

TEST_F(DsaRecordTest, ApplicationMethodsAreCalled) {
  // A duplicate is changed, which leaves the built-in record as it is; slots that aren't replaced,
  // such as sign, still hold the built-in functions.
  DSA_METHOD* meth = DSA_meth_dup(DSA_builtin_method());
  ASSERT_NE(meth, nullptr);
  ASSERT_EQ(DSA_meth_set1_name(meth, "counting"), 1);
  ASSERT_EQ(DSA_meth_set_init(meth, counting_init), 1);
  ASSERT_EQ(DSA_meth_set_keygen(meth, refusing_keygen), 1);
  EXPECT_EQ(DSA_meth_get_keygen(meth), refusing_keygen);
  EXPECT_EQ(DSA_meth_get_sign(meth), DSA_meth_get_sign(DSA_builtin_method()));
  custom_init_calls = 0;
  // The key starts on the built-in method, so the counter moves only when DSA_set_method binds the
  // new one and runs its init.
  dsa_ptr dsa(DSA_new());
  ASSERT_EQ(DSA_set_method(dsa.get(), meth), 1);
  EXPECT_EQ(custom_init_calls, 1);
  EXPECT_STREQ(DSA_meth_get0_name(DSA_get_method(dsa.get())), "counting");
  ASSERT_EQ(DSA_set0_pqg(dsa.get(), word(23), word(11), word(4)), 1);
  // Generation goes through the keygen slot of the bound method, and its 0 comes back to the
  // caller with no private value stored.
  EXPECT_EQ(DSA_generate_key(dsa.get()), 0);
  EXPECT_EQ(DSA_get0_priv_key(dsa.get()), nullptr);
  // Bound again to the built-in method, the key generates and the cached
  // context of the old binding is gone.
  ASSERT_EQ(DSA_set_method(dsa.get(), DSA_builtin_method()), 1);
  EXPECT_EQ(DSA_generate_key(dsa.get()), 1);
  dsa.reset();
  // The method record belongs to the application and is freed after the key that was bound to it.
  DSA_meth_free(meth);
}

TEST_F(DsaRecordTest, ReferencesKeepTheKey) {
  // A raw pointer is used because both references are given back by hand. The first DSA_free only
  // lowers the count, so the key must still accept parameters afterwards.
  DSA* dsa = DSA_new();
  EXPECT_EQ(DSA_up_ref(dsa), 1);
  DSA_free(dsa);
  ASSERT_EQ(DSA_set0_pqg(dsa, word(23), word(11), word(4)), 1);
  DSA_free(dsa);
}

}  // namespace

namespace {

using dsa_test::dsa_ptr;

// The private value that DSA_set0_key replaces is wiped before its memory
// is released.
TEST_F(DsaRecordTest, ReplacedPrivateValueIsWiped) {
  const std::string marker(16, '\xA5');
  ASSERT_TRUE(qz_test::wipe_checking_allocator::install(marker));
  dsa_ptr dsa(DSA_new());
  // All 32 bytes are alike, so the 16-byte marker is found in the number however BIGNUM orders its
  // bytes and words.
  const std::string secret(32, '\xA5');
  BIGNUM* x = BN_bin2bn(reinterpret_cast<const unsigned char*>(secret.data()), 32, nullptr);
  ASSERT_EQ(DSA_set0_key(dsa.get(), dsa_test::word(8), x), 1);
  ASSERT_EQ(DSA_set0_key(dsa.get(), nullptr, dsa_test::word(5)), 1);
  // The key is still alive at this point, so the count reflects the replacement and not the final
  // release.
  EXPECT_EQ(qz_test::wipe_checking_allocator::unwiped_releases, 0);
}

}  // namespace
