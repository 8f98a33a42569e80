// X509_verify_cert with a DANE state attached, over a certtool chain and
// TLSA data from danetool: DANE-EE without a store, PKIX-EE beside a
// trusted chain, DANE-TA issuers, bare DANE-TA keys, and the failures.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "crypto/x509/x509_vfy_local.h"
#include "support/missing_peer.h"
#include "support/opener_fixture.h"
#include "support/raised_error.h"
#include "tests/crypto/x509/dane_test_pki.h"
#include "tests/crypto/x509/dane_test_state.h"
#include "tolvane/err.h"
#include "tolvane/x509_vfy.h"

namespace {

// Runs X509_verify_cert from end to end. prepare() builds a store, a stack of sent certificates
// and a context with the DANE state; the test verifies, then reads the error and the chain, which
// stay available until reset(), and the match fields of the state. Calls of the verify callback
// are collected in reports, which reset() empties as well, so a list belongs to one verification.
// The numbers expected from error() are verification error codes, with 0 for success.
struct report {
  int ok, error, depth;
  bool operator==(const report&) const = default;
};
std::vector<report> reports;

// Returns ok unchanged, so a reported error stays an error.
int record_callback(int ok, X509_STORE_CTX* ctx) {
  reports.push_back({ok, X509_STORE_CTX_get_error(ctx), X509_STORE_CTX_get_error_depth(ctx)});
  return ok;
}

class DaneVerifyTest : public qz_test::OpenerTest {
 protected:
  void SetUp() override {
    OpenerTest::SetUp();
    QZ_REQUIRE_PEER(!dane_test::pki_dir().empty(), "certtool and danetool");
    for (const std::string name : dane_test::certs) {
      const dane_test::bytes der = dane_test::der(name);
      const unsigned char* p = der.data();
      certs_.emplace_back(name, d2i_X509(nullptr, &p, static_cast<long>(der.size())));
      ASSERT_NE(certs_.back().second, nullptr) << name;
    }
  }
  // reset() comes before the certificates are freed because untrusted_ points at them without
  // references of its own.
  void TearDown() override {
    reset();
    for (auto& c : certs_) X509_free(c.second);
    OpenerTest::TearDown();
  }

  X509* cert(const std::string& name) {
    for (auto& c : certs_)
      if (c.first == name) return c.second;
    ADD_FAILURE() << name;
    return nullptr;
  }

  // A context for the target with what the peer sent, a store of the
  // anchors (or no store at all) and the DANE state, at the fixtures'
  // check time.
  X509_STORE_CTX* prepare(const char* target, std::initializer_list<const char*> sent,
                          std::initializer_list<const char*> anchors, dane_test::state& dane, bool with_store = true) {
    reset();
    if (with_store) {
      store_ = X509_STORE_new();
      for (const char* a : anchors) EXPECT_EQ(X509_STORE_add_cert(store_, cert(a)), 1);
    }
    untrusted_ = sk_X509_new_null();
    for (const char* s : sent) sk_X509_push(untrusted_, cert(s));
    ctx_ = X509_STORE_CTX_new();
    EXPECT_EQ(X509_STORE_CTX_init(ctx_, store_, cert(target), untrusted_), 1);
    // A fixed time keeps the results independent of the day the test runs.
    X509_VERIFY_PARAM_set_time(X509_STORE_CTX_get0_param(ctx_), dane_test::check_time);
    X509_STORE_CTX_set_verify_cb(ctx_, record_callback);
    X509_STORE_CTX_set0_dane(ctx_, dane.get());
    return ctx_;
  }
  int verify(const char* target, std::initializer_list<const char*> sent, std::initializer_list<const char*> anchors,
             dane_test::state& dane, bool with_store = true) {
    return X509_verify_cert(prepare(target, sent, anchors, dane, with_store));
  }

  void reset() {
    // The context goes first, since it refers to the store and to the stack.
    X509_STORE_CTX_free(ctx_);
    ctx_ = nullptr;
    X509_STORE_free(store_);
    store_ = nullptr;
    sk_X509_free(untrusted_);
    untrusted_ = nullptr;
    reports.clear();
  }

  int chain_length() { return sk_X509_num(X509_STORE_CTX_get0_chain(ctx_)); }
  int error() { return X509_STORE_CTX_get_error(ctx_); }

  static dane_test::bytes tlsa(const std::string& cert, int usage, int selector, int mtype) {
    return dane_test::tlsa_data(cert, usage, selector, mtype);
  }

