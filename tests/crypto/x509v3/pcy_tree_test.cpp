// The policy check over chains made here, with the outcomes RFC 5280 6.1
// gives for them (the PKITS policy cases in small): policies, anyPolicy,
// mappings, explicit policy, inhibited any-policy and mapping, self-issued
// intermediates, invalid extensions, the tree's bound, its accessors and
// the printed form of its nodes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pcy_chain.h"
#include "support/opener_fixture.h"
#include "tolvane/bio.h"
#include "tolvane/err.h"
#include "tolvane/x509_vfy.h"
#include "tolvane/x509v3.h"

namespace {

using PolicyTreeTest = qz_test::OpenerTest;
using qz_test::pcy::cert_spec;
using qz_test::pcy::check;
using qz_test::pcy::make_chain;
using qz_test::pcy::outcome;

// Checks X509_policy_check against tables of small chains and then looks inside the trees it
// returns. A row gives the chain, the flags, the acceptable policies and the expected outcome;
// run_rows builds the chain, runs check() and compares. In the outcomes, 1 is a valid result, -1
// an invalid policy extension and -2 an explicit policy that was required but not found. The later
// tests call X509_policy_check themselves, since they need the tree, and free it when done.
constexpr const char* P1 = "1.2.3.1";
constexpr const char* P2 = "1.2.3.2";
constexpr const char* P3 = "1.2.3.3";
// Acceptable and expected policies use this numeric form because dotted() prints digits; the
// extension text uses the word anyPolicy.
constexpr const char* any = "2.5.29.32.0";
constexpr unsigned explicit_flag = X509_V_FLAG_EXPLICIT_POLICY;

std::pair<std::string, std::string> pols(const std::string& list) { return {"certificatePolicies", list}; }
std::pair<std::string, std::string> maps(const std::string& list) { return {"policyMappings", list}; }
std::pair<std::string, std::string> cons(const std::string& text) { return {"policyConstraints", text}; }
std::pair<std::string, std::string> inhibit_any(const std::string& n) { return {"inhibitAnyPolicy", n}; }

// The anchor has no policy extensions of its own, so whatever limits a chain here comes from the
// flags or from the certificates below it.
cert_spec root() { return {"Root", "", {}}; }
cert_spec ca(const std::string& name, const std::string& issuer,
             std::vector<std::pair<std::string, std::string>> ext) {
  // raw and ca keep their defaults: no DER extensions, and a CA certificate.
  return {name, issuer, std::move(ext)};
}
cert_spec leaf(const std::string& issuer, std::vector<std::pair<std::string, std::string>> ext) {
  return {"Leaf", issuer, std::move(ext), {}, false};
}

// The expected outcome reads in order: return value, explicit-policy indicator, whether a tree
// came back, authority policies, user policies.
struct row {
  const char* what;
  std::vector<cert_spec> chain;  // trust anchor first
  unsigned flags;
  std::vector<std::string> acceptable;
  outcome expected;
};

void run_rows(const std::vector<row>& rows) {
  auto key = qz_test::pcy::p256_key();
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    auto chain = make_chain(r.chain, key.get());
    // Building the chain may queue errors; they are cleared so that the check below sees those of
    // the policy check alone.
    ERR_clear_error();
    EXPECT_EQ(check(chain.get(), r.flags, r.acceptable), r.expected);
    // Holds for the failing rows too: the check reports -1 and -2 by its return value and leaves
    // the error queue empty.
    EXPECT_EQ(ERR_peek_error(), 0u);
  }
}

