// Key generation with two to five primes, X9.31 keys and the key check.
#include <vector>

#include "rsa_support.h"

namespace {

using namespace rsa_test;
using RsaKeygenTest = rsa_test::RsaOpenerTest;

// Generates keys and then tests them with RSA_check_key, and also feeds that check damaged or
// unusual keys to see what it reports. Progress events reach a test through the callback's
// argument, which points at an events log. Tests that look at errors clear the queue first where
// an earlier call could have left one, since they read either the last reason or the whole queue.
// Reseeding the random source makes selected runs repeatable.
struct events {
  std::vector<std::pair<int, int>> seen;
};

// Events 0 and 1 report the search for a single prime and are dropped; 2 is a rejected prime and 3
// an accepted one. Returning 1 lets generation go on, as 0 would abort it.
int record_event(int a, int b, BN_GENCB* cb) {
  if (a >= 2) static_cast<events*>(BN_GENCB_get_arg(cb))->seen.emplace_back(a, b);
  return 1;
}

TEST_F(RsaKeygenTest, SizesAndPrimeCounts) {
  struct size_case {
    int bits, primes;
    int reason;  // 0: generated
  };
  // The cases sit on the limits: 511 against 512 bits for the smallest key, and 1023 against 1024
  // bits for a third prime. A single prime is refused at any size.
  const size_case cases[] = {
      {511, 2, RSA_R_KEY_SIZE_TOO_SMALL}, {512, 2, 0},  {1023, 3, RSA_R_KEY_PRIME_NUM_INVALID},
      {1024, 3, 0},                       {1024, 1, RSA_R_KEY_PRIME_NUM_INVALID},
  };
  for (const auto& c : cases) {
    rsa_ptr rsa(RSA_new());
    bn_ptr e(BN_new());
    BN_set_word(e.get(), RSA_F4);
    ERR_clear_error();
    int ok = RSA_generate_multi_prime_key(rsa.get(), c.bits, c.primes, e.get(), nullptr);
    EXPECT_EQ(ok, c.reason == 0 ? 1 : 0) << c.bits << "/" << c.primes;
    if (c.reason != 0) {
      EXPECT_EQ(last_rsa_reason(), c.reason);
      continue;
    }
    EXPECT_EQ(RSA_bits(rsa.get()), c.bits);
    // The larger prime is stored as p.
    EXPECT_GT(BN_cmp(RSA_get0_p(rsa.get()), RSA_get0_q(rsa.get())), 0);
    EXPECT_EQ(RSA_check_key(rsa.get()), 1);
    EXPECT_EQ(RSA_get_version(rsa.get()), c.primes > 2 ? 1 : 0);
    EXPECT_EQ(RSA_get_multi_prime_extra_count(rsa.get()), c.primes - 2);
    if (c.primes == 3) {
      BN_CTX* ctx = BN_CTX_new();
      bn_ptr pq(BN_new());
      BN_mul(pq.get(), RSA_get0_p(rsa.get()), RSA_get0_q(rsa.get()), ctx);
      BN_CTX_free(ctx);
      // An extra prime's pp is the product of the primes before it, so for the third prime it is p
      // times q.
      EXPECT_EQ(BN_cmp(rsa_prime_info(rsa.get(), 0)->pp, pq.get()), 0);
    }
  }
}

TEST_F(RsaKeygenTest, RejectedPrimesAreReported) {
  events log;
  BN_GENCB* cb = BN_GENCB_new();
  BN_GENCB_set(cb, record_event, &log);
  reseed_random(5);
  rsa_ptr rsa(RSA_new());
  bn_ptr e(BN_new());
  // With e = 3 a prime is unusable if 3 divides p - 1: 7 fails since 6 is a multiple of 3, but 11
  // passes. That makes rejections common enough to observe.
  BN_set_word(e.get(), 3);
  ASSERT_EQ(RSA_generate_key_ex(rsa.get(), 512, e.get(), cb), 1);
  BN_GENCB_free(cb);
  ASSERT_GE(log.seen.size(), 2u);
  // Accepted primes are numbered from 0, so the second and last one ends the log as (3, 1).
  EXPECT_EQ(log.seen.back(), std::make_pair(3, 1));
  int rejections = 0;
  // The rejection number runs on across both primes instead of restarting for the second.
  for (const auto& [a, b] : log.seen)
    if (a == 2) EXPECT_EQ(b, rejections++);
  EXPECT_EQ(RSA_check_key(rsa.get()), 1);
}

TEST_F(RsaKeygenTest, AnExponentWithoutInversesEndsWithAnError) {
  rsa_ptr rsa(RSA_new());
  bn_ptr e(BN_new());
  // Every odd prime has an even p - 1, which shares the factor 2 with e = 4. No candidate can
  // work, so generation has to give up instead of searching forever.
  BN_set_word(e.get(), 4);
  EXPECT_EQ(RSA_generate_key_ex(rsa.get(), 512, e.get(), nullptr), 0);
  EXPECT_EQ(last_rsa_reason(), RSA_R_BAD_E_VALUE);
}

TEST_F(RsaKeygenTest, MethodSlotsReplaceTheGenerator) {
  RSA_METHOD* meth = RSA_meth_new("two primes only", 0);
  // The method has only the two-prime slot. A request for three primes therefore fails without an
  // error, while a request for two reaches this function, and the unusual size 777 proves it was
  // called.
  RSA_meth_set_keygen(meth, [](RSA*, int bits, BIGNUM*, BN_GENCB*) { return bits == 777 ? 1 : 0; });
  rsa_ptr rsa(RSA_new());
  RSA_set_method(rsa.get(), meth);
  bn_ptr e(BN_new());
  BN_set_word(e.get(), RSA_F4);
  ERR_clear_error();
  EXPECT_EQ(RSA_generate_multi_prime_key(rsa.get(), 777, 3, e.get(), nullptr), 0);
  EXPECT_EQ(ERR_peek_last_error(), 0u);
  EXPECT_EQ(RSA_generate_multi_prime_key(rsa.get(), 777, 2, e.get(), nullptr), 1);
  EXPECT_EQ(RSA_generate_key_ex(rsa.get(), 777, e.get(), nullptr), 1);
  // The key still refers to the method and has to go first.
  rsa.reset();
  RSA_meth_free(meth);
}

TEST_F(RsaKeygenTest, CheckReportsEveryFault) {
  rsa_ptr rsa = generated_key(512);
  BIGNUM* dmp1 = BN_dup(RSA_get0_dmp1(rsa.get()));
  BIGNUM* iqmp = BN_dup(RSA_get0_iqmp(rsa.get()));
  BN_add_word(dmp1, 1);
  BN_add_word(iqmp, 1);
  // The null keeps the current dmq1, so exactly two values are wrong. The key takes over the two
  // altered copies.
  RSA_set0_crt_params(rsa.get(), dmp1, nullptr, iqmp);
  ERR_clear_error();
  EXPECT_EQ(RSA_check_key(rsa.get()), 0);
  std::vector<int> reasons;
  while (unsigned long code = ERR_get_error()) reasons.push_back(ERR_GET_REASON(code));
  // The queue is read oldest first, so this also fixes the order of the checks and shows that the
  // first fault does not end them.
  EXPECT_EQ(reasons, (std::vector<int>{RSA_R_DMP1_NOT_CONGRUENT_TO_D, RSA_R_IQMP_NOT_INVERSE_OF_Q}));

  rsa_ptr no_d(RSA_new());
  RSA_set0_key(no_d.get(), BN_dup(RSA_get0_n(rsa.get())), BN_dup(RSA_get0_e(rsa.get())), nullptr);
  RSA_set0_factors(no_d.get(), BN_dup(RSA_get0_p(rsa.get())), BN_dup(RSA_get0_q(rsa.get())));
  EXPECT_EQ(RSA_check_key(no_d.get()), 0);
  EXPECT_EQ(last_rsa_reason(), RSA_R_VALUE_MISSING);
}

TEST_F(RsaKeygenTest, MultiPrimeKeyWithTheLeastExponentPasses) {
  rsa_ptr rsa = generated_key(1024, 3);
  // d = e^-1 mod lcm(p - 1, q - 1, r - 1), the smallest valid exponent.
  BN_CTX* ctx = BN_CTX_new();
  bn_ptr lcm(BN_new()), t(BN_new()), g(BN_new()), prod(BN_new());
  BN_sub(lcm.get(), RSA_get0_p(rsa.get()), BN_value_one());
  const BIGNUM* others[] = {RSA_get0_q(rsa.get()), rsa_prime_info(rsa.get(), 0)->r};
  for (const BIGNUM* prime : others) {
    // Each round computes lcm(a, b) = a * b / gcd(a, b). For primes 5, 7 and 11 it goes 4, then 4
    // * 6 / 2 = 12, then 12 * 10 / 2 = 60. With e = 7 the least d is 43, whereas the product 240
    // gives 103.
    BN_sub(t.get(), prime, BN_value_one());
    BN_gcd(g.get(), lcm.get(), t.get(), ctx);
    BN_mul(prod.get(), lcm.get(), t.get(), ctx);
    BN_div(lcm.get(), nullptr, prod.get(), g.get(), ctx);
  }
  BIGNUM* d = BN_mod_inverse(nullptr, RSA_get0_e(rsa.get()), lcm.get(), ctx);
  BN_CTX_free(ctx);
  // If both exponents were equal, the check below would prove nothing new.
  ASSERT_NE(BN_cmp(d, RSA_get0_d(rsa.get())), 0);
  // The CRT values stay valid, because both exponents agree modulo each prime minus one: 43 and
  // 103 both leave 3 modulo 4.
  RSA_set0_key(rsa.get(), nullptr, nullptr, d);
  ERR_clear_error();
  EXPECT_EQ(RSA_check_key(rsa.get()), 1);
  EXPECT_EQ(ERR_peek_last_error(), 0u);
}

TEST_F(RsaKeygenTest, ExtraPrimesCountOnlyOnMultiPrimeKeys) {
  // A two-prime key that carries a prime-info record without its product.
  rsa_ptr rsa = generated_key(512);
  rsa->prime_infos = TOLVANE_sk_new_null();
  RSA_PRIME_INFO* stray = rsa_multip_info_new();
  BN_free(stray->pp);
  // Code that used this record would meet a null product. The key's version still says two primes,
  // so the check and the private operation must both ignore it.
  stray->pp = nullptr;
  TOLVANE_sk_push(rsa->prime_infos, stray);
  EXPECT_EQ(RSA_check_key(rsa.get()), 1);
  int num = RSA_size(rsa.get());
  std::vector<unsigned char> in(static_cast<size_t>(num), 0x11), out(in.size());
  // A zero top byte keeps the unpadded input below the modulus.
  in[0] = 0;
  EXPECT_EQ(RSA_private_encrypt(num, in.data(), out.data(), rsa.get(), RSA_PAD_NONE), num);
  // A multi-prime key without extra primes is refused.
  rsa_ptr bare = generated_key(512);
  bare->version = 1;
  EXPECT_EQ(RSA_check_key(bare.get()), 0);
  EXPECT_EQ(last_rsa_reason(), RSA_R_INVALID_MULTI_PRIME_KEY);
  EXPECT_EQ(RSA_security_bits(bare.get()), 0);
}

TEST_F(RsaKeygenTest, X931Keys) {
  rsa_ptr rsa(RSA_new());
  bn_ptr e(BN_new());
  BN_set_word(e.get(), RSA_F4);
  // With e but no primes or seeds there is nothing to derive the rest from, which is answered by
  // 2, distinct from both success and failure.
  EXPECT_EQ(RSA_X931_derive_ex(rsa.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                               nullptr, nullptr, nullptr, nullptr, e.get(), nullptr),
            2);
  rsa_ptr odd_size(RSA_new());
  // X9.31 moduli have 1024 bits plus a multiple of 256, so 1000 is refused.
  EXPECT_EQ(RSA_X931_generate_key_ex(odd_size.get(), 1000, e.get(), nullptr), 0);
#if !defined(__powerpc__)
  rsa_ptr generated(RSA_new());
  ASSERT_EQ(RSA_X931_generate_key_ex(generated.get(), 1024, e.get(), nullptr), 1);
  EXPECT_EQ(RSA_bits(generated.get()), 1024);
  EXPECT_EQ(RSA_check_key(generated.get()), 1);
#endif
}

TEST_F(RsaKeygenTest, OldStyleGeneration) {
  reseed_random(9);
  // This older call returns a new key, or null on failure, and the caller frees it.
  RSA* rsa = RSA_generate_key(512, 17, nullptr, nullptr);
  ASSERT_NE(rsa, nullptr);
  EXPECT_TRUE(BN_is_word(RSA_get0_e(rsa), 17));
  EXPECT_EQ(RSA_check_key(rsa), 1);
  RSA_free(rsa);
}

}  // namespace
