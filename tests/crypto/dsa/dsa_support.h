// Helpers of the DSA tests: owned keys, signatures and numbers, digests by
// name, the CAVP "[mod = L=..., N=..., SHA-...]" headers, and keys built
// from hex values.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/opener_fixture.h"
#include "support/test_random.h"
#include "support/vector_files.h"
#include "tolvane/bn.h"
#include "tolvane/dsa.h"
#include "tolvane/err.h"
#include "tolvane/evp.h"

namespace dsa_test {

struct dsa_deleter {
  void operator()(DSA* dsa) const { DSA_free(dsa); }
};
using dsa_ptr = std::unique_ptr<DSA, dsa_deleter>;

struct sig_deleter {
  void operator()(DSA_SIG* sig) const { DSA_SIG_free(sig); }
};
using sig_ptr = std::unique_ptr<DSA_SIG, sig_deleter>;

struct bn_deleter {
  void operator()(BIGNUM* b) const { BN_free(b); }
};
using bn_ptr = std::unique_ptr<BIGNUM, bn_deleter>;

// Every case on the host; every seventh under the emulator.
constexpr int vector_stride = sizeof(void*) == 4 ? 7 : 1;

inline BIGNUM* hex(const std::string& text) {
  BIGNUM* b = nullptr;
  EXPECT_GT(BN_hex2bn(&b, text.c_str()), 0) << text;
  return b;
}

inline BIGNUM* word(BN_ULONG w) {
  BIGNUM* b = BN_new();
  EXPECT_TRUE(BN_set_word(b, w));
  return b;
}

inline bool equal(const BIGNUM* a, const std::string& text) {
  bn_ptr b(hex(text));
  return a != nullptr && BN_cmp(a, b.get()) == 0;
}

// A key of hex values; y and x may be empty.
inline dsa_ptr key(const std::string& p, const std::string& q, const std::string& g,
                   const std::string& y = "", const std::string& x = "") {
  dsa_ptr dsa(DSA_new());
  EXPECT_TRUE(DSA_set0_pqg(dsa.get(), hex(p), hex(q), hex(g)));
  if (!y.empty()) EXPECT_TRUE(DSA_set0_key(dsa.get(), hex(y), x.empty() ? nullptr : hex(x)));
  return dsa;
}

// "SHA-1", "SHA-256", "SHA-512/224" ... as the vector files name them.
inline const EVP_MD* digest_named(const std::string& name) {
  if (name == "SHA-1") return EVP_sha1();
  if (name == "SHA-224") return EVP_sha224();
  if (name == "SHA-256") return EVP_sha256();
  if (name == "SHA-384") return EVP_sha384();
  if (name == "SHA-512") return EVP_sha512();
  ADD_FAILURE() << "digest " << name;
  return nullptr;
}

inline qz_test::bytes digest(const EVP_MD* md, const qz_test::bytes& msg) {
  qz_test::bytes out(EVP_MAX_MD_SIZE);
  unsigned int len = 0;
  EXPECT_TRUE(EVP_Digest(msg.data(), msg.size(), out.data(), &len, md, nullptr));
  out.resize(len);
  return out;
}

// "L=2048, N=256, SHA-256"
struct cavp_sizes {
  size_t L = 0, N = 0;
  std::string digest;
};

inline cavp_sizes sizes_of(const std::string& mod) {
  cavp_sizes s;
  s.L = std::stoul(mod.substr(mod.find("L=") + 2));
  s.N = std::stoul(mod.substr(mod.find("N=") + 2));
  s.digest = mod.substr(mod.rfind(' ') + 1);
  return s;
}

inline int last_reason() { return ERR_GET_REASON(ERR_peek_last_error()); }

class DsaOpenerTest : public qz_test::OpenerTest {
 protected:
  void SetUp() override {
    OpenerTest::SetUp();
    qz_test::use_test_random();
  }
};

}  // namespace dsa_test