TEST_F(PolicyTreeTest, PoliciesAnyPolicyAndExplicitPolicy) {
  // Root, CA1 and a leaf, with P1 in both lower certificates; the rows that share it differ only
  // in flags and acceptable policies.
  const auto asserted = std::vector<cert_spec>{root(), ca("CA1", "Root", {pols(P1)}), leaf("CA1", {pols(P1)})};
  // An empty acceptable list is not the same as anyPolicy: with an explicit policy required, the
  // first gives -2 and the second 1. For requireExplicitPolicy:2 in CA1, the count is 2 there, 1
  // after CA2 and 0 at the leaf, so a policy is required. When the intermediate is self-issued
  // (CA1 under CA1) it does not count, the leaf only brings the count to 1, and the chain passes.
  run_rows({
      {"only the trust anchor", {root()}, explicit_flag, {}, {1, 0, false, {}, {}}},
      {"every certificate asserts P1", asserted, 0, {}, {1, 0, true, {P1}, {}}},
      {"P1 acceptable", asserted, 0, {P1}, {1, 0, true, {P1}, {P1}}},
      {"only P2 acceptable", asserted, 0, {P2}, {1, 0, true, {P1}, {}}},
      {"only P2 acceptable, explicit", asserted, explicit_flag, {P2}, {-2, 1, true, {P1}, {}}},
      {"explicit without acceptable policies", asserted, explicit_flag, {}, {-2, 1, true, {P1}, {}}},
      {"explicit, anyPolicy acceptable", asserted, explicit_flag, {any}, {1, 1, true, {P1}, {P1}}},
      {"leaf without policies",
       {root(), ca("CA1", "Root", {pols(P1)}), leaf("CA1", {})}, 0, {}, {1, 0, false, {}, {}}},
      {"leaf without policies, explicit",
       {root(), ca("CA1", "Root", {pols(P1)}), leaf("CA1", {})}, explicit_flag, {}, {-2, 1, false, {}, {}}},
      {"policies that do not meet",
       {root(), ca("CA1", "Root", {pols(P1)}), leaf("CA1", {pols(P2)})}, 0, {}, {1, 0, false, {}, {}}},
      {"leaf policy under the issuer's anyPolicy",
       {root(), ca("CA1", "Root", {pols("anyPolicy")}), leaf("CA1", {pols(P1)})}, 0, {P1, P2},
       {1, 0, true, {P1}, {P1}}},
      {"issuer's anyPolicy, anyPolicy acceptable",
       {root(), ca("CA1", "Root", {pols("anyPolicy")}), leaf("CA1", {pols(P1)})}, 0, {any},
       {1, 0, true, {P1}, {P1}}},
      {"leaf anyPolicy takes the issuer's policies",
       {root(), ca("CA1", "Root", {pols("1.2.3.1, 1.2.3.2")}), leaf("CA1", {pols("anyPolicy")})}, 0, {P2},
       {1, 0, true, {P1, P2}, {P2}}},
      {"anyPolicy throughout",
       {root(), ca("CA1", "Root", {pols("anyPolicy")}), leaf("CA1", {pols("anyPolicy")})}, 0, {P3},
       {1, 0, true, {any}, {P3}}},
      {"requireExplicitPolicy 0 in the anchor's child",
       {root(), ca("CA1", "Root", {pols(P1), cons("requireExplicitPolicy:0")}), leaf("CA1", {pols(P1)})}, 0, {},
       {-2, 1, true, {P1}, {}}},
      {"requireExplicitPolicy 0, anyPolicy acceptable",
       {root(), ca("CA1", "Root", {pols(P1), cons("requireExplicitPolicy:0")}), leaf("CA1", {pols(P1)})}, 0, {any},
       {1, 1, true, {P1}, {P1}}},
      {"requireExplicitPolicy 2 ends before the leaf counts",
       {root(), ca("CA1", "Root", {pols(P1), cons("requireExplicitPolicy:2")}), ca("CA2", "CA1", {pols(P1)}),
        leaf("CA2", {pols(P1)})},
       0, {}, {-2, 1, true, {P1}, {}}},
      {"a self-issued intermediate does not count down requireExplicitPolicy",
       {root(), ca("CA1", "Root", {pols(P1), cons("requireExplicitPolicy:2")}), ca("CA1", "CA1", {pols(P1)}),
        leaf("CA1", {pols(P1)})},
       0, {}, {1, 0, true, {P1}, {}}},
  });
}