  std::vector<std::pair<std::string, X509*>> certs_;
  X509_STORE* store_ = nullptr;
  STACK_OF(X509)* untrusted_ = nullptr;
  X509_STORE_CTX* ctx_ = nullptr;
};

TEST_F(DaneVerifyTest, ADaneEeRecordAuthenticatesTheLeafAloneEvenExpired) {
  const struct {
    int selector, mtype;
  } records[] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 2}, {1, 2}};
  for (const auto& r : records) {
    SCOPED_TRACE(testing::Message() << "3 " << r.selector << " " << r.mtype);
    dane_test::state dane;
    danetls_record* record = dane.add(3, r.selector, r.mtype, tlsa("expired", 3, r.selector, r.mtype));
    // The certificate is past its end at the check time, there is no store and nothing was sent,
    // yet the result is 1: the record alone carries the trust.
    EXPECT_EQ(verify("expired", {}, {}, dane, false), 1);
    EXPECT_EQ(error(), 0);
    EXPECT_EQ(chain_length(), 1);
    EXPECT_EQ(reports, (std::vector<report>{{1, 0, 0}})) << "one call, for the leaf";
    EXPECT_EQ(dane->mdpth, 0);
    EXPECT_EQ(dane->mtlsa, record);
    EXPECT_EQ(dane->mcert, cert("expired"));
  }
}

TEST_F(DaneVerifyTest, AfterADaneEeMatchTheNameIsCheckedUnlessTheFlagSaysNot) {
  for (const bool skip : {false, true}) {
    SCOPED_TRACE(skip);
    dane_test::state dane;
    dane.add(3, 1, 1, tlsa("leaf", 3, 1, 1));
    // With this bit the host set below is not compared, so the result is 1 and the error 0;
    // without it verification ends in 62.
    if (skip) dane->flags |= 0x1;
    X509_STORE_CTX* ctx = prepare("leaf", {}, {}, dane, false);
    ASSERT_EQ(X509_VERIFY_PARAM_set1_host(X509_STORE_CTX_get0_param(ctx), "other.example", 0), 1);
    EXPECT_EQ(X509_verify_cert(ctx_), skip ? 1 : 0);
    EXPECT_EQ(error(), skip ? 0 : 62);
  }
}

