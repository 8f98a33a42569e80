// Helpers of the bignum tests: owned bignums, hex conversion, error checks
// and, on the host, GMP as the independent reference.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>

#include "crypto/bn/bn_local.h"
#include "support/opener_fixture.h"
#include "support/test_random.h"
#include "tolvane/bn.h"
#include "tolvane/err.h"

#ifdef QZ_HAVE_PEER_GMP
#include <gmp.h>
#endif

namespace bn_test {

// The random source of these tests: the deterministic stream.
using qz_test::fail_next_draws;
using qz_test::reseed_random;
using qz_test::use_test_random;
using qz_test::zero_next_draws;

// Every bignum test runs in an opener of its own that draws from the
// deterministic stream.
class BnOpenerTest : public qz_test::OpenerTest {
 protected:
  void SetUp() override {
    qz_test::OpenerTest::SetUp();
    use_test_random();
  }
};

struct bn_deleter {
  void operator()(BIGNUM* b) const { BN_free(b); }
};
using bn_ptr = std::unique_ptr<BIGNUM, bn_deleter>;

struct ctx_deleter {
  void operator()(BN_CTX* c) const { BN_CTX_free(c); }
};
using ctx_ptr = std::unique_ptr<BN_CTX, ctx_deleter>;

inline bn_ptr hex(const std::string& text) {
  BIGNUM* b = nullptr;
  EXPECT_EQ(BN_hex2bn(&b, text.c_str()), static_cast<int>(text.size())) << text;
  return bn_ptr(b);
}

inline bn_ptr word(BN_ULONG w) {
  bn_ptr b(BN_new());
  BN_set_word(b.get(), w);
  return b;
}

inline std::string to_hex(const BIGNUM* b) {
  char* text = BN_bn2hex(b);
  std::string out = text != nullptr ? text : "<null>";
  CRYPTO_free(text, __FILE__, __LINE__);
  return out;
}

// The reason of the newest error entry of library 3, or -1.
inline int last_bn_reason() {
  unsigned long e = ERR_peek_last_error();
  if (ERR_GET_LIB(e) != ERR_LIB_BN) return -1;
  return ERR_GET_REASON(e);
}

// Random operands of a given word count with long runs of equal words,
// zeros and all-ones (where carries go wrong).
class operands {
 public:
  explicit operands(std::uint64_t seed) : gen_(seed) {}
  bn_ptr make(int words, bool allow_negative = true) {
    bn_ptr b(BN_new());
    bn_wexpand(b.get(), words > 0 ? words : 1);
    for (int i = 0; i < words; ++i) {
      std::uint32_t kind = gen_() % 8;
      BN_ULONG w = kind == 0 ? 0 : kind == 1 ? BN_MASK2 : static_cast<BN_ULONG>(gen_());
      b->d[i] = w;
    }
    if (words > 0 && b->d[words - 1] == 0) b->d[words - 1] = 1 + static_cast<BN_ULONG>(gen_() % 0xFFFF);
    b->top = words;
    b->neg = allow_negative && words > 0 && (gen_() & 1);
    return b;
  }
  std::uint32_t next() { return static_cast<std::uint32_t>(gen_()); }

 private:
  std::mt19937_64 gen_;
};

#ifdef QZ_HAVE_PEER_GMP
struct mpz {
  mpz_t v;
  mpz() { mpz_init(v); }
  explicit mpz(const BIGNUM* b) {
    mpz_init(v);
    std::string h = to_hex(b);
    bool neg = h[0] == '-';
    mpz_set_str(v, h.c_str() + (neg ? 1 : 0), 16);
    if (neg) mpz_neg(v, v);
  }
  ~mpz() { mpz_clear(v); }
  mpz(const mpz&) = delete;
  std::string hex() const {
    if (mpz_sgn(v) == 0) return "0";
    char* s = mpz_get_str(nullptr, 16, v);
    std::string out = s;
    free(s);
    bool neg = out[0] == '-';
    std::string digits = neg ? out.substr(1) : out;
    if (digits.size() % 2) digits = "0" + digits;
    for (char& c : digits) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return (neg ? "-" : "") + digits;
  }
};
#endif

}  // namespace bn_test
