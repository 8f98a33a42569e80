// X509_verify_cert over certtool chains: chains of every key type verify,
// each defect gives its code through the callback at its depth, misuse of
// the context.
#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "support/opener_fixture.h"
#include "tests/crypto/x509/x509_vfy_run.h"
#include "tolvane/err.h"
#include "tolvane/x509.h"
#include "tolvane/x509_vfy.h"
#include "tolvane/x509v3.h"

namespace {

using namespace x509_vfy_test;

using VfyChainTest = qz_test::OpenerTest;

// The name in k picks the files, so rsa gives rsa-leaf under rsa-inter under rsa-root. That is a
// chain of three certificates, hence the three notices expected in seen.passed, with no error
// recorded along the way.
TEST_F(VfyChainTest, ChainsOfEveryKeyTypeVerify) {
  REQUIRE_PKI();
  for (const std::string k : {"rsa", "p256", "ed25519"}) {
    const outcome o = verify(k + "-leaf", {k + "-inter"}, {k + "-root"});
    EXPECT_EQ(o.result, 1) << k;
    EXPECT_EQ(o.error, 0) << k;
    EXPECT_TRUE(seen.errors.empty()) << k;
    EXPECT_EQ(seen.passed, 3) << k << ": one notice per certificate";
  }
}

TEST_F(VfyChainTest, UsedContextAndMissingTargetAreMisuse) {
  REQUIRE_PKI();
  owned<X509_STORE> store(X509_STORE_new());
  ASSERT_EQ(X509_STORE_add_cert(store.get(), load("p256-root").get()), 1);
  // Despite its name, leaf holds the intermediate, which the trusted root signs directly, so no
  // untrusted certificates need to be passed. No check time is set on this context either, so both
  // certificates must be valid by the system clock.
  owned<X509> leaf = load("p256-inter");
  owned<X509_STORE_CTX> ctx(X509_STORE_CTX_new());
  ASSERT_EQ(X509_STORE_CTX_init(ctx.get(), store.get(), leaf.get(), nullptr), 1);
  EXPECT_EQ(X509_verify_cert(ctx.get()), 1);
  // ERR_get_error returns the oldest entry, so anything left in the queue would be read in place
  // of the error that the second call raises.
  ERR_clear_error();
  EXPECT_EQ(X509_verify_cert(ctx.get()), -1);
  EXPECT_EQ(X509_STORE_CTX_get_error(ctx.get()), 69);
  // The mask cuts the constant to its low twelve bits before it is compared with the reason taken
  // out of the queued error. Reading the error also removes it, which leaves the queue ready for
  // the second misuse below.
  EXPECT_EQ(ERR_GET_REASON(ERR_get_error()), ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED & 0xfff);

  // The context has to be cleaned before it is set up again, since a used one is refused as shown
  // above. The failure that follows is then due to the null target alone, and the reason code
  // tells the two misuses apart although both leave 69.
  X509_STORE_CTX_cleanup(ctx.get());
  ASSERT_EQ(X509_STORE_CTX_init(ctx.get(), store.get(), nullptr, nullptr), 1);
  EXPECT_EQ(X509_verify_cert(ctx.get()), -1);
  EXPECT_EQ(X509_STORE_CTX_get_error(ctx.get()), 69);
  EXPECT_EQ(ERR_GET_REASON(ERR_get_error()), X509_R_NO_CERT_SET_FOR_US_TO_VERIFY);
}

TEST_F(VfyChainTest, MissingIssuersGiveTheirCodes) {
  REQUIRE_PKI();
  // Nothing to go on: the leaf's issuer is unknown.
  outcome o = verify("p256-leaf", {}, {});
  EXPECT_EQ(o.result, 0);
  EXPECT_EQ(o.error, 20);
  EXPECT_EQ(o.depth, 0);
  // The store gives an intermediate that is no trust anchor.
  o = verify("p256-leaf", {}, {"p256-inter"});
  // Depth counts from the target at 0. The chain here is p256-leaf at 0 and p256-inter at 1, and
  // the intermediate is where the search for an issuer ends, so the error belongs to depth 1.
  EXPECT_EQ(std::make_pair(o.error, o.depth), std::make_pair(2, 1));
  // The peer's chain ends in a root nobody trusts.
  o = verify("p256-leaf", {"p256-inter", "p256-root"}, {});
  // The untrusted root completes the chain as leaf 0, intermediate 1, root 2, and the error falls
  // on the root. In the next check the self-signed certificate is itself the target, which gives a
  // different code, 18, at depth 0.
  EXPECT_EQ(std::make_pair(o.error, o.depth), std::make_pair(19, 2));
  o = verify("selfsigned", {}, {});
  EXPECT_EQ(std::make_pair(o.error, o.depth), std::make_pair(18, 0));
  // Accepted, a lone leaf still cannot have its signature checked.
  o = verify("p256-leaf", {}, {}, no_setup, true);
  EXPECT_EQ(o.result, 1);
  // Both entries belong to the leaf: accepting 20 lets the verification go on to 21, and accepting
  // that one too makes the result 1. The comparison covers the order as well as the content.
  EXPECT_EQ(seen.errors, (std::vector<std::pair<int, int>>{{20, 0}, {21, 0}}));
}

// One row of the table below: the chain to build, a change to the context, and the first error
// expected from it. The trusted root is p256-root for each row, so it has no field here.
struct defect_case {
  const char* what;
  std::string leaf;
  std::vector<std::string> untrusted;
  // Applied to the context for this row only. It is no_setup where the certificates bring out the
  // defect without help.
  setup_fn setup;
  int code;
  // Counted from the leaf at 0. In the path length row leaf-pl is 0, inter-pl-below is 1 and
  // inter-pl0 is 2, so the error is expected at the CA whose limit is exceeded, not at the one
  // below it.
  int depth;
};

// Each defect stops the verification with its code at its depth; accepted,
// the verification goes on to succeed with the code still recorded.
TEST_F(VfyChainTest, EachDefectGivesItsCodeAtItsDepth) {
  REQUIRE_PKI();
  const std::vector<std::string> inter = {"p256-inter"};
  const defect_case cases[] = {
      {"not yet valid", "notyet", inter, no_setup, 9, 0},
      {"expired", "expired", inter, no_setup, 10, 0},
      {"depth limit 0, issuer offered", "p256-leaf", inter, [](X509_STORE_CTX* c) { X509_STORE_CTX_set_depth(c, 0); },
       22, 1},
      {"intermediate with CA:FALSE", "leaf-noca", {"inter-noca"}, no_setup, 24, 1},
      {"path length 0 above a second CA", "leaf-pl", {"inter-pl-below", "inter-pl0"}, no_setup, 25, 2},
      {"client certificate for a server", "client", inter,
       [](X509_STORE_CTX* c) { X509_STORE_CTX_set_purpose(c, X509_PURPOSE_SSL_SERVER); }, 26, 0},
      {"unknown critical extension", "critical", inter, no_setup, 34, 0},
      {"host name", "p256-leaf", inter,
       [](X509_STORE_CTX* c) { X509_VERIFY_PARAM_set1_host(param_of(c), "other.example", 0); }, 62, 0},
      {"e-mail address", "p256-leaf", inter,
       [](X509_STORE_CTX* c) { X509_VERIFY_PARAM_set1_email(param_of(c), "other@example.org", 0); }, 63, 0},
      {"IP address", "p256-leaf", inter,
       [](X509_STORE_CTX* c) { X509_VERIFY_PARAM_set1_ip_asc(param_of(c), "192.0.2.8"); }, 64, 0},
  };
  // Each row runs twice, first with errors refused and then with errors accepted. The checks read
  // seen after each run, so they depend on it holding the records of the latest run only.
  for (const defect_case& c : cases) {
    outcome o = verify(c.leaf, c.untrusted, {"p256-root"}, c.setup);
    EXPECT_EQ(o.result, 0) << c.what;
    EXPECT_EQ(std::make_pair(o.error, o.depth), std::make_pair(c.code, c.depth)) << c.what;
    // A refused error ends the verification, so a second entry would mean that it went on after
    // the refusal.
    EXPECT_EQ(seen.errors.size(), 1u) << c.what;

    o = verify(c.leaf, c.untrusted, {"p256-root"}, c.setup, true);
    EXPECT_EQ(o.result, 1) << c.what;
    // This has to be fatal, because front() and back() on an empty vector are undefined.
    ASSERT_FALSE(seen.errors.empty()) << c.what;
    // Only the first error is pinned, as accepting it may bring further ones to light. The context
    // is then expected to keep the code of the last.
    EXPECT_EQ(seen.errors.front(), std::make_pair(c.code, c.depth)) << c.what;
    EXPECT_EQ(o.error, seen.errors.back().first) << c.what << ": the last accepted error stays";
  }
}

TEST_F(VfyChainTest, MatchedHostIsLeftInTheParameters) {
  REQUIRE_PKI();
  owned<X509_STORE> store(X509_STORE_new());
  ASSERT_EQ(X509_STORE_add_cert(store.get(), load("p256-root").get()), 1);
  owned<X509> leaf = load("p256-leaf");
  cert_list inter = certs({"p256-inter"});
  STACK_OF(X509)* untrusted = sk_X509_new_null();  // lends its certificate
  // The stack gets a bare pointer and inter stays the owner. That is why the end of the test uses
  // sk_X509_free, which frees the stack alone; sk_X509_pop_free would free the certificate a
  // second time.
  sk_X509_push(untrusted, inter[0].get());
  owned<X509_STORE_CTX> ctx(X509_STORE_CTX_new());
  ASSERT_EQ(X509_STORE_CTX_init(ctx.get(), store.get(), leaf.get(), untrusted), 1);
  X509_VERIFY_PARAM* param = X509_STORE_CTX_get0_param(ctx.get());
  X509_VERIFY_PARAM_set_time(param, check_time);
  X509_VERIFY_PARAM_set1_host(param, "nomatch.example", 0);
  // The first name is set and this one is added to it, so one match out of two is enough. The
  // capitals show that the comparison ignores case, and the peer name read afterwards is in lower
  // case, not as typed here.
  X509_VERIFY_PARAM_add1_host(param, "LEAF.example", 0);
  EXPECT_EQ(X509_verify_cert(ctx.get()), 1);
  EXPECT_STREQ(X509_VERIFY_PARAM_get0_peername(param), "leaf.example");
  sk_X509_free(untrusted);
}

TEST_F(VfyChainTest, IssuerKeyUsageWithoutCertSign) {
  REQUIRE_PKI();
  // Not a CA by key usage, and its signature is not allowed either.
  const outcome o = verify("leaf-nosign", {"inter-nosign"}, {"p256-root"}, no_setup, true);
  EXPECT_EQ(o.result, 1);
  EXPECT_EQ(seen.errors, (std::vector<std::pair<int, int>>{{24, 1}, {32, 1}}));
}

TEST_F(VfyChainTest, BrokenSignatureIsReportedForTheSignedCertificate) {
  REQUIRE_PKI();
  x509_vfy_test::bytes der = der_of("p256-leaf");
  // The signature is the last element of a certificate's DER, so flipping a bit of its final octet
  // changes a value but no length. The certificate still parses, and the failure comes from the
  // signature check.
  der.back() ^= 0x01;  // the signature's last octet
  // d2i_X509 moves the pointer it is given, so it gets a copy and not the buffer's own start.
  const unsigned char* p = der.data();
  owned<X509> leaf(d2i_X509(nullptr, &p, static_cast<long>(der.size())));
  ASSERT_NE(leaf, nullptr);
  const outcome o = run(leaf.get(), certs({"p256-inter"}), certs({"p256-root"}));
  EXPECT_EQ(o.result, 0);
  EXPECT_EQ(std::make_pair(o.error, o.depth), std::make_pair(7, 0));
}

TEST_F(VfyChainTest, TimesOfOtherFormsAreFormatErrors) {
  REQUIRE_PKI();
  for (const bool not_before : {true, false}) {
    // Loaded anew in each round, so that only one of the two times is malformed and the code can
    // be traced to it: 13 for notBefore, 14 for notAfter.
    owned<X509> leaf = load("p256-leaf");
    // An offset instead of 'Z'; the signature covers the saved encoding.
    ASN1_TIME* t = not_before ? X509_getm_notBefore(leaf.get()) : X509_getm_notAfter(leaf.get());
    // The length 17 is twelve digits plus the five characters of +0100.
    ASSERT_EQ(ASN1_STRING_set(t, "250101000000+0100", 17), 1);
    const outcome o = run(leaf.get(), certs({"p256-inter"}), certs({"p256-root"}));
    EXPECT_EQ(std::make_pair(o.error, o.depth), std::make_pair(not_before ? 13 : 14, 0));
  }
}

TEST_F(VfyChainTest, ValidityBoundsAndTimeFlags) {
  REQUIRE_PKI();
  struct time_case {
    const char* what;
    setup_fn setup;
    int result;
    int error;
  };
  // The rows fix which bounds are included. 1577836800 is 18262 days of 86400 seconds and is
  // accepted as notBefore itself, while 1609459200, 366 days later, is already refused as
  // notAfter. The leaf is thus valid up to the second before notAfter.
  const time_case cases[] = {
      // notBefore of every certificate of the chain is 2020-01-01.
      {"at notBefore", [](X509_STORE_CTX* c) { X509_VERIFY_PARAM_set_time(param_of(c), 1577836800); }, 1, 0},
      {"a second before notBefore",
       [](X509_STORE_CTX* c) { X509_VERIFY_PARAM_set_time(param_of(c), 1577836799); }, 0, 9},
      // The expired leaf's notAfter is 2021-01-01.
      {"a second before notAfter",
       [](X509_STORE_CTX* c) { X509_VERIFY_PARAM_set_time(param_of(c), 1609459199); }, 1, 0},
      {"at notAfter", [](X509_STORE_CTX* c) { X509_VERIFY_PARAM_set_time(param_of(c), 1609459200); }, 0, 10},
      {"no time checks", [](X509_STORE_CTX* c) {
         // Clearing this flag alone makes the check use the clock, which ends in 10 as the last
         // row shows. The 0 expected here is therefore due to the flag set on the next line.
         X509_VERIFY_PARAM_clear_flags(param_of(c), X509_V_FLAG_USE_CHECK_TIME);
         X509_STORE_CTX_set_flags(c, X509_V_FLAG_NO_CHECK_TIME);
       }, 1, 0},
      {"now", [](X509_STORE_CTX* c) { X509_VERIFY_PARAM_clear_flags(param_of(c), X509_V_FLAG_USE_CHECK_TIME); }, 0,
       10},
  };
  for (const time_case& c : cases) {
    const outcome o = verify("expired", {"p256-inter"}, {"p256-root"}, c.setup);
    EXPECT_EQ(o.result, c.result) << c.what;
    EXPECT_EQ(o.error, c.error) << c.what;
  }
}

}  // namespace
