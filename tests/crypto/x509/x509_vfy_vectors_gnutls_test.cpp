// GnuTLS's verification files: chains whose self-signed root is the trust
// anchor (name constraints on IP addresses, an unknown critical extension
// at each depth), a chain that ends at either of two roots, and
// certificates with policies, inhibitAnyPolicy and IP constraints that
// GnuTLS only parses, verified here as their own anchors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/opener_fixture.h"
#include "tests/crypto/x509/x509_vfy_vectors.h"
#include "tolvane/x509v3.h"

namespace {

using namespace vfy_vectors;

using VfyVectorsGnutlsTest = qz_test::OpenerTest;

// A chain file with its root: the self-signed certificates of the file
// are trusted, the others untrusted in file order.
result verify_chain_file(const std::string& file, const request& settings) {
  cert_list all;
  if (!read_certs("pki/gnutls/tests/cert-tests/data/" + file, all) || all.empty()) return {not_decoded, 0};
  request r = settings;
  r.target = all[0].get();
  for (size_t i = 1; i < all.size(); ++i) {
    X509* x = all[i].get();
    const bool self_signed = X509_NAME_cmp(X509_get_subject_name(x), X509_get_issuer_name(x)) == 0;
    (self_signed ? r.trusted : r.untrusted).push_back(x);
  }
  return verify(r);
}

const std::vector<meaning> gnutls_meanings = {
    {"verifies", {0}},
    {"fails: unknown critical extension", {34}},
    // GnuTLS's default profile refuses SHA-1 signatures and short keys;
    // ours does from security level 2 on.
    {"fails: insecure algorithm", {67, 68}},
};

TEST_F(VfyVectorsGnutlsTest, EveryFileGivesItsExpectedResult) {
  tally t("gnutls", {});
  struct chain_case {
    std::string file;
    request settings;
    std::string expected;
  };
  const std::vector<chain_case> chains = {
      {"name-constraints-ip.pem", {.when = utc(2016, 4, 22)}, "verifies"},
      {"chain-with-critical-on-endcert.pem", {.when = utc(2017, 2, 28)}, "fails: unknown critical extension"},
      {"chain-with-critical-on-intermediate.pem", {.when = utc(2017, 2, 28)}, "fails: unknown critical extension"},
      {"chain-with-critical-on-root.pem", {.when = utc(2017, 2, 28)}, "fails: unknown critical extension"},
  };
  for (const chain_case& c : chains) t.check(c.file, c.expected, gnutls_meanings, verify_chain_file(c.file, c.settings));

  const std::string data = "pki/gnutls/tests/cert-tests/data/";
  const request google{.when = utc(2017, 5, 10), .auth_level = 2, .host = "www.google.com"};
  // These certificates are their own trust anchors, whose policies are
  // never read: a required policy they lack does not fail them, while
  // their critical policy extensions must still be understood.
  const request policies{.when = utc(2010, 1, 1), .flags = X509_V_FLAG_POLICY_CHECK};
  const request other_policy{.when = utc(2010, 1, 1),
                             .flags = X509_V_FLAG_POLICY_CHECK | X509_V_FLAG_EXPLICIT_POLICY,
                             .policies = {"2.16.840.1.101.3.2.1.48.2"}};
  const request inhibit{.when = utc(2020, 1, 1), .flags = X509_V_FLAG_POLICY_CHECK};
  const request inhibit_explicit{.when = utc(2020, 1, 1),
                                 .flags = X509_V_FLAG_POLICY_CHECK | X509_V_FLAG_EXPLICIT_POLICY};
  const std::vector<file_case> files = {
      {"alt-chain.pem, old root", {"alt-chain-old-ca.pem"}, "alt-chain.pem", {}, {}, google,
       "fails: insecure algorithm"},
      {"alt-chain.pem, new root", {"alt-chain-new-ca.pem"}, "alt-chain.pem", {}, {}, google, "verifies"},
      {"simple-policy.pem", {"simple-policy.pem"}, "simple-policy.pem", {}, {}, policies, "verifies"},
      {"simple-policy.pem, another policy required", {"simple-policy.pem"}, "simple-policy.pem", {}, {},
       other_policy, "verifies"},
      {"inhibit-anypolicy.pem", {"inhibit-anypolicy.pem"}, "inhibit-anypolicy.pem", {}, {}, inhibit, "verifies"},
      {"inhibit-anypolicy.pem, a policy required", {"inhibit-anypolicy.pem"}, "inhibit-anypolicy.pem", {}, {},
       inhibit_explicit, "verifies"},
      {"name-constraints-ip2.pem", {"name-constraints-ip2.pem"}, "name-constraints-ip2.pem", {}, {},
       {.when = utc(2020, 1, 1)}, "verifies"},
  };
  for (const file_case& c : files) t.check(c.name, c.expected, gnutls_meanings, verify_files(data, c));
}

}  // namespace