TEST_F(PolicyTreeTest, InhibitedAnyPolicy) {
  // A value in CA1 acts on the certificates below it. With 0, CA2's anyPolicy is ignored, the
  // leaf's P1 finds no parent and the tree is gone; that is still 1 unless an explicit policy is
  // required, when it is -2. With 1, CA2 may use anyPolicy once more and P1 survives. The
  // self-issued intermediate is exempt from the limit, but the leaf is not.
  run_rows({
      {"inhibitAnyPolicy 0 stops expansion at the next certificate",
       {root(), ca("CA1", "Root", {pols("anyPolicy"), inhibit_any("0")}), ca("CA2", "CA1", {pols("anyPolicy")}),
        leaf("CA2", {pols(P1)})},
       0, {}, {1, 0, false, {}, {}}},
      {"the same, explicit", 
       {root(), ca("CA1", "Root", {pols("anyPolicy"), inhibit_any("0")}), ca("CA2", "CA1", {pols("anyPolicy")}),
        leaf("CA2", {pols(P1)})},
       explicit_flag, {}, {-2, 1, false, {}, {}}},
      {"a self-issued intermediate still expands anyPolicy",
       {root(), ca("CA1", "Root", {pols("anyPolicy"), inhibit_any("0")}), ca("CA1", "CA1", {pols("anyPolicy")}),
        leaf("CA1", {pols(P1)})},
       0, {}, {1, 0, true, {P1}, {}}},
      {"inhibitAnyPolicy 1 lets one more certificate expand",
       {root(), ca("CA1", "Root", {pols("anyPolicy"), inhibit_any("1")}), ca("CA2", "CA1", {pols("anyPolicy")}),
        leaf("CA2", {pols(P1)})},
       0, {}, {1, 0, true, {P1}, {}}},
      {"the flag inhibits anyPolicy from the start",
       {root(), ca("CA1", "Root", {pols("anyPolicy")}), leaf("CA1", {pols(P1)})}, X509_V_FLAG_INHIBIT_ANY, {},
       {1, 0, false, {}, {}}},
      {"the leaf's anyPolicy is never expanded once inhibited",
       {root(), ca("CA1", "Root", {pols(P1), inhibit_any("0")}), leaf("CA1", {pols("anyPolicy")})}, 0, {},
       {1, 0, false, {}, {}}},
  });
}

TEST_F(PolicyTreeTest, Mappings) {
  // The authority policies are named as the anchor's side knows them: CA1 maps P1 to P2, the leaf
  // asserts P2, and the outcome lists P1. Inhibited mapping does not restore the mapped policy, it
  // drops it, so the leaf's P2 matches nothing while an unmapped P3 still passes. In the last row
  // P1 has two targets and yet appears once; policies_of keeps duplicates, so a second entry would
  // fail the comparison.
  run_rows({
      {"P1 maps to P2",
       {root(), ca("CA1", "Root", {pols(P1), maps("1.2.3.1:1.2.3.2")}), leaf("CA1", {pols(P2)})}, 0, {P1},
       {1, 0, true, {P1}, {P1}}},
      // Acceptable policies are in the trust anchor's domain.
      {"P1 maps to P2, P2 acceptable, explicit",
       {root(), ca("CA1", "Root", {pols(P1), maps("1.2.3.1:1.2.3.2")}), leaf("CA1", {pols(P2)})}, explicit_flag,
       {P2}, {-2, 1, true, {P1}, {}}},
      {"mapping inhibited by the flag",
       {root(), ca("CA1", "Root", {pols(P1), maps("1.2.3.1:1.2.3.2")}), leaf("CA1", {pols(P2)})},
       X509_V_FLAG_INHIBIT_MAP, {}, {1, 0, false, {}, {}}},
      {"inhibitPolicyMapping 0 in the issuer of the mapping certificate",
       {root(), ca("CA1", "Root", {pols(P1), cons("inhibitPolicyMapping:0")}),
        ca("CA2", "CA1", {pols(P1), maps("1.2.3.1:1.2.3.2")}), leaf("CA2", {pols(P2)})},
       0, {}, {1, 0, false, {}, {}}},
      {"inhibitPolicyMapping 1 allows one more mapping",
       {root(), ca("CA1", "Root", {pols(P1), cons("inhibitPolicyMapping:1")}),
        ca("CA2", "CA1", {pols(P1), maps("1.2.3.1:1.2.3.2")}), leaf("CA2", {pols(P2)})},
       0, {}, {1, 0, true, {P1}, {}}},
      {"unmapped policies still match under inhibited mapping",
       {root(), ca("CA1", "Root", {pols("1.2.3.1, 1.2.3.3"), maps("1.2.3.1:1.2.3.2")}), leaf("CA1", {pols(P3)})},
       X509_V_FLAG_INHIBIT_MAP, {P3}, {1, 0, true, {P3}, {P3}}},
      {"mapping of a policy only anyPolicy covers",
       {root(), ca("CA1", "Root", {pols("anyPolicy"), maps("1.2.3.1:1.2.3.2")}), leaf("CA1", {pols(P2)})}, 0, {P1},
       {1, 0, true, {P1}, {P1}}},
      {"one policy mapped twice, the leaf takes both through anyPolicy",
       {root(), ca("CA1", "Root", {pols(P1), maps("1.2.3.1:1.2.3.2, 1.2.3.1:1.2.3.3")}),
        leaf("CA1", {pols("anyPolicy")})},
       0, {P1}, {1, 0, true, {P1}, {P1}}},
  });
}

