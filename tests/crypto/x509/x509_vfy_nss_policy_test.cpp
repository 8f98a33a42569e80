// Policies written by NSS's certutil (--extCP, --extPM, --extPC, --extIA):
// with an explicit policy p required, X509_verify_cert accepts exactly the
// chains `vfychain -pp -o OID.<p>` accepts.
#include <gtest/gtest.h>

#include <string>

#include "support/missing_peer.h"
#include "support/opener_fixture.h"
#include "tests/crypto/x509/nss_pki.h"
#include "tolvane/objects.h"

namespace {

using namespace x509_nss_test;
using x509_vfy_crl_test::owned;
using VfyNssPolicyTest = qz_test::OpenerTest;

// Only NSSPolRoot is trusted. A case lists its certificates with the leaf last, so every entry
// before the last goes in as untrusted and back() is the target; the list must not be empty.
bool ours(const policy_case& c, const std::string& oid) {
  owned<X509_STORE> store(X509_STORE_new());
  X509_STORE_add_cert(store.get(), cert("NSSPolRoot").get());
  STACK_OF(X509)* chain = sk_X509_new_null();
  for (std::size_t i = 0; i + 1 < c.certs.size(); ++i) sk_X509_push(chain, cert(c.certs[i].nick).release());
  owned<X509> leaf = cert(c.certs.back().nick);
  owned<X509_STORE_CTX> ctx(X509_STORE_CTX_new());
  EXPECT_EQ(X509_STORE_CTX_init(ctx.get(), store.get(), leaf.get(), chain), 1);
  X509_STORE_CTX_set_flags(ctx.get(), X509_V_FLAG_EXPLICIT_POLICY);
  // The parameters take over the new object, so it is not freed here. The 1 makes OBJ_txt2obj read
  // dotted numbers only, not names.
  X509_VERIFY_PARAM_add0_policy(X509_STORE_CTX_get0_param(ctx.get()), OBJ_txt2obj(oid.c_str(), 1));
  X509_STORE_CTX_set_time(ctx.get(), 0, check_time());
  const int result = X509_verify_cert(ctx.get());
  if (result != 1) EXPECT_EQ(X509_STORE_CTX_get_error(ctx.get()), 43) << oid;  // no explicit policy
  // The context only borrows the chain, so it goes before the stack and its certificates are
  // freed.
  ctx.reset();
  sk_X509_pop_free(chain, X509_free);
  return result == 1;
}

// Reads verify_db, which the test must have created before the first call; the root comes in
// through -t, not from the database.
bool nss_accepts(const policy_case& c, const std::string& oid) {
  const std::string d = nss_dir();
  std::string command = "timeout 30 vfychain -pp -d sql:" + d + "verify_db -b " + vfychain_time() + " -u 0 -o OID." + oid;
  // Counts down so that the leaf comes first on the command line: with three certificates i is 2,
  // 1, 0 in the body.
  for (std::size_t i = c.certs.size(); i-- > 0;) command += " " + d + c.certs[i].nick + ".der";
  return run_quiet(command + " -t " + d + "NSSPolRoot.der");
}

TEST_F(VfyNssPolicyTest, ExplicitPolicyOutcomesAgreeWithVfychain) {
  QZ_REQUIRE_PEER(!nss_dir().empty(), "certtool, NSS certutil and crlutil");
  QZ_REQUIRE_PEER(qz_test::program_at_hand("vfychain"), "NSS vfychain");
  const std::string db = nss_dir() + "verify_db";
  ASSERT_TRUE(run_quiet("rm -rf " + db + " && mkdir " + db + " && certutil -N -d sql:" + db + " --empty-password"));
  int accepted = 0, compared = 0;
  for (const auto& c : policy_cases()) {
    for (const char* oid : {"1.2.3.1", "1.2.3.2", "1.2.3.3"}) {
      SCOPED_TRACE(std::string(c.name) + ", " + oid);
      const bool verdict = ours(c, oid);
      EXPECT_EQ(verdict, nss_accepts(c, oid));
      accepted += verdict;
      ++compared;
    }
  }
  // Nine policy cases times three OIDs; one more case raises this by 3.
  EXPECT_EQ(compared, 27);
  // Both outcomes occur: the comparison is not one-sided.
  EXPECT_GT(accepted, 0);
  EXPECT_LT(accepted, compared);
}

}  // namespace
