// X509_verify_cert over certtool chains: chains of every key type verify,
// each defect gives its code through the callback at its depth, misuse of
// the context.
#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "support/missing_peer.h"
#include "support/opener_fixture.h"
#include "tests/crypto/x509/x509_vfy_pki.h"
#include "tolvane/err.h"
#include "tolvane/x509.h"
#include "tolvane/x509_vfy.h"
#include "tolvane/x509v3.h"

namespace {

using x509_vfy_test::der_of;
using x509_vfy_test::pki_dir;

using VfyChainTest = qz_test::OpenerTest;

// Inside every fixture's validity.
constexpr time_t check_time = 1780272000;  // 2026-06-01 00:00:00 UTC

struct deleters {
  void operator()(X509* x) const { X509_free(x); }
  void operator()(X509_STORE* s) const { X509_STORE_free(s); }
  void operator()(X509_STORE_CTX* c) const { X509_STORE_CTX_free(c); }
  void operator()(STACK_OF(X509)* sk) const { sk_X509_pop_free(sk, X509_free); }
};
template <class T>
using owned = std::unique_ptr<T, deleters>;

owned<X509> load(const std::string& name) {
  const x509_vfy_test::bytes der = der_of(name);
  const unsigned char* p = der.data();
  owned<X509> x(d2i_X509(nullptr, &p, static_cast<long>(der.size())));
  EXPECT_NE(x, nullptr) << name;
  return x;
}

// What the callback saw: (code, depth) of every error, in order, and
// how often it was told of a passed certificate.
struct reports {
  std::vector<std::pair<int, int>> errors;
  int passed = 0;
  int policy_notes = 0;
};
reports seen;
bool accept_errors = false;

int recording_cb(int ok, X509_STORE_CTX* ctx) {
  if (ok == 0) {
    seen.errors.emplace_back(X509_STORE_CTX_get_error(ctx), X509_STORE_CTX_get_error_depth(ctx));
    return accept_errors ? 1 : 0;
  }
  if (ok == 2) ++seen.policy_notes;
  else ++seen.passed;
  return ok;
}

struct outcome {
  int result;
  int error;
  int depth;
};

// One verification of leaf with the untrusted and store certificates
// named, at the check time, after setup has had its say.
template <class Setup>
outcome verify_with(const std::string& leaf, const std::vector<std::string>& untrusted,
                    const std::vector<std::string>& trusted, Setup setup, bool accept = false) {
  seen = reports{};
  accept_errors = accept;
  owned<X509_STORE> store(X509_STORE_new());
  for (const std::string& name : trusted) EXPECT_EQ(X509_STORE_add_cert(store.get(), load(name).get()), 1) << name;
  owned<STACK_OF(X509)> chain(sk_X509_new_null());
  for (const std::string& name : untrusted) sk_X509_push(chain.get(), load(name).release());
  owned<X509> target = load(leaf);
  owned<X509_STORE_CTX> ctx(X509_STORE_CTX_new());
  EXPECT_EQ(X509_STORE_CTX_init(ctx.get(), store.get(), target.get(), chain.get()), 1);
  X509_VERIFY_PARAM_set_time(X509_STORE_CTX_get0_param(ctx.get()), check_time);
  X509_STORE_CTX_set_verify_cb(ctx.get(), recording_cb);
  setup(ctx.get());
  const int result = X509_verify_cert(ctx.get());
  return {result, X509_STORE_CTX_get_error(ctx.get()), X509_STORE_CTX_get_error_depth(ctx.get())};
}

outcome verify(const std::string& leaf, const std::vector<std::string>& untrusted,
               const std::vector<std::string>& trusted, bool accept = false) {
  return verify_with(leaf, untrusted, trusted, [](X509_STORE_CTX*) {}, accept);
}

#define REQUIRE_PKI() QZ_REQUIRE_PEER(!pki_dir().empty(), "certtool")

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
  owned<X509> leaf = load("p256-inter");
  owned<X509_STORE_CTX> ctx(X509_STORE_CTX_new());
  ASSERT_EQ(X509_STORE_CTX_init(ctx.get(), store.get(), leaf.get(), nullptr), 1);
  EXPECT_EQ(X509_verify_cert(ctx.get()), 1);
  ERR_clear_error();
  EXPECT_EQ(X509_verify_cert(ctx.get()), -1);
  EXPECT_EQ(X509_STORE_CTX_get_error(ctx.get()), 69);
  EXPECT_EQ(ERR_GET_REASON(ERR_get_error()), ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED & 0xfff);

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
  EXPECT_EQ(std::make_pair(o.error, o.depth), std::make_pair(2, 1));
  // The peer's chain ends in a root nobody trusts.
  o = verify("p256-leaf", {"p256-inter", "p256-root"}, {});
  EXPECT_EQ(std::make_pair(o.error, o.depth), std::make_pair(19, 2));
  o = verify("selfsigned", {}, {});
  EXPECT_EQ(std::make_pair(o.error, o.depth), std::make_pair(18, 0));
  // Accepted, a lone leaf still cannot have its signature checked.
  o = verify("p256-leaf", {}, {}, true);
  EXPECT_EQ(o.result, 1);
  EXPECT_EQ(seen.errors, (std::vector<std::pair<int, int>>{{20, 0}, {21, 0}}));
}

}  // namespace