// The certificate with the bad extension must be one the check reaches.
TEST_F(PolicyTreeTest, InvalidPolicyExtensionsFailTheCheck) {
  const std::vector<unsigned char> empty_sequence = {0x30, 0x00};
  // An invalid extension gives -1 with no tree, and the explicit indicator stays 0 even under
  // explicit_flag. The last two rows share a chain whose leaf is malformed and whose CA1 has no
  // policies. With an explicit policy required the check already fails at CA1 with -2; without it
  // the check goes on to the leaf and gives -1.
  run_rows({
      {"leaf lists a policy twice", {root(), ca("CA1", "Root", {pols(P1)}), leaf("CA1", {pols("1.2.3.1, 1.2.3.1")})},
       0, {}, {-1, 0, false, {}, {}}},
      {"intermediate repeats its policies",
       {root(), ca("CA1", "Root", {pols(P1), pols(P2)}), leaf("CA1", {pols(P1)})}, 0, {}, {-1, 0, false, {}, {}}},
      {"intermediate maps to anyPolicy",
       {root(), ca("CA1", "Root", {pols(P1), maps("1.2.3.1:anyPolicy")}), leaf("CA1", {pols(P1)})}, 0, {},
       {-1, 0, false, {}, {}}},
      {"empty policy constraints",
       {root(), {"CA1", "Root", {pols(P1)}, {{NID_X509v3_Policy_Constraints, empty_sequence}}},
        leaf("CA1", {pols(P1)})},
       explicit_flag, {}, {-1, 0, false, {}, {}}},
      {"not reached: an explicit policy is required and the policies ended above it",
       {root(), ca("CA1", "Root", {}), leaf("CA1", {pols("1.2.3.1, 1.2.3.1")})}, explicit_flag, {},
       {-2, 1, false, {}, {}}},
      {"reached: the explicit-policy count goes on",
       {root(), ca("CA1", "Root", {}), leaf("CA1", {pols("1.2.3.1, 1.2.3.1")})}, 0, {}, {-1, 0, false, {}, {}}},
  });
}

// Each intermediate maps each of ten policies to all ten: every level has
// ten times the nodes of the one above.
TEST_F(PolicyTreeTest, AChainThatWouldGrowTheTreeWithoutBoundFails) {
  std::string list, all_maps;
  for (int i = 1; i <= 10; ++i) {
    list += (i > 1 ? ", 1.2.3." : "1.2.3.") + std::to_string(i);
    for (int j = 1; j <= 10; ++j)
      all_maps += (all_maps.empty() ? "" : ", ") + ("1.2.3." + std::to_string(i)) + ":1.2.3." + std::to_string(j);
  }
  auto key = qz_test::pcy::p256_key();
  auto chain_of = [&](int intermediates) {
    std::vector<cert_spec> specs = {root()};
    std::string issuer = "Root";
    for (int k = 1; k <= intermediates; ++k) {
      const std::string name = "CA" + std::to_string(k);
      specs.push_back(ca(name, issuer, {pols(list), maps(all_maps)}));
      // The next certificate, or the leaf after the loop, is issued by the one just added.
      issuer = name;
    }
    // One policy is enough: each of the ten policies maps to P1, so the leaf continues a branch of
    // every one of them.
    specs.push_back(leaf(issuer, {pols(P1)}));
    return make_chain(specs, key.get());
  };
  // 10, 100 and 1000 nodes at the levels: within the bound.
  auto small = chain_of(3);
  const outcome within = check(small.get(), 0, {});
  EXPECT_EQ(within.ret, X509_PCY_TREE_VALID);
  // The count is of the policies in the anchor's domain, CA1's ten, not of the nodes below them.
  EXPECT_EQ(within.auth.size(), 10u);
  auto large = chain_of(5);
  ERR_clear_error();
  // Five intermediates would need 10, 100, 1000, 10000 and 100000 nodes. The check gives up with
  // its own result code and returns no tree.
  EXPECT_EQ(check(large.get(), 0, {}), (outcome{X509_PCY_TREE_TOO_LARGE, 0, false, {}, {}}));
}

