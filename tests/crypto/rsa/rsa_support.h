// Helpers of the RSA tests: owned keys and numbers, keys from hex or from
// Wycheproof records, error checks, and the tests' random source.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "crypto/rsa/rsa_local.h"
#include "support/opener_fixture.h"
#include "support/test_random.h"
#include "support/vector_files.h"
#include "tolvane/bn.h"
#include "tolvane/err.h"
#include "tolvane/evp.h"
#include "tolvane/rsa.h"

namespace rsa_test {

// ppc runs under an emulator and the sanitizer build is slow: the vector
// files are sampled there, every few records and keys up to 2048 bits.
#if defined(__powerpc__) || defined(__SANITIZE_ADDRESS__)
constexpr size_t sample_step = 9;
constexpr int largest_sampled_key = 2048;
#else
constexpr size_t sample_step = 1;
constexpr int largest_sampled_key = 8192;
#endif

// The random source of these tests: the deterministic stream.
using qz_test::reseed_random;

// Every RSA test runs in an opener of its own that draws from the
// deterministic stream.
class RsaOpenerTest : public qz_test::OpenerTest {
 protected:
  void SetUp() override {
    qz_test::OpenerTest::SetUp();
    qz_test::use_test_random();
  }
};

struct rsa_deleter {
  void operator()(RSA* r) const { RSA_free(r); }
};
using rsa_ptr = std::unique_ptr<RSA, rsa_deleter>;

struct bn_deleter {
  void operator()(BIGNUM* b) const { BN_free(b); }
};
using bn_ptr = std::unique_ptr<BIGNUM, bn_deleter>;

inline BIGNUM* hex_bn(const std::string& text) {
  BIGNUM* b = nullptr;
  BN_hex2bn(&b, text.c_str());
  return b;
}

inline BIGNUM* bytes_bn(const qz_test::bytes& b) {
  return BN_bin2bn(b.data(), static_cast<int>(b.size()), nullptr);
}

// A key from a Wycheproof "privateKey" record (or a public key's modulus
// and exponent alone).
inline rsa_ptr key_from_json(const qz_test::json& k) {
  rsa_ptr rsa(RSA_new());
  BIGNUM* d = k["privateExponent"].str.empty() ? nullptr : hex_bn(k["privateExponent"].str);
  RSA_set0_key(rsa.get(), hex_bn(k["modulus"].str), hex_bn(k["publicExponent"].str), d);
  if (!k["prime1"].str.empty()) {
    RSA_set0_factors(rsa.get(), hex_bn(k["prime1"].str), hex_bn(k["prime2"].str));
    RSA_set0_crt_params(rsa.get(), hex_bn(k["exponent1"].str), hex_bn(k["exponent2"].str),
                        hex_bn(k["coefficient"].str));
  }
  return rsa;
}

// A generated key, the same one for the same seed.
inline rsa_ptr generated_key(int bits, int primes = 2, std::uint64_t seed = 1,
                             unsigned long e_value = RSA_F4) {
  reseed_random(seed);
  rsa_ptr rsa(RSA_new());
  bn_ptr e(BN_new());
  BN_set_word(e.get(), static_cast<BN_ULONG>(e_value));
  EXPECT_EQ(RSA_generate_multi_prime_key(rsa.get(), bits, primes, e.get(), nullptr), 1);
  return rsa;
}

// The reason of the newest error entry of library 4, or -1.
inline int last_rsa_reason() {
  unsigned long e = ERR_peek_last_error();
  return ERR_GET_LIB(e) == ERR_LIB_RSA ? ERR_GET_REASON(e) : -1;
}

inline int last_rsa_function() {
  unsigned long e = ERR_peek_last_error();
  return ERR_GET_LIB(e) == ERR_LIB_RSA ? ERR_GET_FUNC(e) : -1;
}

// A digest by its Wycheproof name ("SHA-256").
inline const EVP_MD* digest_named(const std::string& name) {
  const std::pair<const char*, const EVP_MD* (*)()> names[] = {
      {"SHA-1", EVP_sha1},     {"SHA-224", EVP_sha224}, {"SHA-256", EVP_sha256},
      {"SHA-384", EVP_sha384}, {"SHA-512", EVP_sha512},
  };
  for (const auto& [text, md] : names)
    if (name == text) return md();
  ADD_FAILURE() << "digest " << name;
  return nullptr;
}

// A Wycheproof private key with its other-prime infos.
inline rsa_ptr key_with_other_primes(const qz_test::json& k) {
  rsa_ptr rsa = key_from_json(k);
  const auto& others = k["otherPrimeInfos"].items;
  if (others.empty()) return rsa;
  std::vector<BIGNUM*> r, d, t;
  for (const auto& info : others) {
    r.push_back(hex_bn(info.items[0].str));
    d.push_back(hex_bn(info.items[1].str));
    t.push_back(hex_bn(info.items[2].str));
  }
  EXPECT_EQ(RSA_set0_multi_prime_params(rsa.get(), r.data(), d.data(), t.data(),
                                        static_cast<int>(r.size())),
            1);
  return rsa;
}

}  // namespace rsa_test
