// The policy cache of a certificate: skip values, records with their
// mapping flags and expected policies, qualifiers shared with anyPolicy,
// the invalid-policy mark, and one cache for tasks sharing a certificate.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "crypto/x509/x509_local.h"
#include "crypto/x509v3/pcy_local.h"
#include "pcy_chain.h"
#include "support/opener_fixture.h"
#include "tolvane/err.h"
#include "tolvane/objects.h"
#include "tolvane/x509v3.h"

namespace {

using PolicyCacheTest = qz_test::OpenerTest;
using qz_test::pcy::cert_spec;
using qz_test::pcy::dotted;

// Builds single certificates with policy extensions, has policy_cache_set compute the cache of
// each, and reads the cache fields and ex_flags directly. cert() turns a cert_spec into one
// certificate under a fresh key; the text above a value's "@" name comes from the sections here.
// The tests look at EXFLAG_INVALID_POLICY after calling policy_cache_set, since a malformed
// extension is reported through that mark and not through a null cache. Cache pointers are used
// while the x509_ptr they came from is still in scope.
constexpr const char sections[] = "[pol_any]\npolicyIdentifier = anyPolicy\nCPS = http://cps.example/any\n";

struct x509_free {
  void operator()(X509* x) const { X509_free(x); }
};
using x509_ptr = std::unique_ptr<X509, x509_free>;

// Makes a chain of one and hands out its certificate. With the issuer left empty in the specs, the
// certificate is issued under its own name.
x509_ptr cert(const cert_spec& spec) {
  auto key = qz_test::pcy::p256_key();
  auto chain = qz_test::pcy::make_chain({spec}, key.get(), sections);
  X509* x = sk_X509_value(chain.get(), 0);
  // The chain's deleter drops its reference when this function returns, so the result needs one of
  // its own or it would dangle.
  X509_up_ref(x);
  return x509_ptr(x);
}

// Keeps the order of the stored set, unlike policies_of, so the comparisons also pin the order in
// which mappings added their targets.
std::vector<std::string> expected_of(const X509_POLICY_DATA* data) {
  std::vector<std::string> out;
  for (int i = 0; i < sk_ASN1_OBJECT_num(data->expected_policy_set); ++i)
    out.push_back(dotted(sk_ASN1_OBJECT_value(data->expected_policy_set, i)));
  return out;
}

// Without certificatePolicies the mapping makes no record, and only the two policyConstraints
// values reach the cache.
TEST_F(PolicyCacheTest, WithoutPoliciesOnlyTheConstraintsAreRead) {
  x509_ptr x = cert({"CA", "", {{"policyConstraints", "requireExplicitPolicy:2,inhibitPolicyMapping:3"},
                                {"inhibitAnyPolicy", "1"},
                                {"policyMappings", "1.2.3.1:1.2.3.2"}}});
  const X509_POLICY_CACHE* cache = policy_cache_set(x.get());
  ASSERT_NE(cache, nullptr);
  EXPECT_EQ(cache->data, nullptr);
  EXPECT_EQ(cache->anyPolicy, nullptr);
  EXPECT_EQ(cache->explicit_skip, 2);
  EXPECT_EQ(cache->map_skip, 3);
  // The certificate does carry inhibitAnyPolicy 1; -1 shows that its value was not taken.
  EXPECT_EQ(cache->any_skip, -1);
  EXPECT_FALSE(x->ex_flags & EXFLAG_INVALID_POLICY);
  // A second call must return the cache already made, not build another.
  EXPECT_EQ(policy_cache_set(x.get()), cache);
}

TEST_F(PolicyCacheTest, MappingsMarkTheirIssuerPoliciesAndCoverWhatOnlyAnyPolicyLists) {
  x509_ptr x = cert(
      {"CA", "", {{"certificatePolicies", "critical,1.2.3.2,1.2.3.1,@pol_any"},
                  {"policyMappings", "1.2.3.1:1.2.3.2, 1.2.3.3:1.2.3.1, 1.2.3.3:1.2.3.2, 1.2.3.9:1.2.3.8"},
                  {"inhibitAnyPolicy", "4"}}});
  const X509_POLICY_CACHE* cache = policy_cache_set(x.get());
  ASSERT_NE(cache, nullptr);
  EXPECT_FALSE(x->ex_flags & EXFLAG_INVALID_POLICY);
  EXPECT_EQ(cache->any_skip, 4);
  EXPECT_EQ(cache->explicit_skip, -1);
  ASSERT_NE(cache->anyPolicy, nullptr);
  // The critical bit comes from the "critical," prefix of certificatePolicies and is repeated on
  // the records of that extension.
  EXPECT_EQ(cache->anyPolicy->flags, unsigned{POLICY_DATA_FLAG_CRITICAL});
  EXPECT_EQ(sk_POLICYQUALINFO_num(cache->anyPolicy->qualifier_set), 1);
  // Published sorted: lookups never reorder a shared cache.
  EXPECT_TRUE(TOLVANE_sk_is_sorted(cache->data));
  ASSERT_EQ(TOLVANE_sk_num(cache->data), 4);

  const ASN1_OBJECT* ids[3];
  X509_POLICY_DATA* data[3];
  for (int i = 0; i < 3; ++i) {
    ASN1_OBJECT* id = OBJ_txt2obj(("1.2.3." + std::to_string(i + 1)).c_str(), 1);
    data[i] = policy_cache_find_data(cache, id);
    ids[i] = id;
    ASSERT_NE(data[i], nullptr) << i;
  }
  EXPECT_EQ(data[0]->flags, unsigned{POLICY_DATA_FLAG_CRITICAL | POLICY_DATA_FLAG_MAPPED});
  EXPECT_EQ(expected_of(data[0]), std::vector<std::string>{"1.2.3.2"});
  EXPECT_EQ(data[1]->flags, unsigned{POLICY_DATA_FLAG_CRITICAL});
  EXPECT_TRUE(expected_of(data[1]).empty());
  // Made for the first mapping, found by the second.
  EXPECT_EQ(data[2]->flags, unsigned{POLICY_DATA_FLAG_CRITICAL | POLICY_DATA_FLAG_MAPPED_ANY |
                                     POLICY_DATA_FLAG_SHARED_QUALIFIERS | POLICY_DATA_FLAG_MAPPED});
  // Compares pointers: the record uses anyPolicy's own qualifier stack, not an equal copy, as its
  // shared-qualifiers flag says.
  EXPECT_EQ(data[2]->qualifier_set, cache->anyPolicy->qualifier_set);
  EXPECT_EQ(expected_of(data[2]), (std::vector<std::string>{"1.2.3.1", "1.2.3.2"}));
  // 1.2.3.9 is covered by anyPolicy only: its mapping gives it a record.
  ASN1_OBJECT* nine = OBJ_txt2obj("1.2.3.9", 1);
  EXPECT_NE(policy_cache_find_data(cache, nine), nullptr);
  ASN1_OBJECT_free(nine);
  for (const ASN1_OBJECT* id : ids) ASN1_OBJECT_free(const_cast<ASN1_OBJECT*>(id));
}

TEST_F(PolicyCacheTest, AMappingFromAnUnlistedPolicyIsIgnoredWithoutAnyPolicy) {
  x509_ptr x = cert({"CA", "", {{"certificatePolicies", "1.2.3.1"}, {"policyMappings", "1.2.3.5:1.2.3.1"}}});
  const X509_POLICY_CACHE* cache = policy_cache_set(x.get());
  ASSERT_EQ(TOLVANE_sk_num(cache->data), 1);
  const auto* only = static_cast<const X509_POLICY_DATA*>(TOLVANE_sk_value(cache->data, 0));
  EXPECT_EQ(only->flags, 0u);
  EXPECT_EQ(dotted(only->valid_policy), "1.2.3.1");
  EXPECT_FALSE(x->ex_flags & EXFLAG_INVALID_POLICY);
}

// DER values the configuration text refuses to write.
const std::vector<unsigned char> empty_sequence = {0x30, 0x00};

TEST_F(PolicyCacheTest, MalformedExtensionsMarkTheCertificateAndRaiseNothing) {
  struct row {
    const char* what;
    cert_spec spec;
  };
  // Text pairs and raw DER can be mixed in one spec: the raw values are added after the text ones.
  // The negative integers are written raw with the single content octet 0xff, which is -1 in two's
  // complement.
  const std::vector<row> rows = {
      {"policy listed twice", {"CA", "", {{"certificatePolicies", "1.2.3.1, 1.2.3.2, 1.2.3.1"}}}},
      {"anyPolicy listed twice", {"CA", "", {{"certificatePolicies", "anyPolicy, anyPolicy"}}}},
      {"policies repeated", {"CA", "", {{"certificatePolicies", "1.2.3.1"}, {"certificatePolicies", "1.2.3.2"}}}},
      {"policies not decodable", {"CA", "", {}, {{NID_X509v3_Certificate_Policies, {0x04, 0x00}}}}},
      {"empty policy constraints", {"CA", "", {{"certificatePolicies", "1.2.3.1"}},
                                    {{NID_X509v3_Policy_Constraints, empty_sequence}}}},
      {"negative requireExplicitPolicy", {"CA", "", {}, {{NID_X509v3_Policy_Constraints, {0x30, 0x03, 0x80, 0x01, 0xff}}}}},
      {"negative inhibitPolicyMapping", {"CA", "", {}, {{NID_X509v3_Policy_Constraints, {0x30, 0x03, 0x81, 0x01, 0xff}}}}},
      {"mapping to anyPolicy", {"CA", "", {{"certificatePolicies", "1.2.3.1"}, {"policyMappings", "1.2.3.1:anyPolicy"}}}},
      {"mapping from anyPolicy", {"CA", "", {{"certificatePolicies", "1.2.3.1"}, {"policyMappings", "anyPolicy:1.2.3.1"}}}},
      {"empty mappings", {"CA", "", {{"certificatePolicies", "1.2.3.1"}}, {{NID_X509v3_Policy_Mappings, empty_sequence}}}},
      {"negative inhibitAnyPolicy", {"CA", "", {{"certificatePolicies", "1.2.3.1"}},
                                     {{NID_X509v3_Inhibit_Any_Policy, {0x02, 0x01, 0xff}}}}},
      {"inhibitAnyPolicy repeated", {"CA", "", {{"certificatePolicies", "1.2.3.1"}, {"inhibitAnyPolicy", "1"},
                                                {"inhibitAnyPolicy", "2"}}}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    x509_ptr x = cert(r.spec);
    // Making the certificate may leave errors queued; clearing them here ties the check below to
    // policy_cache_set alone.
    ERR_clear_error();
    ASSERT_NE(policy_cache_set(x.get()), nullptr);
    EXPECT_TRUE(x->ex_flags & EXFLAG_INVALID_POLICY);
    EXPECT_EQ(ERR_peek_error(), 0u);
  }
  // A duplicate leaves no records, a record in anyPolicy stays.
  x509_ptr dup = cert({"CA", "", {{"certificatePolicies", "anyPolicy, 1.2.3.1, 1.2.3.1"}}});
  const X509_POLICY_CACHE* cache = policy_cache_set(dup.get());
  EXPECT_EQ(cache->data, nullptr);
  EXPECT_NE(cache->anyPolicy, nullptr);
}

// An empty policies sequence is accepted, whereas empty constraints or empty mappings set the
// invalid mark in the table above.
TEST_F(PolicyCacheTest, AnEmptyListLeavesNoDataAndNoMark) {
  x509_ptr x = cert({"CA", "", {}, {{NID_X509v3_Certificate_Policies, empty_sequence}}});
  const X509_POLICY_CACHE* cache = policy_cache_set(x.get());
  EXPECT_EQ(cache->data, nullptr);
  EXPECT_FALSE(x->ex_flags & EXFLAG_INVALID_POLICY);
}

TEST_F(PolicyCacheTest, TasksSharingACertificateGetOneCache) {
  // Each round needs a new certificate, because once a cache is set there is nothing left to race
  // for.
  for (int round = 0; round < 10; ++round) {
    x509_ptr x = cert({"CA", "", {{"certificatePolicies", "1.2.3.4, 1.2.3.1, 1.2.3.3, anyPolicy"},
                                  {"policyMappings", "1.2.3.1:1.2.3.2, 1.2.3.7:1.2.3.1"}}});
    constexpr int task_count = 8;
    std::vector<const X509_POLICY_CACHE*> seen(task_count);
    // int rather than bool: std::vector<bool> packs its elements, and threads writing neighbouring
    // ones would then race.
    std::vector<int> found(task_count);
    std::vector<std::thread> tasks;
    for (int t = 0; t < task_count; ++t) {
      // t is captured by value because the loop changes it while the threads run; the rest is
      // captured by reference and outlives them through the joins below.
      tasks.emplace_back([&, t] {
        opener().run_in_task([&] {
          seen[t] = policy_cache_set(x.get());
          ASN1_OBJECT* id = OBJ_txt2obj("1.2.3.7", 1);
          found[t] = seen[t] != nullptr && policy_cache_find_data(seen[t], id) != nullptr;
          ASN1_OBJECT_free(id);
        });
      });
    }
    for (auto& task : tasks) task.join();
    for (int t = 0; t < task_count; ++t) {
      EXPECT_EQ(seen[t], seen[0]) << t;
      EXPECT_EQ(found[t], 1) << t;
    }
    EXPECT_NE(seen[0], nullptr);
  }
}

}  // namespace
