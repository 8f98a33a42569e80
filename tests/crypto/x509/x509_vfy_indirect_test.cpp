// Revocation by an indirect CRL (the root's, on behalf of "CRL Sub"), and
// the codes of an issuer key no one can decode (6) and of a CRL whose
// issuer is not at hand (33), each seen by the callback, stopped and
// accepted.
#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "support/missing_peer.h"
#include "support/opener_fixture.h"
#include "tests/crypto/x509/vfy_crl_indirect.h"
#include "tolvane/asn1.h"
#include "tolvane/x509.h"
#include "tolvane/x509_vfy.h"

namespace {

using namespace x509_vfy_crl_test;
using VfyIndirectTest = qz_test::OpenerTest;

// What the verification callback saw, and whether it accepts.
thread_local std::vector<int>* reported = nullptr;
thread_local bool accepting = false;

int record(int ok, X509_STORE_CTX* ctx) {
  if (!ok) reported->push_back(X509_STORE_CTX_get_error(ctx));
  return accepting ? 1 : ok;
}

struct outcome {
  int result;
  int error;
  std::vector<int> seen;
};

struct run_spec {
  std::vector<owned<X509>> trusted;
  std::vector<owned<X509>> untrusted;
  std::vector<owned<X509_CRL>> crls;
  unsigned long flags = 0;
  X509_STORE_CTX_get_crl_fn get_crl = nullptr;
  X509_STORE_CTX_check_issued_fn check_issued = nullptr;
};

// A day after the indirect CRL's lastUpdate.
time_t check_time() {
  const bytes der = x509_test::read_bytes(indirect_dir() + "indirect_crl.der");
  owned<X509_CRL> c = crl_of(der);
  struct tm tm = {};
  EXPECT_EQ(ASN1_TIME_to_tm(X509_CRL_get0_lastUpdate(c.get()), &tm), 1);
  return timegm(&tm) + 86400;
}

outcome verify(X509* target, const run_spec& spec, bool accept) {
  owned<X509_STORE> store(X509_STORE_new());
  for (const auto& x : spec.trusted) X509_STORE_add_cert(store.get(), x.get());
  if (spec.get_crl != nullptr) X509_STORE_set_get_crl(store.get(), spec.get_crl);
  if (spec.check_issued != nullptr) X509_STORE_set_check_issued(store.get(), spec.check_issued);
  STACK_OF(X509)* chain = sk_X509_new_null();
  for (const auto& x : spec.untrusted) {
    X509_up_ref(x.get());
    sk_X509_push(chain, x.get());
  }
  STACK_OF(X509_CRL)* crls = sk_X509_CRL_new_null();
  for (const auto& c : spec.crls) {
    X509_CRL_up_ref(c.get());
    sk_X509_CRL_push(crls, c.get());
  }
  std::vector<int> seen;
  reported = &seen;
  accepting = accept;
  owned<X509_STORE_CTX> ctx(X509_STORE_CTX_new());
  EXPECT_EQ(X509_STORE_CTX_init(ctx.get(), store.get(), target, chain), 1);
  X509_STORE_CTX_set0_crls(ctx.get(), crls);
  X509_STORE_CTX_set_flags(ctx.get(), spec.flags);
  X509_STORE_CTX_set_time(ctx.get(), 0, check_time());
  X509_STORE_CTX_set_verify_cb(ctx.get(), record);
  outcome o{X509_verify_cert(ctx.get()), X509_STORE_CTX_get_error(ctx.get()), {}};
  ctx.reset();
  o.seen = seen;
  sk_X509_CRL_pop_free(crls, X509_CRL_free);
  sk_X509_pop_free(chain, X509_free);
  return o;
}

run_spec indirect_spec(unsigned long flags) {
  run_spec spec;
  spec.trusted.push_back(cert("root"));
  spec.untrusted.push_back(cert("sub"));
  spec.crls.push_back(crl_of(x509_test::read_bytes(indirect_dir() + "indirect_crl.der")));
  spec.flags = flags;
  return spec;
}

TEST_F(VfyIndirectTest, AnIndirectCrlRevokesForTheIssuerItNames) {
  QZ_REQUIRE_PEER(!indirect_dir().empty(), "certtool and python3-asn1crypto");
  constexpr unsigned long extended = X509_V_FLAG_CRL_CHECK | X509_V_FLAG_EXTENDED_CRL_SUPPORT;
  // 0x20 is listed under the root's own name, not for "CRL Sub".
  outcome o = verify(indirect_cert("dp_good").get(), indirect_spec(extended), false);
  EXPECT_EQ(o.result, 1);
  EXPECT_EQ(o.error, 0);
  o = verify(indirect_cert("dp_revoked").get(), indirect_spec(extended), false);
  EXPECT_EQ(o.result, 0);
  EXPECT_EQ(o.error, 23);
  // Without extended CRL support an indirect CRL is never used.
  o = verify(indirect_cert("dp_revoked").get(), indirect_spec(X509_V_FLAG_CRL_CHECK), false);
  EXPECT_EQ(o.error, 3);
  // The leaves of "CRL Sub" without the root as their CRL issuer are out
  // of the indirect CRL's scope.
  o = verify(cert("revoked").get(), indirect_spec(extended), false);
  EXPECT_EQ(o.result, 0);
  EXPECT_EQ(o.error, 44);
}

// The default issuer test already refuses an issuer without a usable key
// (20); an application's own test that compares names only lets the
// signature check meet it.
int names_only(X509_STORE_CTX*, X509* x, X509* issuer) {
  return X509_NAME_cmp(X509_get_subject_name(issuer), X509_get_issuer_name(x)) == 0;
}

TEST_F(VfyIndirectTest, AnIssuerKeyNoOneKnowsGivesSix) {
  QZ_REQUIRE_PEER(!indirect_dir().empty(), "certtool and python3-asn1crypto");
  owned<X509> leaf = indirect_cert("under_unknown_key");
  auto spec = [](X509_STORE_CTX_check_issued_fn check_issued) {
    run_spec s;
    s.trusted.push_back(cert("root"));
    s.untrusted.push_back(indirect_cert("unknown_key_CA"));
    s.check_issued = check_issued;
    return s;
  };
  EXPECT_EQ(verify(leaf.get(), spec(nullptr), false).error, 20);
  outcome o = verify(leaf.get(), spec(names_only), false);
  EXPECT_EQ(o.result, 0);
  EXPECT_EQ(o.error, 6);
  EXPECT_EQ(o.seen, std::vector<int>{6});
  o = verify(leaf.get(), spec(names_only), true);
  EXPECT_EQ(o.result, 1);
  EXPECT_EQ(o.seen, std::vector<int>{6});
}

// A custom lookup hands the top certificate a CRL, and that certificate
// (a trusted intermediate, not self-issued) has no issuer in the chain.
int root_crl_for_all(X509_STORE_CTX*, X509_CRL** out, X509*) {
  *out = crl("root_crl").release();
  return *out != nullptr;
}

TEST_F(VfyIndirectTest, ACrlWithoutItsIssuerGivesThirtyThree) {
  QZ_REQUIRE_PEER(!indirect_dir().empty(), "certtool and python3-asn1crypto");
  owned<X509> sub = cert("sub");
  auto spec = [] {
    run_spec s;
    s.trusted.push_back(cert("sub"));
    s.flags = X509_V_FLAG_CRL_CHECK | X509_V_FLAG_PARTIAL_CHAIN;
    s.get_crl = root_crl_for_all;
    return s;
  };
  outcome o = verify(sub.get(), spec(), false);
  EXPECT_EQ(o.result, 0);
  EXPECT_EQ(o.error, 33);
  EXPECT_EQ(o.seen, std::vector<int>{33});
  o = verify(sub.get(), spec(), true);
  EXPECT_EQ(o.result, 1);
  ASSERT_FALSE(o.seen.empty());
  EXPECT_EQ(o.seen.front(), 33);
}

}  // namespace
