// The key record: references, accessors, extra primes, flags, methods and
// the error texts.
#include "rsa_support.h"
#include "tolvane/evp.h"

namespace {

using namespace rsa_test;
using RsaKeyTest = rsa_test::RsaOpenerTest;

// Exercises the bookkeeping around an RSA key rather than its arithmetic. The tests pin down who
// owns a number or method after a setter succeeds or fails, when the last reference releases a
// key, and how keys and methods report their flags. Several of them depend on the order of frees:
// a custom method outlives the keys that use it, and numbers refused by a setter are freed by the
// test.
TEST_F(RsaKeyTest, ErrorTextsLoadOnce) {
  EXPECT_EQ(ERR_load_RSA_strings(), 1);
  EXPECT_EQ(ERR_load_RSA_strings(), 1);
  EXPECT_STREQ(ERR_func_error_string(ERR_PACK(ERR_LIB_RSA, RSA_F_RSA_SIGN, 0)), "RSA_sign");
  EXPECT_STREQ(ERR_reason_error_string(ERR_PACK(ERR_LIB_RSA, 0, RSA_R_INVALID_MESSAGE_LENGTH)),
               "invalid message length");
  // A reason code without a registered text gives null, not a placeholder string.
  EXPECT_EQ(ERR_reason_error_string(ERR_PACK(ERR_LIB_RSA, 0, 171)), nullptr);
}

TEST_F(RsaKeyTest, LastReferenceRunsFinishOnce) {
  // The callback is a plain function pointer and so its lambda cannot capture; the counter has to
  // be static.
  static int finishes = 0;
  RSA_METHOD* meth = RSA_meth_dup(RSA_builtin_method());
  RSA_meth_set_finish(meth, [](RSA*) { return ++finishes; });
  RSA* rsa = RSA_new();
  RSA_set_method(rsa, meth);
  // Two references now exist, so the first RSA_free only drops one and the finish callback must
  // wait for the second.
  EXPECT_EQ(RSA_up_ref(rsa), 1);
  RSA_free(rsa);
  EXPECT_EQ(finishes, 0);
  RSA_free(rsa);
  EXPECT_EQ(finishes, 1);
  RSA_meth_free(meth);
}

TEST_F(RsaKeyTest, Set0RefusesMissingFields) {
  rsa_ptr rsa(RSA_new());
  BIGNUM* lone_n = BN_new();
  // A key without a modulus and exponent needs both at once. A refused call takes nothing, which
  // is why lone_n is still freed here; after the successful call below, n and e belong to the key.
  EXPECT_EQ(RSA_set0_key(rsa.get(), lone_n, nullptr, nullptr), 0);
  BN_free(lone_n);
  EXPECT_EQ(RSA_get0_n(rsa.get()), nullptr);
  BIGNUM* n = BN_new();
  BIGNUM* e = BN_new();
  EXPECT_EQ(RSA_set0_key(rsa.get(), n, e, nullptr), 1);
  EXPECT_EQ(RSA_get0_n(rsa.get()), n);
  BIGNUM* lone_p = BN_new();
  EXPECT_EQ(RSA_set0_factors(rsa.get(), lone_p, nullptr), 0);
  BN_free(lone_p);
  BIGNUM* d = BN_new();
  // With n and e already present, d may be set alone. The setter also marks it for constant-time
  // arithmetic.
  EXPECT_EQ(RSA_set0_key(rsa.get(), nullptr, nullptr, d), 1);
  EXPECT_TRUE(BN_get_flags(d, BN_FLG_CONSTTIME));
}

TEST_F(RsaKeyTest, FailedExtraPrimesLeaveTheCallersNumbers) {
  rsa_ptr rsa = generated_key(1024, 3);
  RSA_PRIME_INFO* before = rsa_prime_info(rsa.get(), 0);
  BIGNUM* primes[2] = {BN_new(), BN_new()};
  BIGNUM* exps[2] = {BN_new(), BN_new()};
  // The null second coefficient makes a count of 2 fail part-way through otherwise complete
  // arrays, while a count of 0 is refused outright. Neither may replace the key's existing extra
  // prime.
  BIGNUM* coeffs[2] = {BN_new(), nullptr};
  EXPECT_EQ(RSA_set0_multi_prime_params(rsa.get(), primes, exps, coeffs, 0), 0);
  EXPECT_EQ(RSA_set0_multi_prime_params(rsa.get(), primes, exps, coeffs, 2), 0);
  EXPECT_EQ(rsa_prime_info(rsa.get(), 0), before);
  // Still the caller's: freeing them here must be the only release.
  for (BIGNUM* b : {primes[0], primes[1], exps[0], exps[1], coeffs[0]}) BN_free(b);
  EXPECT_EQ(RSA_get_multi_prime_extra_count(generated_key(512).get()), 0);
}

TEST_F(RsaKeyTest, PrimeCountCapBySize) {
  // Each pair of sizes straddles a limit: 1023 bits allow two primes and 1024 allow three, with
  // further steps at 4096 and 8192.
  const std::pair<int, int> caps[] = {{1023, 2}, {1024, 3}, {4095, 3}, {4096, 4}, {8191, 4}, {8192, 5}};
  for (auto [bits, cap] : caps) EXPECT_EQ(rsa_multip_cap(bits), cap) << bits;
}

TEST_F(RsaKeyTest, FlagsOfKeyAndMethod) {
  rsa_ptr rsa(RSA_new());
  EXPECT_EQ(RSA_flags(rsa.get()), RSA_FLAG_METHOD_ONLY);
  // RSA_test_flags sees the caching flags, which RSA_flags does not report for the same key.
  EXPECT_EQ(RSA_test_flags(rsa.get(), 0xffff), RSA_FLAG_CACHE_MONT_N | RSA_FLAG_CACHE_MONT_PRIMES);
  RSA_METHOD* copy = RSA_meth_dup(RSA_builtin_method());
  ASSERT_EQ(RSA_meth_set1_name(copy, "renamed"), 1);
  EXPECT_STREQ(RSA_meth_get0_name(copy), "renamed");
  EXPECT_STREQ(RSA_meth_get0_name(RSA_builtin_method()), "Tolvane PKCS#1 RSA");
  RSA_meth_free(copy);
  EXPECT_EQ(RSA_get_default_method(), RSA_builtin_method());
}

}  // namespace

namespace {

using RsaPkeyCtxTest = rsa_test::RsaOpenerTest;

TEST_F(RsaPkeyCtxTest, ControlLeavesOtherKeyTypesAlone) {
  constexpr int dsa = 116;
  EVP_PKEY_METHOD* pmeth = EVP_PKEY_meth_new(dsa, 0);
  // This control accepts everything, so a forwarded call would return 1. Getting -1 with an empty
  // error queue shows that the RSA wrapper stopped at the key type.
  EVP_PKEY_meth_set_ctrl(pmeth, [](EVP_PKEY_CTX*, int, int, void*) { return 1; }, nullptr);
  ASSERT_EQ(EVP_PKEY_meth_add0(pmeth), 1);
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(dsa, nullptr);
  ASSERT_NE(ctx, nullptr);
  ERR_clear_error();
  EXPECT_EQ(RSA_pkey_ctx_ctrl(ctx, -1, 4097, 1, nullptr), -1);
  EXPECT_EQ(ERR_peek_last_error(), 0u);
  EVP_PKEY_CTX_free(ctx);
  // Without a context the generic control answers.
  EXPECT_EQ(RSA_pkey_ctx_ctrl(nullptr, -1, 4097, 1, nullptr), -2);
}

}  // namespace
