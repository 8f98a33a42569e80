// The Suite B profile inside X509_verify_cert: P-256 and P-384 chains pass
// at their levels, and each fault gives its code at the certificate that
// carries it.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/opener_fixture.h"
#include "tests/crypto/x509/x509_vfy_run.h"
#include "tolvane/x509_vfy.h"

namespace {

using namespace x509_vfy_test;

using VfySuiteBTest = qz_test::OpenerTest;

// Runs a table of chains through verify() under different Suite B flags and compares the result,
// error code and depth with what each row expects. Each failing row runs twice, first with a
// callback that rejects the error and then with one that accepts it. The flags pass through a
// global that set_suiteb reads during setup, and the errors come back in seen, which every run
// resets.
constexpr unsigned long los_128_only = 0x10000;
constexpr unsigned long los_192 = 0x20000;
// Both bits together, 0x10000 | 0x20000 = 0x30000. In the table a P-256 chain passes with the
// first bit and gives 60 with only the second, a P-384 chain the reverse, and both pass here.
constexpr unsigned long los_128 = 0x30000;

unsigned long suiteb_flags = 0;
void set_suiteb(X509_STORE_CTX* ctx) { X509_STORE_CTX_set_flags(ctx, suiteb_flags); }

struct suiteb_case {
  const char* what;
  std::string leaf;
  std::vector<std::string> untrusted;
  std::string root;
  unsigned long flags;
  int code;  // 0: passes
};

TEST_F(VfySuiteBTest, ChainsPassOrGiveTheirCodeAtDepthZero) {
  REQUIRE_PKI();
  const std::vector<std::string> p256 = {"p256-inter"};
  const std::vector<std::string> p384 = {"p384-inter"};
  const suiteb_case cases[] = {
      {"P-256 chain, 128 only", "p256-leaf", p256, "p256-root", los_128_only, 0},
      {"P-256 chain, 128", "p256-leaf", p256, "p256-root", los_128, 0},
      {"P-384 chain, 192", "p384-leaf", p384, "p384-root", los_192, 0},
      {"P-384 chain, 128", "p384-leaf", p384, "p384-root", los_128, 0},
      {"P-256 leaf signed with SHA-384 by P-384", "sb-p256-by-p384", p384, "p384-root", los_128, 0},
      {"version 1 leaf", "sb-v1", p256, "p256-root", los_128, 56},
      {"RSA leaf", "rsa-leaf", {"rsa-inter"}, "rsa-root", los_128, 57},
      {"Ed25519 leaf", "ed25519-leaf", {"ed25519-inter"}, "ed25519-root", los_128_only, 57},
      {"P-521 leaf", "sb-p521", p256, "p256-root", los_128, 58},
      {"P-384 issuer signing with SHA-256", "sb-sha256-by-p384", p384, "p384-root", los_128, 59},
      {"P-256 chain at 192", "p256-leaf", p256, "p256-root", los_192, 60},
      {"P-384 chain at 128 only", "p384-leaf", p384, "p384-root", los_128_only, 60},
      {"P-256 leaf under P-384 at 192", "sb-p256-by-p384", p384, "p384-root", los_192, 60},
      {"P-384 leaf signed by P-256", "sb-p384-by-p256", p256, "p256-root", los_128, 61},
  };
  for (const suiteb_case& c : cases) {
    // Must be set before verify(), which calls set_suiteb while preparing the context.
    suiteb_flags = c.flags;
    outcome o = verify(c.leaf, c.untrusted, {c.root}, set_suiteb);
    if (c.code == 0) {
      EXPECT_EQ(o.result, 1) << c.what;
      EXPECT_TRUE(seen.errors.empty()) << c.what;
      continue;
    }
    EXPECT_EQ(o.result, 0) << c.what;
    EXPECT_EQ(std::make_pair(o.error, o.depth), std::make_pair(c.code, 0)) << c.what;
    // The rejecting callback ends the verification at the first error, so exactly one is recorded.
    EXPECT_EQ(seen.errors.size(), 1u) << c.what;

    // Accepted, the error stays and the rest of the checks still run.
    o = verify(c.leaf, c.untrusted, {c.root}, set_suiteb, true);
    // Success here goes together with a nonzero o.error, so the result alone does not show that a
    // fault was accepted.
    EXPECT_EQ(o.result, 1) << c.what;
    EXPECT_EQ(seen.errors, (std::vector<std::pair<int, int>>{{c.code, 0}})) << c.what;
    EXPECT_EQ(o.error, c.code) << c.what;
  }
}

// These three leaves give 56, 58 and 61 in the table above with the same intermediate and root. No
// setup function is passed, so a value left in suiteb_flags by another test has no effect.
TEST_F(VfySuiteBTest, WithoutTheFlagsNothingIsChecked) {
  REQUIRE_PKI();
  for (const char* leaf : {"sb-v1", "sb-p521", "sb-p384-by-p256"}) {
    const outcome o = verify(leaf, {"p256-inter"}, {"p256-root"});
    EXPECT_EQ(o.result, 1) << leaf;
    EXPECT_EQ(o.error, 0) << leaf;
  }
}

}  // namespace
