// Helpers of the elliptic-curve tests: owned objects, hex numbers, error
// checks, groups on each prime-field method.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "crypto/ec/ec_local.h"
#include "support/opener_fixture.h"
#include "support/test_random.h"
#include "support/vector_files.h"
#include "tolvane/bn.h"
#include "tolvane/ec.h"
#include "tolvane/err.h"
#include "tolvane/evp.h"

namespace ec_test {

// The random source of these tests: the deterministic stream.
using qz_test::fail_next_draws;
using qz_test::reseed_random;
using qz_test::zero_next_draws;

// Every elliptic-curve test runs in an opener of its own that draws from
// the deterministic stream.
class EcOpenerTest : public qz_test::OpenerTest {
 protected:
  void SetUp() override {
    // The base fixture is set up first, so that the deterministic source is installed after its
    // work and not before it.
    qz_test::OpenerTest::SetUp();
    qz_test::use_test_random();
  }
};

template <class T, void (*Free)(T*)>
struct deleter {
  // The free function is a template argument, so the deleter holds no state and the owning
  // pointers stay the size of a plain one. unique_ptr does not call it for null.
  void operator()(T* p) const { Free(p); }
};
using bn_ptr = std::unique_ptr<BIGNUM, deleter<BIGNUM, BN_free>>;
using ctx_ptr = std::unique_ptr<BN_CTX, deleter<BN_CTX, BN_CTX_free>>;
using group_ptr = std::unique_ptr<EC_GROUP, deleter<EC_GROUP, EC_GROUP_free>>;
using point_ptr = std::unique_ptr<EC_POINT, deleter<EC_POINT, EC_POINT_free>>;
using key_ptr = std::unique_ptr<EC_KEY, deleter<EC_KEY, EC_KEY_free>>;
using sig_ptr = std::unique_ptr<ECDSA_SIG, deleter<ECDSA_SIG, ECDSA_SIG_free>>;
using pkey_ptr = std::unique_ptr<EVP_PKEY, deleter<EVP_PKEY, EVP_PKEY_free>>;
using pctx_ptr = std::unique_ptr<EVP_PKEY_CTX, deleter<EVP_PKEY_CTX, EVP_PKEY_CTX_free>>;
using mdctx_ptr = std::unique_ptr<EVP_MD_CTX, deleter<EVP_MD_CTX, EVP_MD_CTX_free>>;

// A key object holding a reference to the EC key.
inline pkey_ptr wrap(EC_KEY* key) {
  pkey_ptr pkey(EVP_PKEY_new());
  // The "set1" call takes a reference of its own, so the caller still owns `key` and both owners
  // release theirs independently.
  EXPECT_EQ(EVP_PKEY_set1_EC_KEY(pkey.get(), key), 1);
  return pkey;
}

inline bn_ptr hex(const std::string& text) {
  BIGNUM* b = nullptr;
  // Empty text means zero here. It is handled apart because the parser reports no digits for it
  // and would leave `b` null.
  if (text.empty()) return bn_ptr(BN_new());
  // The parser returns how many characters it used, so text with a stray character fails: "12G4"
  // gives 2 instead of 4. EXPECT is used because ASSERT cannot return from a function that has a
  // result.
  EXPECT_EQ(BN_hex2bn(&b, text.c_str()), static_cast<int>(text.size())) << text;
  return bn_ptr(b);
}

inline bn_ptr word(BN_ULONG w) {
  bn_ptr b(BN_new());
  BN_set_word(b.get(), w);
  return b;
}

inline bn_ptr from_bytes(const qz_test::bytes& b) {
  // The octets are read as a big-endian number, so leading zero bytes do not change the value.
  return bn_ptr(BN_bin2bn(b.data(), static_cast<int>(b.size()), nullptr));
}

inline std::string to_hex(const BIGNUM* b) {
  // The text is allocated by the library and copied into a string before it is freed. A failed
  // conversion shows as "<null>", which cannot equal a hex number.
  char* text = BN_bn2hex(b);
  std::string out = text != nullptr ? text : "<null>";
  CRYPTO_free(text, __FILE__, __LINE__);
  return out;
}

// The newest error entry as (function, reason) of library 16, or (-1, -1).
struct ec_error {
  int func;
  int reason;
  // Lets EXPECT_EQ compare whole entries. The expected value needs parentheses in the macro, as
  // the comma inside its braces would otherwise split the argument.
  bool operator==(const ec_error&) const = default;
};
inline ec_error last_ec_error() {
  // Peeking leaves the entry on the queue, so a test must clear old errors before the call it is
  // checking.
  const unsigned long e = ERR_peek_last_error();
  if (ERR_GET_LIB(e) != ERR_LIB_EC) return {-1, -1};
  return {ERR_GET_FUNC(e), ERR_GET_REASON(e)};
}
// The library is not looked at, so an equal reason number from another one would match too;
// last_ec_error() makes that distinction.
inline int last_reason() { return ERR_GET_REASON(ERR_peek_last_error()); }

// The number of entries on the queue, emptying it.
inline int drain_errors() {
  int n = 0;
  while (ERR_get_error() != 0) ++n;
  return n;
}

// A named curve rebuilt on one of the three prime-field methods.
inline group_ptr group_on(const EC_METHOD* method, int nid) {
  // Gives null when the name is unknown or the method refuses the curve's numbers, so callers that
  // pair methods with curves must be ready for it.
  group_ptr named(EC_GROUP_new_by_curve_name(nid));
  if (named == nullptr) return nullptr;
  ctx_ptr ctx(BN_CTX_new());
  bn_ptr p(BN_new()), a(BN_new()), b(BN_new());
  EC_GROUP_get_curve(named.get(), p.get(), a.get(), b.get(), ctx.get());
  group_ptr group(EC_GROUP_new(method));
  if (group == nullptr || !EC_GROUP_set_curve(group.get(), p.get(), a.get(), b.get(), ctx.get()))
    return nullptr;
  bn_ptr x(BN_new()), y(BN_new());
  // The generator is carried over as affine coordinates because a point's internal coordinates
  // depend on its method: the Montgomery method, for one, keeps them in Montgomery form.
  EC_POINT_get_affine_coordinates(named.get(), EC_GROUP_get0_generator(named.get()), x.get(),
                                  y.get(), ctx.get());
  point_ptr g(EC_POINT_new(group.get()));
  EC_POINT_set_affine_coordinates(group.get(), g.get(), x.get(), y.get(), ctx.get());
  EC_GROUP_set_generator(group.get(), g.get(), EC_GROUP_get0_order(named.get()),
                         EC_GROUP_get0_cofactor(named.get()));
  // Building from numbers leaves the group unnamed, so the name is put back by hand.
  EC_GROUP_set_curve_name(group.get(), nid);
  return group;
}

struct method_case {
  const char* name;
  // A pointer to the function that returns the method, so a test calls it to get the method
  // itself.
  const EC_METHOD* (*method)();
};
inline const method_case prime_methods[] = {
    {"simple", EC_GFp_simple_method},
    {"mont", EC_GFp_mont_method},
    {"nist", EC_GFp_nist_method},
};

// Curve names of the vector files.
inline int curve_nid(const std::string& name) {
  // Several spellings may share a number, such as secp256r1 and P-256, both 415. Matching is exact
  // and an unknown name gives 0, which callers must check before building a group.
  static const std::pair<const char*, int> names[] = {
      {"secp224r1", 713},       {"secp256r1", 415},       {"P-256", 415},
      {"secp384r1", 715},       {"secp521r1", 716},       {"secp256k1", 714},
      {"brainpoolP256r1", 927}, {"brainpoolP384r1", 931}, {"brainpoolP512r1", 933},
      {"P-192", 409},           {"P-224", 713},           {"P-384", 715},
      {"P-521", 716},           {"K-256", 714},
      {"K-163", 721},           {"B-163", 723},           {"K-233", 726},
      {"B-233", 727},           {"K-283", 729},           {"B-283", 730},
      {"K-409", 731},           {"B-409", 732},           {"K-571", 733},
      {"B-571", 734},           {"sect283k1", 729},       {"sect571r1", 734},
  };
  for (const auto& [n, nid] : names) {
    if (name == n) return nid;
  }
  return 0;
}

// A decoded point of the group from its octets, or null.
inline point_ptr decode_point(const EC_GROUP* group, const qz_test::bytes& octets) {
  point_ptr p(EC_POINT_new(group));
  // Refused octets give null and may leave errors queued, which tests that feed bad points clear
  // between cases.
  if (!EC_POINT_oct2point(group, p.get(), octets.data(), octets.size(), nullptr)) return nullptr;
  return p;
}

inline qz_test::bytes encode_point(const EC_GROUP* group, const EC_POINT* p,
                                   point_conversion_form_t form) {
  // The first call has no buffer and returns the length needed for this form, and the second
  // writes into a vector of that size.
  qz_test::bytes out(EC_POINT_point2oct(group, p, form, nullptr, 0, nullptr));
  EC_POINT_point2oct(group, p, form, out.data(), out.size(), nullptr);
  return out;
}

}  // namespace ec_test