TEST_F(PolicyTreeTest, LevelsAndNodes) {
  auto key = qz_test::pcy::p256_key();
  auto chain = make_chain({root(), ca("CA1", "Root", {pols("anyPolicy, 1.2.3.2")}), leaf("CA1", {pols("1.2.3.1, 1.2.3.2")})},
                          key.get());
  X509_POLICY_TREE* tree = nullptr;
  // Starts at a value the check does not return, so the 0 expected below proves that it was
  // written.
  int explicit_policy = -1;
  ASSERT_EQ(X509_policy_check(&tree, &explicit_policy, chain.get(), nullptr, 0), 1);
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(explicit_policy, 0);
  // One level per certificate, with the anchor at level 0 and the leaf at level 2; an index of 3
  // or -1 yields null.
  EXPECT_EQ(X509_policy_tree_level_count(tree), 3);
  EXPECT_EQ(X509_policy_tree_get0_level(tree, 3), nullptr);
  EXPECT_EQ(X509_policy_tree_get0_level(tree, -1), nullptr);
  X509_POLICY_LEVEL* top = X509_policy_tree_get0_level(tree, 0);
  // Root lists no policies, yet its level holds one anyPolicy node without a parent: the start
  // from which the other nodes descend.
  ASSERT_EQ(X509_policy_level_node_count(top), 1);
  X509_POLICY_NODE* top_any = X509_policy_level_get0_node(top, 0);
  EXPECT_EQ(qz_test::pcy::dotted(X509_policy_node_get0_policy(top_any)), any);
  EXPECT_EQ(X509_policy_node_get0_parent(top_any), nullptr);
  // CA1: its anyPolicy node first, then 1.2.3.2.
  X509_POLICY_LEVEL* middle = X509_policy_tree_get0_level(tree, 1);
  ASSERT_EQ(X509_policy_level_node_count(middle), 2);
  X509_POLICY_NODE* middle_any = X509_policy_level_get0_node(middle, 0);
  EXPECT_EQ(qz_test::pcy::dotted(X509_policy_node_get0_policy(middle_any)), any);
  EXPECT_EQ(X509_policy_node_get0_parent(middle_any), top_any);
  EXPECT_EQ(qz_test::pcy::dotted(X509_policy_node_get0_policy(X509_policy_level_get0_node(middle, 1))), P2);
  EXPECT_EQ(X509_policy_level_get0_node(middle, 2), nullptr);
  // The leaf: 1.2.3.1 under CA1's anyPolicy, 1.2.3.2 under CA1's 1.2.3.2.
  X509_POLICY_LEVEL* bottom = X509_policy_tree_get0_level(tree, 2);
  ASSERT_EQ(X509_policy_level_node_count(bottom), 2);
  // Looks nodes up by policy because the order within the leaf's level is not assumed.
  for (int i = 0; i < 2; ++i) {
    X509_POLICY_NODE* node = X509_policy_level_get0_node(bottom, i);
    const std::string id = qz_test::pcy::dotted(X509_policy_node_get0_policy(node));
    const X509_POLICY_NODE* parent = X509_policy_node_get0_parent(node);
    if (id == P1) {
      EXPECT_EQ(parent, middle_any);
    } else {
      EXPECT_EQ(id, P2);
      // A policy CA1 lists itself hangs under that node, even though CA1's anyPolicy would cover
      // it as well.
      EXPECT_EQ(parent, X509_policy_level_get0_node(middle, 1));
    }
  }
  // The check was called without acceptable policies, so there is no user set.
  EXPECT_EQ(X509_policy_tree_get0_user_policies(tree), nullptr);
  // The levels and nodes used above belong to the tree and are gone after this call.
  X509_policy_tree_free(tree);

  // The accessors accept null and answer with 0 or null. check() depends on this when the policy
  // check returns no tree.
  EXPECT_EQ(X509_policy_tree_level_count(nullptr), 0);
  EXPECT_EQ(X509_policy_tree_get0_level(nullptr, 0), nullptr);
  EXPECT_EQ(X509_policy_tree_get0_policies(nullptr), nullptr);
  EXPECT_EQ(X509_policy_tree_get0_user_policies(nullptr), nullptr);
  EXPECT_EQ(X509_policy_level_node_count(nullptr), 0);
  EXPECT_EQ(X509_policy_level_get0_node(nullptr, 0), nullptr);
  EXPECT_EQ(X509_policy_node_get0_policy(nullptr), nullptr);
  EXPECT_EQ(X509_policy_node_get0_qualifiers(nullptr), nullptr);
  EXPECT_EQ(X509_policy_node_get0_parent(nullptr), nullptr);
  X509_policy_tree_free(nullptr);
}

