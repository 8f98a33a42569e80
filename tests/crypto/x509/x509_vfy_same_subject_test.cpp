// 10 000 certificates with the root's subject in one store: the issuer is
// still found by its key identifier among them, and among those with the
// right identifier by its validity.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "support/opener_fixture.h"
#include "tests/crypto/x509/x509_vfy_run.h"
#include "tolvane/asn1.h"
#include "tolvane/evp.h"
#include "tolvane/objects.h"
#include "tolvane/x509.h"
#include "tolvane/x509_vfy.h"
#include "tolvane/x509v3.h"

namespace {

using namespace x509_vfy_test;

using VfySameSubjectTest = qz_test::OpenerTest;

constexpr int decoys = 10000;
constexpr time_t year = 365 * 86400;

// A certificate with the root's subject and issuer, the given key
// identifier and validity, signed with key.
owned<X509> twin(X509* root, EVP_PKEY* key, const ASN1_OCTET_STRING* key_id, time_t from, time_t until) {
  owned<X509> x(X509_new());
  EXPECT_EQ(X509_set_version(x.get(), 2), 1);
  ASN1_INTEGER_set(X509_get_serialNumber(x.get()), 7);
  EXPECT_EQ(X509_set_subject_name(x.get(), X509_get_subject_name(root)), 1);
  EXPECT_EQ(X509_set_issuer_name(x.get(), X509_get_subject_name(root)), 1);
  ASN1_TIME_set(X509_getm_notBefore(x.get()), from);
  ASN1_TIME_set(X509_getm_notAfter(x.get()), until);
  EXPECT_EQ(X509_set_pubkey(x.get(), key), 1);
  EXPECT_EQ(X509_add1_ext_i2d(x.get(), NID_X509v3_Subject_Key_Identifier, const_cast<ASN1_OCTET_STRING*>(key_id), 0, 0), 1);
  EXPECT_GT(X509_sign(x.get(), key, EVP_sha256()), 0);
  return x;
}

bytes der(X509* x) {
  unsigned char* p = nullptr;
  const int n = i2d_X509(x, &p);
  bytes out(p, p + std::max(n, 0));
  CRYPTO_free(p, __FILE__, __LINE__);
  return out;
}

TEST_F(VfySameSubjectTest, TheIssuerIsFoundByKeyIdentifierAndTime) {
  REQUIRE_PKI();
  owned<X509> root = load("p256-root");
  const owned<EVP_PKEY> root_key = load_key("p256-root");
  const owned<EVP_PKEY> other_key = load_key("p256-root2");
  owned<X509_STORE> store(X509_STORE_new());

  // The decoys differ in their key identifier only: one signed template
  // whose identifier is overwritten (their signatures never come into it
  // unless one is taken for the issuer).
  ASN1_OCTET_STRING* marker = ASN1_OCTET_STRING_new();
  const std::array<unsigned char, 20> pattern = {0xA5, 0x5A, 0xA5, 0x5A, 0xA5, 0x5A, 0xA5, 0x5A, 0xA5, 0x5A,
                                                 0xA5, 0x5A, 0xA5, 0x5A, 0xA5, 0x5A, 0xA5, 0x5A, 0xA5, 0x5A};
  ASSERT_EQ(ASN1_OCTET_STRING_set(marker, pattern.data(), static_cast<int>(pattern.size())), 1);
  owned<X509> decoy = twin(root.get(), other_key.get(), marker, check_time - year, check_time + year);
  ASN1_OCTET_STRING_free(marker);
  bytes encoded = der(decoy.get());
  const auto at = std::search(encoded.begin(), encoded.end(), pattern.begin(), pattern.end());
  ASSERT_NE(at, encoded.end());
  // Identifiers with the root's own are among them, but with dates long past.
  const ASN1_OCTET_STRING* root_id = X509_get0_subject_key_id(root.get());
  ASSERT_NE(root_id, nullptr);
  std::vector<owned<X509>> expired;
  for (int i = 0; i < 3; ++i) {
    expired.push_back(twin(root.get(), root_key.get(), root_id, check_time - 10 * year - i, check_time - 5 * year));
  }
  for (int i = 0; i < decoys; ++i) {
    for (int b = 0; b < 4; ++b) at[b] = static_cast<unsigned char>(i >> (8 * b));
    const unsigned char* p = encoded.data();
    owned<X509> x(d2i_X509(nullptr, &p, static_cast<long>(encoded.size())));
    ASSERT_NE(x, nullptr);
    ASSERT_EQ(X509_STORE_add_cert(store.get(), x.get()), 1);
    if (i % 2500 == 0) ASSERT_EQ(X509_STORE_add_cert(store.get(), expired[i / 2500 % 3].get()), 1);
    if (i == decoys / 2) ASSERT_EQ(X509_STORE_add_cert(store.get(), root.get()), 1);
  }
  EXPECT_EQ(sk_X509_OBJECT_num(X509_STORE_get0_objects(store.get())), decoys + 4);

  owned<X509> leaf = load("p256-leaf");
  owned<STACK_OF(X509)> untrusted(sk_X509_new_null());
  sk_X509_push(untrusted.get(), load("p256-inter").release());
  owned<X509_STORE_CTX> ctx(X509_STORE_CTX_new());
  ASSERT_EQ(X509_STORE_CTX_init(ctx.get(), store.get(), leaf.get(), untrusted.get()), 1);
  X509_VERIFY_PARAM_set_time(X509_STORE_CTX_get0_param(ctx.get()), check_time);
  EXPECT_EQ(X509_verify_cert(ctx.get()), 1);
  EXPECT_EQ(X509_STORE_CTX_get_error(ctx.get()), 0);
  STACK_OF(X509)* chain = X509_STORE_CTX_get0_chain(ctx.get());
  ASSERT_EQ(sk_X509_num(chain), 3);
  EXPECT_EQ(X509_cmp(sk_X509_value(chain, 2), root.get()), 0);

  // The store's own issuer query agrees.
  X509* issuer = nullptr;
  EXPECT_EQ(X509_STORE_CTX_get1_issuer(&issuer, ctx.get(), sk_X509_value(untrusted.get(), 0)), 1);
  ASSERT_NE(issuer, nullptr);
  EXPECT_EQ(X509_cmp(issuer, root.get()), 0);
  X509_free(issuer);
}

}  // namespace
