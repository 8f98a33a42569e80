// The policy check inside X509_verify_cert (flag 0x80): invalid policy
// extensions reported as code 42 at their certificate, the leaf too; no
// acceptable explicit policy as code 43; the notification with ok = 2
// (flag 0x800); the tree kept in the context; and a tree past its bound
// failing the verification with code 1.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pcy_chain.h"
#include "support/opener_fixture.h"
#include "tolvane/err.h"
#include "tolvane/x509.h"
#include "tolvane/x509_vfy.h"
#include "tolvane/x509v3.h"

namespace {

using PolicyVerifyTest = qz_test::OpenerTest;
using qz_test::pcy::cert_spec;

// What the verify callback saw during one run. record() fills it, verify() resets it at its start
// and the tests read it once verify() has returned, so it describes the latest run only.
struct seen_calls {
  // The errors in the order they were reported. A depth of 0 is the leaf and 1 is the CA that
  // issued it.
  std::vector<std::pair<int, int>> errors;  // (code, depth)
  int notes = 0;
  bool accept = false;
};
// The callback is handed nothing but ok and the context, so its record and its accept switch live
// at file scope.
seen_calls seen;

// The return value is the callback's verdict: for ok = 0, returning 1 overrides the error and 0
// ends the verification. The value 2 has to be tested first, because the last line would otherwise
// pass it through without counting it.
int record(int ok, X509_STORE_CTX* ctx) {
  if (ok == 2) {
    ++seen.notes;
    return 1;
  }
  if (ok == 0) {
    seen.errors.emplace_back(X509_STORE_CTX_get_error(ctx), X509_STORE_CTX_get_error_depth(ctx));
    return seen.accept ? 1 : 0;
  }
  return ok;
}

// Plain copies of what the context held after the run. The tree is reduced to "was there one",
// since the context that owns it is gone by the time a test looks.
struct result {
  int ret;
  int error;
  bool tree;
  int explicit_policy;
};

// The chain's top certificate is the store's trust anchor, the others
// untrusted.
result verify(STACK_OF(X509)* chain, unsigned long flags, const std::vector<std::string>& acceptable,
              bool accept = false) {
  // The reset also clears accept, so it must come before the line that sets it.
  seen = {};
  seen.accept = accept;
  X509_STORE* store = X509_STORE_new();
  const int n = sk_X509_num(chain);
  X509_STORE_add_cert(store, sk_X509_value(chain, n - 1));
  STACK_OF(X509)* untrusted = sk_X509_new_null();
  // Element 0 is the leaf to verify and n - 1 the anchor, so only what lies between is pushed; in
  // a chain of three that is element 1 alone. The push takes no reference: the certificates still
  // belong to the chain, which is why only the stack itself is freed below.
  for (int i = 1; i < n - 1; ++i) sk_X509_push(untrusted, sk_X509_value(chain, i));
  X509_STORE_CTX* ctx = X509_STORE_CTX_new();
  EXPECT_EQ(X509_STORE_CTX_init(ctx, store, sk_X509_value(chain, 0), untrusted), 1);
  X509_VERIFY_PARAM* param = X509_STORE_CTX_get0_param(ctx);
  X509_VERIFY_PARAM_set_flags(param, flags);
  // add0 hands the new object over to the parameters, so it is not freed here.
  for (const auto& oid : acceptable) X509_VERIFY_PARAM_add0_policy(param, OBJ_txt2obj(oid.c_str(), 1));
  X509_STORE_CTX_set_verify_cb(ctx, record);
  result r;
  r.ret = X509_verify_cert(ctx);
  // Everything is read out before the context is freed.
  r.error = X509_STORE_CTX_get_error(ctx);
  r.tree = X509_STORE_CTX_get0_policy_tree(ctx) != nullptr;
  r.explicit_policy = X509_STORE_CTX_get_explicit_policy(ctx);
  X509_STORE_CTX_free(ctx);
  sk_X509_free(untrusted);
  X509_STORE_free(store);
  return r;
}

std::pair<std::string, std::string> pols(const std::string& list) { return {"certificatePolicies", list}; }

class PolicyVerifyChains : public PolicyVerifyTest {
 protected:
  // The base fixture is set up first and torn down last, with the key living in between. One key
  // is shared by all certificates a test makes.
  void SetUp() override {
    PolicyVerifyTest::SetUp();
    key_ = qz_test::pcy::p256_key();
  }
  // Root carries no extensions and CA1 always has a policies extension. An empty leaf_policies
  // leaves the extension out of the leaf altogether, which is not the same as an extension with an
  // empty list.
  qz_test::pcy::chain_ptr chain(const std::string& ca_policies, const std::string& leaf_policies) {
    std::vector<cert_spec> specs = {{"Root", "", {}}, {"CA1", "Root", {pols(ca_policies)}}};
    specs.push_back({"Leaf", "CA1", {}, {}, false});
    if (!leaf_policies.empty()) specs.back().ext.push_back(pols(leaf_policies));
    return qz_test::pcy::make_chain(specs, key_.get());
  }
  void TearDown() override {
    key_.reset();
    PolicyVerifyTest::TearDown();
  }
  qz_test::pcy::pkey_ptr key_;
};

TEST_F(PolicyVerifyChains, AnAcceptablePolicyPassesAndTheTreeStaysWithTheContext) {
  auto c = chain("1.2.3.1", "1.2.3.1");
  const result r = verify(c.get(), X509_V_FLAG_POLICY_CHECK | X509_V_FLAG_EXPLICIT_POLICY, {"1.2.3.1"});
  EXPECT_EQ(r.ret, 1);
  EXPECT_EQ(r.error, 0);
  EXPECT_TRUE(r.tree);
  EXPECT_EQ(r.explicit_policy, 1);
  EXPECT_TRUE(seen.errors.empty());
  // The check succeeded, but without the notify flag the callback never sees ok = 2.
  EXPECT_EQ(seen.notes, 0);
  // Without the policy check flag nothing of this runs.
  auto bad = chain("1.2.3.1", "1.2.3.1, 1.2.3.1");
  // A leaf that lists the same policy twice gives code 42 once the check is on, so passing here
  // shows that the extension was not judged.
  EXPECT_EQ(verify(bad.get(), 0, {}).ret, 1);
}

TEST_F(PolicyVerifyChains, NoAcceptablePolicyIsCode43) {
  auto c = chain("1.2.3.1", "1.2.3.1");
  const result r = verify(c.get(), X509_V_FLAG_POLICY_CHECK | X509_V_FLAG_EXPLICIT_POLICY, {"1.2.3.2"});
  EXPECT_EQ(r.ret, 0);
  EXPECT_EQ(r.error, 43);
  EXPECT_EQ(seen.errors, (std::vector<std::pair<int, int>>{{43, 0}}));
  auto none = chain("1.2.3.1", "");
  // No acceptable policy is named here, so the failure comes from the leaf: it asserts no policy,
  // and an explicit one is required.
  EXPECT_EQ(verify(none.get(), X509_V_FLAG_POLICY_CHECK | X509_V_FLAG_EXPLICIT_POLICY, {}).error, 43);
}

TEST_F(PolicyVerifyChains, InvalidPolicyExtensionsAreCode42AtTheirCertificate) {
  auto leaf_bad = chain("1.2.3.1", "1.2.3.1, 1.2.3.1");
  result r = verify(leaf_bad.get(), X509_V_FLAG_POLICY_CHECK, {});
  EXPECT_EQ(r.ret, 0);
  EXPECT_EQ(r.error, 42);
  EXPECT_EQ(seen.errors, (std::vector<std::pair<int, int>>{{42, 0}}));
  // The duplicate now sits in CA1 while the leaf's own extension is valid, so the depth must move
  // from 0 to 1.
  auto ca_bad = chain("anyPolicy, anyPolicy", "1.2.3.1");
  r = verify(ca_bad.get(), X509_V_FLAG_POLICY_CHECK, {});
  EXPECT_EQ(r.ret, 0);
  EXPECT_EQ(seen.errors, (std::vector<std::pair<int, int>>{{42, 1}}));
  // A callback that accepts the error lets the verification go on.
  r = verify(leaf_bad.get(), X509_V_FLAG_POLICY_CHECK, {}, true);
  EXPECT_EQ(r.ret, 1);
  // Accepting an error does not erase its code. The return value alone tells whether the chain
  // passed.
  EXPECT_EQ(r.error, 42);
}

TEST_F(PolicyVerifyChains, ASuccessfulCheckIsNotifiedWithOk2) {
  auto c = chain("anyPolicy", "1.2.3.1");
  const result r = verify(c.get(), X509_V_FLAG_POLICY_CHECK | X509_V_FLAG_NOTIFY_POLICY, {"1.2.3.1"});
  EXPECT_EQ(r.ret, 1);
  EXPECT_EQ(seen.notes, 1);
  EXPECT_TRUE(seen.errors.empty());
}

TEST_F(PolicyVerifyChains, ATreePastItsBoundFailsWithCode1) {
  std::string list, all_maps;
  for (int i = 1; i <= 10; ++i) {
    list += (i > 1 ? ", 1.2.3." : "1.2.3.") + std::to_string(i);
    for (int j = 1; j <= 10; ++j)
      all_maps += (all_maps.empty() ? "" : ", ") + ("1.2.3." + std::to_string(i)) + ":1.2.3." + std::to_string(j);
  }
  std::vector<cert_spec> specs = {{"Root", "", {}}};
  std::string issuer = "Root";
  // Each level can multiply the nodes by ten, because every policy is reachable from all ten
  // policies above it: 10, 100, 1000 and so on over five CAs. A few small certificates are thus
  // enough to pass the bound.
  for (int k = 1; k <= 5; ++k) {
    const std::string name = "CA" + std::to_string(k);
    specs.push_back({name, issuer, {pols(list), {"policyMappings", all_maps}}});
    issuer = name;
  }
  specs.push_back({"Leaf", issuer, {pols("1.2.3.1")}, {}, false});
  auto c = qz_test::pcy::make_chain(specs, key_.get());
  ERR_clear_error();
  const result r = verify(c.get(), X509_V_FLAG_POLICY_CHECK, {});
  EXPECT_EQ(r.ret, 0);
  EXPECT_EQ(r.error, 1);
  // The refused tree is not left in the context.
  EXPECT_FALSE(r.tree);
  ERR_clear_error();
}

}  // namespace
