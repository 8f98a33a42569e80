// The policy check beside NSS's verifier: for chains with policies,
// mappings, constraints and inhibited anyPolicy, `vfychain -pp -o OID.<p>`
// (an explicit policy p required) accepts exactly the chains our check
// passes with X509_V_FLAG_EXPLICIT_POLICY and p acceptable.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "pcy_chain.h"
#include "support/missing_peer.h"
#include "support/opener_fixture.h"
#include "tolvane/x509.h"
#include "tolvane/x509_vfy.h"

namespace {

using PolicyNssTest = qz_test::OpenerTest;
using qz_test::pcy::cert_spec;

using ext_list = std::vector<std::pair<std::string, std::string>>;

// Runs each chain of a table through both X509_policy_check and the vfychain program, once per
// candidate policy, and expects the same accept or reject. The chains are made in memory by
// make_chain; nss_accepts writes the certificates as DER files to a temporary directory and reads
// the verdict from the program's exit status. The test needs vfychain at hand and goes through
// QZ_REQUIRE_PEER before anything else.
cert_spec ca(const std::string& name, const std::string& issuer, ext_list ext) { return {name, issuer, std::move(ext)}; }
// The empty braces fill the raw extensions so that false reaches the ca field.
cert_spec leaf(const std::string& issuer, ext_list ext) { return {"Leaf", issuer, std::move(ext), {}, false}; }

std::pair<std::string, std::string> pols(const std::string& list) { return {"certificatePolicies", list}; }

void write_der(X509* x, const std::string& path) {
  unsigned char* der = nullptr;
  const int len = i2d_X509(x, &der);
  ASSERT_GT(len, 0);
  // The temporary stream closes at the end of this statement, so the file is complete before
  // vfychain reads it.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(der), len);
  CRYPTO_free(der, __FILE__, __LINE__);
}

// vfychain's verdict on the chain (leaf first, the anchor trusted).
bool nss_accepts(STACK_OF(X509)* chain, const std::string& dir, const std::string& oid) {
  std::string command = "timeout 30 vfychain -pp -u 0 -o OID." + oid;
  const int n = sk_X509_num(chain);
  // The chain is leaf first, so the last file is the anchor and gets -t: three certificates give
  // "c0.der c1.der -t c2.der", each with its directory. Later calls overwrite the same files.
  for (int i = 0; i < n; ++i) {
    const std::string path = dir + "/c" + std::to_string(i) + ".der";
    write_der(sk_X509_value(chain, i), path);
    command += (i == n - 1 ? " -t " : " ") + path;
  }
  const int status = std::system((command + " >/dev/null 2>&1").c_str());
  // Only a normal exit with status 0 accepts. A run ended by a signal or by the timeout counts as
  // a rejection.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(PolicyNssTest, ExplicitPolicyOutcomesAgreeWithVfychain) {
  QZ_REQUIRE_PEER(qz_test::program_at_hand("vfychain"), "vfychain");
  // mkdtemp replaces the X's in place, so this must be a writable array and not a pointer to a
  // literal.
  char dir_template[] = "/tmp/qz_pcy_XXXXXX";
  ASSERT_NE(mkdtemp(dir_template), nullptr);
  const std::string dir = dir_template;
  const cert_spec root = {"Root", "", {}};
  const std::vector<std::pair<const char*, std::vector<cert_spec>>> chains = {
      {"P1 throughout", {root, ca("CA1", "Root", {pols("1.2.3.1")}), leaf("CA1", {pols("1.2.3.1")})}},
      {"policies that do not meet", {root, ca("CA1", "Root", {pols("1.2.3.1")}), leaf("CA1", {pols("1.2.3.2")})}},
      {"leaf without policies", {root, ca("CA1", "Root", {pols("1.2.3.1")}), leaf("CA1", {})}},
      {"issuer anyPolicy", {root, ca("CA1", "Root", {pols("anyPolicy")}), leaf("CA1", {pols("1.2.3.1")})}},
      {"leaf anyPolicy", {root, ca("CA1", "Root", {pols("1.2.3.1, 1.2.3.2")}), leaf("CA1", {pols("anyPolicy")})}},
      {"mapping",
       {root, ca("CA1", "Root", {pols("1.2.3.1, 1.2.3.3"), {"policyMappings", "1.2.3.1:1.2.3.2"}}),
        leaf("CA1", {pols("1.2.3.2, 1.2.3.3")})}},
      {"mapping of a policy anyPolicy covers",
       {root, ca("CA1", "Root", {pols("anyPolicy"), {"policyMappings", "1.2.3.1:1.2.3.2"}}),
        leaf("CA1", {pols("1.2.3.2")})}},
      {"mapping inhibited",
       {root, ca("CA1", "Root", {pols("1.2.3.1"), {"policyConstraints", "inhibitPolicyMapping:0"}}),
        ca("CA2", "CA1", {pols("1.2.3.1"), {"policyMappings", "1.2.3.1:1.2.3.2"}}), leaf("CA2", {pols("1.2.3.2")})}},
      {"mapping allowed once more",
       {root, ca("CA1", "Root", {pols("1.2.3.1"), {"policyConstraints", "inhibitPolicyMapping:1"}}),
        ca("CA2", "CA1", {pols("1.2.3.1"), {"policyMappings", "1.2.3.1:1.2.3.2"}}), leaf("CA2", {pols("1.2.3.2")})}},
      {"anyPolicy inhibited",
       {root, ca("CA1", "Root", {pols("anyPolicy"), {"inhibitAnyPolicy", "0"}}), ca("CA2", "CA1", {pols("anyPolicy")}),
        leaf("CA2", {pols("1.2.3.1")})}},
      {"anyPolicy allowed once more",
       {root, ca("CA1", "Root", {pols("anyPolicy"), {"inhibitAnyPolicy", "1"}}), ca("CA2", "CA1", {pols("anyPolicy")}),
        leaf("CA2", {pols("1.2.3.1")})}},
      {"explicit policy required by the chain",
       {root, ca("CA1", "Root", {pols("1.2.3.1, 1.2.3.2"), {"policyConstraints", "requireExplicitPolicy:0"}}),
        leaf("CA1", {pols("1.2.3.2")})}},
  };
  auto key = qz_test::pcy::p256_key();
  int compared = 0;
  for (const auto& [what, specs] : chains) {
    auto chain = qz_test::pcy::make_chain(specs, key.get());
    for (const char* oid : {"1.2.3.1", "1.2.3.2", "1.2.3.3"}) {
      SCOPED_TRACE(std::string(what) + ", " + oid);
      // Every result other than a valid tree counts as a rejection, whatever its reason, because
      // the exit status tells no more.
      const bool ours = qz_test::pcy::check(chain.get(), X509_V_FLAG_EXPLICIT_POLICY, {oid}).ret == X509_PCY_TREE_VALID;
      EXPECT_EQ(ours, nss_accepts(chain.get(), dir, oid));
      ++compared;
    }
  }
  // Twelve chains times three policies. It guards against a loop that compares nothing, and has to
  // change with the table.
  EXPECT_EQ(compared, 36);
  std::system(("rm -rf " + dir).c_str());
}

}  // namespace
