// Verification of a peer's chain on a connection: the parameter set of the
// role, the security level, Suite B, host names, DANE records, the stores,
// both callbacks and what stays on the connection afterwards.
#include <gtest/gtest.h>

#include "ssl/ssl_verify_local.h"
#include "tests/crypto/x509/dane_test_state.h"
#include "tests/ssl/verify/verify_fixture.h"
#include "tolvane/evp.h"

namespace {

using namespace ssl_verify_test;

// A client verifying servers unless a test says otherwise.
class VerifyChainTest : public VerifyTest {
 protected:
  // The base class creates the connection, so it must run before the client role can be set.
  void SetUp() override {
    VerifyTest::SetUp();
    SSL_set_connect_state(s_.get());
  }

  // The leaf comes first in names. The stack is freed on return, so whatever the tests read from
  // the connection afterwards must not depend on it. The result is passed on unchanged.
  int verify(std::initializer_list<const char*> names) {
    owned<STACK_OF(X509)> sk = chain(names);
    return ssl_verify_cert_chain(s_.get(), sk.get());
  }
};

TEST_F(VerifyChainTest, TheRoleChoosesThePurposeChecked) {
  REQUIRE_PKI();
  trust({"rsa-root", "p256-root"});
  struct row {
    const char* leaf;
    const char* inter;
    int server;
    int result;
  } const rows[] = {
      // A client verifies a server, a server verifies a client.
      {"rsa-leaf", "rsa-inter", 0, v_ok},
      {"client", "p256-inter", 0, v_invalid_purpose},
      {"client", "p256-inter", 1, v_ok},
      {"rsa-leaf", "rsa-inter", 1, v_invalid_purpose},
  };
  for (const row& r : rows) {
    // The flag is switched directly on one connection. Each certificate is tried in both roles, so
    // a rejection comes from the purpose and not from a missing root.
    s_->server = r.server;
    EXPECT_EQ(verify({r.leaf, r.inter}), r.result == v_ok ? 1 : 0) << r.leaf << " " << r.server;
    EXPECT_EQ(SSL_get_verify_result(s_.get()), r.result) << r.leaf << " " << r.server;
  }
}

TEST_F(VerifyChainTest, AnEmptyChainIsNotVerified) {
  // The value 99 is a marker: it is still there at the end because an empty or null chain is
  // turned away before any verdict is stored.
  SSL_set_verify_result(s_.get(), 99);
  EXPECT_EQ(ssl_verify_cert_chain(s_.get(), nullptr), 0);
  owned<STACK_OF(X509)> empty(sk_X509_new_null());
  EXPECT_EQ(ssl_verify_cert_chain(s_.get(), empty.get()), 0);
  EXPECT_EQ(SSL_get_verify_result(s_.get()), 99);
}

TEST_F(VerifyChainTest, TheVerifiedChainAndVerdictStayAlsoOnFailure) {
  REQUIRE_PKI();
  trust({"p256-root"});
  ASSERT_EQ(verify({"p256-leaf", "p256-inter"}), 1);
  EXPECT_EQ(cns(SSL_get0_verified_chain(s_.get())),
            (std::vector<std::string>{"Leaf p256", "Inter p256", "Root p256"}));

  // The expired leaf still leads to the root, so the full path is kept with the failure, replacing
  // the chain of the successful run before it.
  ASSERT_EQ(verify({"expired", "p256-inter"}), 0);
  EXPECT_EQ(SSL_get_verify_result(s_.get()), v_cert_has_expired);
  EXPECT_EQ(cns(SSL_get0_verified_chain(s_.get())),
            (std::vector<std::string>{"Expired", "Inter p256", "Root p256"}));

  // No issuer at all: only the leaf was found.
  ASSERT_EQ(verify({"rsa-leaf"}), 0);
  EXPECT_EQ(SSL_get_verify_result(s_.get()), v_unable_to_get_issuer_cert_locally);
  EXPECT_EQ(cns(SSL_get0_verified_chain(s_.get())), (std::vector<std::string>{"Leaf rsa"}));
}

TEST_F(VerifyChainTest, TheHolderVerifyStoreComesBeforeTheContextStore) {
  REQUIRE_PKI();
  trust({"rsa-root"});
  // The context trusts only the RSA root, so the P-256 chain fails until the holder gets a store
  // of its own.
  EXPECT_EQ(verify({"p256-leaf", "p256-inter"}), 0);
  owned<X509_STORE> own = store({"p256-root"});
  ASSERT_EQ(ssl_cert_set_cert_store(s_->cert, own.get(), 0, 1), 1);
  EXPECT_EQ(verify({"p256-leaf", "p256-inter"}), 1);
  // The holder's store replaces the context's and is not added to it: the RSA chain no longer
  // verifies although the context still trusts its root.
  EXPECT_EQ(verify({"rsa-leaf", "rsa-inter"}), 0);
}

TEST_F(VerifyChainTest, HostNamesAreCheckedAndThePeerNameKept) {
  REQUIRE_PKI();
  trust({"p256-root"});
  ASSERT_EQ(SSL_set1_host(s_.get(), "other.example"), 1);
  EXPECT_EQ(verify({"p256-leaf", "p256-inter"}), 0);
  EXPECT_EQ(SSL_get_verify_result(s_.get()), v_hostname_mismatch);
  EXPECT_EQ(SSL_get0_peername(s_.get()), nullptr);

  // Adding keeps the first name and appends another, and one match is enough. The peer name then
  // reports which of them matched.
  ASSERT_EQ(SSL_add1_host(s_.get(), "leaf.example"), 1);
  EXPECT_EQ(verify({"p256-leaf", "p256-inter"}), 1);
  ASSERT_NE(SSL_get0_peername(s_.get()), nullptr);
  EXPECT_STREQ(SSL_get0_peername(s_.get()), "leaf.example");
}

TEST_F(VerifyChainTest, TheSecurityLevelIsTheAuthenticationLevel) {
  REQUIRE_PKI();
  trust({"rsa-root", "p256-root"});
  SSL_set_security_level(s_.get(), 3);  // 128 bits: RSA-2048 is too small, P-256 is not
  EXPECT_EQ(verify({"rsa-leaf", "rsa-inter"}), 0);
  EXPECT_EQ(SSL_get_verify_result(s_.get()), v_ee_key_too_small);
  EXPECT_EQ(verify({"p256-leaf", "p256-inter"}), 1);
  SSL_set_security_level(s_.get(), 2);
  EXPECT_EQ(verify({"rsa-leaf", "rsa-inter"}), 1);
}

TEST_F(VerifyChainTest, TheHolderSuiteBBitsBecomeVerificationFlags) {
  REQUIRE_PKI();
  trust({"rsa-root", "p256-root"});
  s_->cert->cert_flags |= 0x30000;  // Suite B 128 (with 192)
  EXPECT_EQ(verify({"rsa-leaf", "rsa-inter"}), 0);
  EXPECT_EQ(SSL_get_verify_result(s_.get()), v_suite_b_invalid_algorithm);
  EXPECT_EQ(verify({"p256-leaf", "p256-inter"}), 1);
  // The context's holder is not the one asked.
  s_->cert->cert_flags &= ~0x30000u;
  ctx_->cert->cert_flags |= 0x30000;
  EXPECT_EQ(verify({"rsa-leaf", "rsa-inter"}), 1);
}

TEST_F(VerifyChainTest, DaneRecordsGoToTheVerifier) {
  REQUIRE_PKI();
  // No trusted root: only a DANE-EE record can make the leaf acceptable.
  EXPECT_EQ(verify({"p256-leaf", "p256-inter"}), 0);
  dane_test::state dane;
  const x509_vfy_test::bytes leaf = x509_vfy_test::der_of("p256-leaf");
  dane.add(qz_dane::usage_dane_ee, 0, 0, leaf);
  // The DANE state is lent to the connection by plain structure copy, so for a while two
  // structures hold the same pointers. It is copied back with whatever the verifier changed, and
  // the connection's own state is restored, so that each is released by its owner. The results are
  // kept in locals and checked only after that.
  const ssl_dane_st own = s_->dane;
  s_->dane = *dane.get();
  const int result = verify({"p256-leaf", "p256-inter"});
  const int match_depth = s_->dane.mdpth;
  *dane.get() = s_->dane;
  s_->dane = own;
  EXPECT_EQ(result, 1);
  // Depth 0 is the leaf, the certificate the record was made from.
  EXPECT_EQ(match_depth, 0);
}

// The connection the verification callbacks find.
SSL* seen_connection = nullptr;
// The verify callback has no argument for user data, so it reports through these globals, which
// the test resets before use.
int seen_errors = 0;

// Returning 1 whatever ok says lets verification go on past an error. The callback also runs for
// certificates that pass, so only calls with ok at 0 are counted.
int accept_everything(int ok, X509_STORE_CTX* ctx) {
  seen_connection =
      static_cast<SSL*>(X509_STORE_CTX_get_ex_data(ctx, SSL_get_ex_data_X509_STORE_CTX_idx()));
  if (!ok) ++seen_errors;
  return 1;
}

TEST_F(VerifyChainTest, TheVerifyCallbackSeesTheConnectionAndMayAccept) {
  REQUIRE_PKI();
  seen_connection = nullptr;
  seen_errors = 0;
  SSL_set_verify(s_.get(), SSL_VERIFY_PEER, accept_everything);
  EXPECT_EQ(verify({"p256-leaf", "p256-inter"}), 1);  // nothing trusted
  EXPECT_EQ(seen_connection, s_.get());
  EXPECT_GT(seen_errors, 0);
  // Accepted, the failure is still the verdict.
  EXPECT_EQ(SSL_get_verify_result(s_.get()), v_unable_to_get_issuer_cert_locally);
}

// What app_verify saw, filled in through the argument registered along with the callback.
struct app_call {
  int calls = 0;
  SSL* connection = nullptr;
  X509* target = nullptr;
};

int app_verify(X509_STORE_CTX* ctx, void* arg) {
  auto* call = static_cast<app_call*>(arg);
  ++call->calls;
  call->connection =
      static_cast<SSL*>(X509_STORE_CTX_get_ex_data(ctx, SSL_get_ex_data_X509_STORE_CTX_idx()));
  call->target = X509_STORE_CTX_get0_cert(ctx);
  // The error set here becomes the verify result of the connection, even though the callback
  // returns a nonzero value.
  X509_STORE_CTX_set_error(ctx, v_application_verification);
  // Neither 0 nor 1, so the test can see that the callback's value is returned as it is and not
  // reduced to a yes or no.
  return 7;
}

TEST_F(VerifyChainTest, TheApplicationCallbackReplacesPathValidation) {
  REQUIRE_PKI();
  trust({"p256-root"});
  // A normal verification first leaves a chain on the connection; without it the null check at the
  // end would prove nothing.
  ASSERT_EQ(verify({"p256-leaf", "p256-inter"}), 1);
  app_call call;
  SSL_CTX_set_cert_verify_callback(ctx_.get(), app_verify, &call);
  // The stack is built here and not through verify because it must outlive the call: the target
  // seen by the callback is compared with its first certificate.
  owned<STACK_OF(X509)> sk = chain({"p256-leaf", "p256-inter"});
  EXPECT_EQ(ssl_verify_cert_chain(s_.get(), sk.get()), 7);
  EXPECT_EQ(call.calls, 1);
  EXPECT_EQ(call.connection, s_.get());
  EXPECT_EQ(call.target, sk_X509_value(sk.get(), 0));
  EXPECT_EQ(SSL_get_verify_result(s_.get()), v_application_verification);
  // Path validation did not run: no chain was built, the old one is gone.
  EXPECT_EQ(SSL_get0_verified_chain(s_.get()), nullptr);
}

}  // namespace