// Usages 1 and 3 apply to the leaf alone, so once it has failed to match no issuer could help. The
// callback hears of it once, at depth 0 with error 65.
TEST_F(DaneVerifyTest, WhenNoRecordCanBeSatisfiedTheResultIsNoMatch) {
  const struct {
    const char* what;
    int usage, selector, mtype;
    const char* cert;
  } cases[] = {
      {"PKIX-EE of another certificate", 1, 1, 1, "expired"},
      {"DANE-EE of another certificate", 3, 0, 1, "expired"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    dane_test::state dane;
    dane.add(c.usage, c.selector, c.mtype, tlsa(c.cert, c.usage, c.selector, c.mtype));
    // Even a trusted chain does not help: no chain is built.
    EXPECT_EQ(verify("leaf", {"inter"}, {"root"}, dane), 0);
    EXPECT_EQ(error(), 65);
    EXPECT_EQ(chain_length(), 1);
    EXPECT_EQ(reports, (std::vector<report>{{0, 65, 0}}));
  }
}

TEST_F(DaneVerifyTest, DigestAgilityHoldsThroughVerification) {
  dane_test::state dane;
  // This digest is right on its own and would match if it were the only record.
  dane.add(3, 1, 1, tlsa("leaf", 3, 1, 1));
  dane.add(3, 1, 2, tlsa("expired", 3, 1, 2));
  EXPECT_EQ(verify("leaf", {}, {}, dane, false), 0) << "the SHA-256 record is not tried once SHA-512 failed";
  EXPECT_EQ(error(), 65);
}

TEST_F(DaneVerifyTest, APkixEeMatchNeedsATrustedChainBesides) {
  {
    dane_test::state dane;
    dane.add(1, 1, 1, tlsa("leaf", 1, 1, 1));
    EXPECT_EQ(verify("leaf", {"inter"}, {"root"}, dane), 1);
    EXPECT_EQ(error(), 0);
    EXPECT_EQ(chain_length(), 3);
    EXPECT_EQ(dane->mdpth, 0);
    // mdpth and pdpth are separate results: the record matched the leaf at 0, the PKIX anchor sits
    // at 2.
    EXPECT_EQ(dane->pdpth, 2) << "the store's root";
  }
  {
    dane_test::state dane;
    dane.add(1, 1, 1, tlsa("leaf", 1, 1, 1));
    EXPECT_EQ(verify("leaf", {"inter"}, {}, dane), 0);
    EXPECT_EQ(error(), 20) << "no anchor for the intermediate";
  }
}

TEST_F(DaneVerifyTest, APkixTaRecordMustMatchACertificateOfTheTrustedChain) {
  const struct {
    const char* cert;
    int result;
    // Depths count from the leaf: inter is 1 and root 2, and -1 means that no certificate matched.
    int depth;
  } cases[] = {{"root", 1, 2}, {"inter", 1, 1}, {"expired", 0, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cert);
    dane_test::state dane;
    dane.add(0, 0, 1, tlsa(c.cert, 0, 0, 1));
    EXPECT_EQ(verify("leaf", {"inter"}, {"root"}, dane), c.result);
    EXPECT_EQ(error(), c.result == 1 ? 0 : 65);
    EXPECT_EQ(dane->mdpth, c.depth);
    // PKIX trust is found even where the record fails, so the last case shows that it does not
    // replace the match.
    EXPECT_EQ(dane->pdpth, 2) << "the store's root gave PKIX trust";
  }
}

TEST_F(DaneVerifyTest, ADaneTaIntermediateEndsPathBuildingWithoutAStore) {
  for (const auto& sent : {std::vector<const char*>{"inter"}, std::vector<const char*>{"inter", "root"}}) {
    SCOPED_TRACE(sent.size());
    dane_test::state dane;
    dane.add(2, 0, 1, tlsa("inter", 2, 0, 1));
    X509_STORE_CTX* ctx = prepare("leaf", {}, {}, dane, false);
    // prepare() takes an initializer list, so the vector's certificates are pushed afterwards.
    // This works because the context refers to the stack instead of copying it; the push has to
    // come before verification.
    for (const char* s : sent) sk_X509_push(untrusted_, cert(s));
    EXPECT_EQ(X509_verify_cert(ctx), 1);
    EXPECT_EQ(error(), 0);
    EXPECT_EQ(chain_length(), 2) << "the root is not needed";
    EXPECT_EQ(dane->mdpth, 1);
    EXPECT_EQ(dane->mcert, cert("inter"));
  }
}

// Unlike a match on the leaf itself, one on its issuer does not excuse the expired leaf: inter is
// accepted as the anchor and the result is still 0 with error 10.
TEST_F(DaneVerifyTest, UnderADaneTaMatchTheLeafsTimesStillCount) {
  dane_test::state dane;
  dane.add(2, 1, 2, tlsa("inter", 2, 1, 2));
  EXPECT_EQ(verify("expired", {"inter"}, {}, dane, false), 0);
  EXPECT_EQ(error(), 10);
}

TEST_F(DaneVerifyTest, ABareDaneTaKeyStandsInForTheRoot) {
  dane_test::state dane;
  dane.add(2, 1, 0, dane_test::spki("leaf"));
  // The root's certificate is neither sent nor in a store; its key is enough to check the
  // signature on inter, which stays on top at depth 1. The leaf's key was added first but did not
  // sign inter, so it is passed over.
  danetls_record* root_key = dane.add(2, 1, 0, dane_test::spki("root"));
  EXPECT_EQ(verify("leaf", {"inter"}, {}, dane, false), 1);
  EXPECT_EQ(error(), 0);
  EXPECT_EQ(chain_length(), 2);
  EXPECT_EQ(ctx_->bare_ta_signed, 1);
  EXPECT_EQ(dane->mtlsa, root_key);
  EXPECT_EQ(dane->mcert, nullptr);
  EXPECT_EQ(dane->mdpth, 1);
}

// The sent root completes a self-signed chain, but being sent gives it no trust, and neither
// issuer fits the record.
TEST_F(DaneVerifyTest, ATrustAnchorRecordOfNoCertificateInThePathFails) {
  dane_test::state dane;
  dane.add(2, 0, 1, tlsa("expired", 2, 0, 1));
  EXPECT_EQ(verify("leaf", {"inter", "root"}, {}, dane, false), 0);
  EXPECT_EQ(error(), 65);
}

TEST_F(DaneVerifyTest, AnUnknownSelectorIsAFailureOfVerification) {
  {
    dane_test::state dane;
    dane.add(3, 7, 0, dane_test::der("leaf"));
    ERR_clear_error();
    // At the leaf the failure comes out as -1, with the error, depth and current certificate set
    // for the caller.
    EXPECT_EQ(verify("leaf", {}, {}, dane, false), -1);
    EXPECT_EQ(error(), 17);
    EXPECT_EQ(X509_STORE_CTX_get_error_depth(ctx_), 0);
    EXPECT_EQ(X509_STORE_CTX_get_current_cert(ctx_), cert("leaf"));
    EXPECT_EQ(qz_test::last_raised_error().reason, X509_R_BAD_SELECTOR);
  }
  {
    // On an issuer the failed match rejects the chain.
    dane_test::state dane;
    dane.add(2, 7, 0, dane_test::der("inter"));
    // Here the result is 0 instead of -1, as for an ordinary failed verification.
    EXPECT_EQ(verify("leaf", {"inter"}, {}, dane, false), 0);
    EXPECT_NE(error(), 0);
  }
}

}  // namespace