// The leaf's "@pol_one" and "@pol_any" name these sections, and pol_one in turn names notice, so
// they have to be loaded into the same configuration.
constexpr const char sections[] =
    "[pol_one]\npolicyIdentifier = 1.2.3.1\nCPS = http://cps.example/one\nuserNotice = @notice\n"
    "[notice]\nexplicitText = UTF8:Hello\norganization = Org\nnoticeNumbers = 1, 2\n"
    "[pol_any]\npolicyIdentifier = anyPolicy\nCPS = http://cps.example/any\n";

std::string printed(X509_POLICY_NODE* node, int indent) {
  BIO* out = BIO_new(BIO_s_mem());
  X509_POLICY_NODE_print(out, node, indent);
  char* data = nullptr;
  const long len = BIO_get_mem_data(out, &data);
  // BIO_get_mem_data returns a pointer into the BIO's own buffer, so the text is copied before the
  // BIO is freed.
  std::string s(data, static_cast<size_t>(len));
  BIO_free(out);
  return s;
}

TEST_F(PolicyTreeTest, NodesPrintWithCriticalityAndQualifiers) {
  auto key = qz_test::pcy::p256_key();
  auto chain = make_chain({root(), ca("CA1", "Root", {pols("critical,@pol_any")}),
                           leaf("CA1", {pols("critical,@pol_one,1.2.3.2,@pol_any")})},
                          key.get(), sections);
  X509_POLICY_TREE* tree = nullptr;
  int explicit_policy = 0;
  // The leaf lists P1 and P2 by name, but P3 is covered only by its anyPolicy.
  auto acceptable = qz_test::pcy::oids({P1, P2, P3});
  ASSERT_EQ(X509_policy_check(&tree, &explicit_policy, chain.get(), acceptable.get(), 0), 1);
  // The stack belongs to the tree and must not be used after the tree is freed below.
  STACK_OF(X509_POLICY_NODE)* user = X509_policy_tree_get0_user_policies(tree);
  ASSERT_EQ(sk_X509_POLICY_NODE_num(user), 3);
  // In the order the policies were asked for; 1.2.3.3 has an extra node
  // with the leaf's anyPolicy qualifiers and criticality.
  EXPECT_EQ(printed(sk_X509_POLICY_NODE_value(user, 0), 2),
            "  Policy: 1.2.3.1\n"
            "    Critical\n"
            "    CPS: http://cps.example/one\n"
            "    User Notice:\n"
            "      Organization: Org\n"
            "      Numbers: 1, 2\n"
            "      Explicit Text: Hello\n");
  EXPECT_EQ(printed(sk_X509_POLICY_NODE_value(user, 1), 0),
            "Policy: 1.2.3.2\n"
            "  Critical\n"
            "  No Qualifiers\n");
  EXPECT_EQ(printed(sk_X509_POLICY_NODE_value(user, 2), 4),
            "    Policy: 1.2.3.3\n"
            "      Critical\n"
            "      CPS: http://cps.example/any\n");
  X509_policy_tree_free(tree);

  // Plain policies without "critical" or a section show the other side of both lines: Non Critical
  // and No Qualifiers.
  auto plain = make_chain({root(), ca("CA1", "Root", {pols(P1)}), leaf("CA1", {pols(P1)})}, key.get());
  // The first tree has been freed, so the variable can take a new one. P1 is the acceptable policy
  // this chain asserts, hence node 0 below.
  ASSERT_EQ(X509_policy_check(&tree, &explicit_policy, plain.get(), acceptable.get(), 0), 1);
  EXPECT_EQ(printed(sk_X509_POLICY_NODE_value(X509_policy_tree_get0_user_policies(tree), 0), 1),
            " Policy: 1.2.3.1\n"
            "   Non Critical\n"
            "   No Qualifiers\n");
  X509_policy_tree_free(tree);
}

}  // namespace
