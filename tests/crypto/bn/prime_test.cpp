// Primality testing (Wycheproof's vectors, Carmichael numbers, group
// primes) and prime generation with its progress events.
#include <algorithm>
#include <vector>

#include "bn_support.h"
#include "support/vector_files.h"

namespace {

using namespace bn_test;
using BnPrimeTest = bn_test::BnOpenerTest;

// Wycheproof's values are big-endian two's complement hex.
bn_ptr twos_complement(const std::string& text) {
  // Empty text stands for zero.
  bn_ptr v = hex(text.empty() ? "0" : text);
  // A first hex digit of 8 or more means the sign bit is set, and then 16^length is subtracted.
  // "ff" becomes 255 - 256 = -1, while "00ff" stays 255.
  if (!text.empty() && std::stoi(text.substr(0, 1), nullptr, 16) >= 8) {
    bn_ptr top(BN_new());
    BN_set_bit(top.get(), static_cast<int>(text.size()) * 4);
    BN_sub(v.get(), v.get(), top.get());
  }
  return v;
}

TEST_F(BnPrimeTest, WycheproofPrimalityVectors) {
  const qz_test::json file = qz_test::wycheproof("primality_test.json");
  ctx_ptr ctx(BN_CTX_new());
  int count = 0;
  for (const qz_test::json& group : file["testGroups"].items) {
    for (const qz_test::json& t : group["tests"].items) {
      bn_ptr v = twos_complement(t["value"].str);
      const std::string& result = t["result"].str;
      // Trial division is only a shortcut, so the verdict must be the same with it and without it.
      for (int trial : {0, 1}) {
        int got = BN_is_prime_fasttest_ex(v.get(), 0, ctx.get(), trial, nullptr);
        // For these vectors either verdict will do, and only the error value -1 is wrong.
        if (result == "acceptable")
          EXPECT_NE(got, -1) << "tcId " << t["tcId"].integer();
        else
          EXPECT_EQ(got, result == "valid" ? 1 : 0)
              << "tcId " << t["tcId"].integer() << " trial division " << trial;
      }
      ++count;
    }
  }
  // Fails the test if the vector file loads empty or cut short, when the loops above would pass
  // without checking much.
  EXPECT_GT(count, 200);
}

TEST_F(BnPrimeTest, SmallCasesAndTrialDivision) {
  ctx_ptr ctx(BN_CTX_new());
  struct row {
    const char* value;
    int prime;
  } rows[] = {{"02", 1}, {"03", 1}, {"01", 0}, {"0", 0}, {"-07", 0}, {"0A", 0},
              {"45C7", 1} /* 17863 */, {"1304E0B1", 0} /* 17863^2 */, {"0231", 0} /* 561 */,
              {"A051", 0} /* Carmichael 41041 */, {"1224A4D33BD8B009", 0} /* Chernick Carmichael, k = 100291 */};
  // 17863^2 has no prime factor below 17863, so division by smaller primes cannot expose it.
  // Carmichael numbers pass the Fermat test for every base prime to them, so rejecting them takes
  // a factor or a stronger test.
  for (const row& r : rows) {
    bn_ptr v = hex(r.value);
    EXPECT_EQ(BN_is_prime_fasttest_ex(v.get(), 0, ctx.get(), 1, nullptr), r.prime) << r.value;
    // Asks again without a context, and the answer must not change.
    EXPECT_EQ(BN_is_prime_ex(v.get(), 0, nullptr, nullptr), r.prime) << r.value;
  }
  // Longer numbers need fewer rounds for the same confidence, so the counts rise as the size
  // falls.
  EXPECT_EQ(bn_prime_checks_for_size(4096), 3);
  EXPECT_EQ(bn_prime_checks_for_size(2048), 4);
  EXPECT_EQ(bn_prime_checks_for_size(512), 5);
  EXPECT_EQ(bn_prime_checks_for_size(100), 27);
  EXPECT_EQ(bn_prime_checks_for_size(32), 34);
}

// Shared between a test and record_event through the callback's argument pointer. It must outlive
// the callback's use.
struct events {
  std::vector<std::pair<int, int>> seen;
  // Negative means never stop; a positive n makes the nth recorded event ask for a stop.
  int stop_after = -1;
};

int record_event(int a, int b, BN_GENCB* cb) {
  auto* e = static_cast<events*>(BN_GENCB_get_arg(cb));
  e->seen.emplace_back(a, b);
  // The event is stored before the count is tested, so with stop_after = 1 the first event is kept
  // and 0 is returned, which ends the generation.
  return e->stop_after < 0 || static_cast<int>(e->seen.size()) < e->stop_after;
}

TEST_F(BnPrimeTest, GenerationAndProgressEvents) {
  reseed_random(41);
  ctx_ptr ctx(BN_CTX_new());
  bn_ptr p(BN_new());
  events ev;
  BN_GENCB* cb = BN_GENCB_new();
  BN_GENCB_set(cb, record_event, &ev);
  ASSERT_TRUE(BN_generate_prime_ex(p.get(), 256, 0, nullptr, nullptr, cb));
  EXPECT_EQ(BN_num_bits(p.get()), 256);
  // The two highest bits are both set, so p is at least 0.75 * 2^256 and the product of two such
  // primes has the full 512 bits.
  EXPECT_TRUE(BN_is_bit_set(p.get(), 254));
  EXPECT_EQ(BN_is_prime_fasttest_ex(p.get(), 64, ctx.get(), 1, nullptr), 1);
  ASSERT_FALSE(ev.seen.empty());
  EXPECT_EQ(ev.seen.front(), std::make_pair(0, 0));
  // A plain prime reports only codes 0 and 1. Code 2 is looked for below, once a safe prime is
  // made.
  for (auto [a, b] : ev.seen) EXPECT_TRUE(a == 0 || (a == 1 && b >= 0)) << a << "," << b;

  ev.seen.clear();
  ASSERT_TRUE(BN_generate_prime_ex(p.get(), 128, 1, nullptr, nullptr, cb));
  bn_ptr q(BN_new());
  // p is odd, so the shift gives (p - 1) / 2, which must be prime too for a safe prime.
  BN_rshift1(q.get(), p.get());
  EXPECT_EQ(BN_is_prime_ex(q.get(), 64, ctx.get(), nullptr), 1);
  EXPECT_NE(std::find_if(ev.seen.begin(), ev.seen.end(), [](auto e) { return e.first == 2; }), ev.seen.end());

  // With add and rem: p = rem mod add.
  bn_ptr add = word(12), rem = word(5), t(BN_new());
  ASSERT_TRUE(BN_generate_prime_ex(p.get(), 96, 0, add.get(), rem.get(), nullptr));
  ASSERT_TRUE(BN_div(nullptr, t.get(), p.get(), add.get(), ctx.get()));
  EXPECT_TRUE(BN_is_word(t.get(), 5));

  // With the two top bits set, three bits leave 6 and 7, so the answer is always 7. Two bits leave
  // only 3.
  ASSERT_TRUE(BN_generate_prime_ex(p.get(), 3, 1, nullptr, nullptr, nullptr));
  EXPECT_TRUE(BN_is_word(p.get(), 7));
  ASSERT_TRUE(BN_generate_prime_ex(p.get(), 2, 0, nullptr, nullptr, nullptr));
  EXPECT_TRUE(BN_is_word(p.get(), 3));
  // No candidate exists with the two top bits set. A safe prime of 4 bits could only be 13, and
  // one of 5 bits 29 or 31, but their halves 6, 14 and 15 are not prime. For 2 bits, 3 has the
  // half 1.
  for (auto [bits, safe] : {std::pair{1, 0}, {2, 1}, {4, 1}, {5, 1}}) {
    ERR_clear_error();
    EXPECT_FALSE(BN_generate_prime_ex(p.get(), bits, safe, nullptr, nullptr, nullptr));
    EXPECT_EQ(last_bn_reason(), BN_R_BITS_TOO_SMALL);
  }

  // record_event compares the total number of stored events with stop_after, so the old ones have
  // to go first.
  ev.seen.clear();
  ev.stop_after = 1;
  EXPECT_FALSE(BN_generate_prime_ex(p.get(), 64, 0, nullptr, nullptr, cb));
  EXPECT_EQ(ev.seen.size(), 1U);
  BN_GENCB_free(cb);
}

// A residue class p = rem mod add (rem 1, or 3 for a safe prime, when not
// given) that holds no prime, or no safe prime, is refused up front; the
// others give a prime of the class.
TEST_F(BnPrimeTest, ResidueClassesWithoutPrimesAreRefused) {
  ctx_ptr ctx(BN_CTX_new());
  bn_ptr p(BN_new()), t(BN_new());
  struct {
    BN_ULONG add;
    long rem;  // -1: none
    int safe;
    bool possible;
  } cases[] = {
      {12, -1, 1, false},  // 3 mod 12: divisible by 3
      {12, 4, 0, false},  {10, 5, 0, false}, {12, 3, 0, false},
      {12, 5, 1, false},  // (p - 1) / 2 even
      {12, 7, 1, false},  // (p - 1) / 2 divisible by 3
      {30, 11, 1, false},  // (p - 1) / 2 divisible by 5
      {12, 11, 1, true},  {24, 23, 1, true}, {12, 5, 0, true}, {12, -1, 0, true}, {7, 3, 0, true},
      {10, 7, 1, true},
  };
  // A class fails when each member shares a factor with add, as 12k + 4 does, or when (p - 1) / 2
  // does. For 12k + 11 the half is 6k + 5, which has no factor in common with 6, so safe primes
  // are possible.
  for (const auto& c : cases) {
    bn_ptr add = word(c.add);
    // A missing remainder stays an empty pointer, so get() passes null and the generator picks its
    // default.
    bn_ptr rem = c.rem < 0 ? nullptr : word(static_cast<BN_ULONG>(c.rem));
    ERR_clear_error();
    int ok = BN_generate_prime_ex(p.get(), 64, c.safe, add.get(), rem.get(), nullptr);
    EXPECT_EQ(ok, c.possible ? 1 : 0) << c.add << " " << c.rem << " " << c.safe;
    if (!ok) {
      EXPECT_EQ(last_bn_reason(), BN_R_NO_SOLUTION);
      continue;
    }
    EXPECT_EQ(BN_num_bits(p.get()), 64);
    // Works out the residue the generator should have used: the given one, or else 3 for a safe
    // prime and 1 otherwise.
    BN_ULONG want = c.rem >= 0 ? static_cast<BN_ULONG>(c.rem) : c.safe ? 3 : 1;
    EXPECT_EQ(BN_mod_word(p.get(), c.add), want % c.add);
    EXPECT_EQ(BN_is_prime_ex(p.get(), 0, ctx.get(), nullptr), 1);
    if (c.safe) {
      ASSERT_TRUE(BN_rshift1(t.get(), p.get()));
      EXPECT_EQ(BN_is_prime_ex(t.get(), 0, ctx.get(), nullptr), 1);
    }
  }
}

int old_calls = 0;
// The old callback type returns nothing, so it can count events but cannot stop a generation.
void old_style(int, int, void* arg) { ++*static_cast<int*>(arg); }

TEST_F(BnPrimeTest, CallbackRecordsAndOldWrappers) {
  // No record, or a record without a function, counts as consent to go on, so callers need not
  // check before reporting.
  EXPECT_EQ(BN_GENCB_call(nullptr, 0, 0), 1);
  BN_GENCB* cb = BN_GENCB_new();
  BN_GENCB_set(cb, nullptr, nullptr);
  EXPECT_EQ(BN_GENCB_call(cb, 0, 0), 1);
  BN_GENCB_set_old(cb, old_style, &old_calls);
  EXPECT_EQ(BN_GENCB_call(cb, 0, 0), 1);
  EXPECT_EQ(old_calls, 1);
  BN_GENCB_free(cb);
  BN_GENCB_free(nullptr);

  // The direct call above left the count at 1, which would make the check below pass by itself.
  old_calls = 0;
  // With no result object given, the function allocates one, which the test owns and frees below.
  BIGNUM* p = BN_generate_prime(nullptr, 64, 0, nullptr, nullptr, old_style, &old_calls);
  ASSERT_NE(p, nullptr);
  EXPECT_GT(old_calls, 0);
  EXPECT_EQ(BN_is_prime(p, 0, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(BN_is_prime_fasttest(p, 0, nullptr, nullptr, nullptr, 1), 1);
  BN_free(p);
  // One bit is too short for a prime, and this wrapper reports the failure as a null pointer.
  EXPECT_EQ(BN_generate_prime(nullptr, 1, 0, nullptr, nullptr, nullptr, nullptr), nullptr);
}

}  // namespace
