// DANE matching of chain certificates against TLSA records made by
// danetool, the DANE-TA issuer check and bare DANE-TA keys, on chains put
// into a context by hand.
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>

#include "crypto/x509/x509_dane_local.h"
#include "crypto/x509/x509_vfy_local.h"
#include "support/missing_peer.h"
#include "support/opener_fixture.h"
#include "support/raised_error.h"
#include "tests/crypto/x509/dane_test_pki.h"
#include "tests/crypto/x509/dane_test_state.h"
#include "tolvane/err.h"
#include "tolvane/x509_vfy.h"

namespace {

// Calls dane_match, check_dane_issuer and check_dane_pkeys directly, without running
// X509_verify_cert. A test adds records to a dane_test::state, gives it to context() with a chain
// and an untrusted count, and calls one of these functions. The outcome is read from the return
// value, from mdpth, mtlsa and mcert of the state, and from the chain and num_untrusted of the
// context. Certificates are decoded once per test, so mcert can be compared by pointer with
// cert().
class DaneMatchTest : public qz_test::OpenerTest {
 protected:
  void SetUp() override {
    OpenerTest::SetUp();
    QZ_REQUIRE_PEER(!dane_test::pki_dir().empty(), "certtool and danetool");
    for (const std::string name : dane_test::certs) certs_.emplace_back(name, decode(dane_test::der(name)));
  }
  void TearDown() override {
    drop_context();
    for (auto& c : certs_) X509_free(c.second);
    OpenerTest::TearDown();
  }

  X509* cert(const std::string& name) {
    for (auto& c : certs_)
      if (c.first == name) return c.second;
    ADD_FAILURE() << name;
    return nullptr;
  }

  // A context as path building leaves it: the chain from the leaf up, the
  // first num_untrusted of it from the peer.
  X509_STORE_CTX* context(std::initializer_list<const char*> chain, int num_untrusted, ssl_dane_st* dane) {
    // Overwrites ctx_ without freeing it, so a test that builds several contexts calls
    // drop_context() between them.
    ctx_ = X509_STORE_CTX_new();
    EXPECT_EQ(X509_STORE_CTX_init(ctx_, nullptr, cert(*chain.begin()), nullptr), 1);
    X509_STORE_CTX_set0_dane(ctx_, dane);
    ctx_->chain = sk_X509_new_null();
    for (const char* name : chain) {
      // The chain gets its own reference, so freeing the context leaves the certificate in certs_
      // valid.
      X509_up_ref(cert(name));
      sk_X509_push(ctx_->chain, cert(name));
    }
    // Splits the chain by depth: with {leaf, inter} and 1, the leaf came from the peer and inter
    // from the trust store; with 2, both came from the peer.
    ctx_->num_untrusted = num_untrusted;
    return ctx_;
  }

  void drop_context() {
    X509_STORE_CTX_free(ctx_);
    ctx_ = nullptr;
  }

  static X509* decode(const dane_test::bytes& der) {
    const unsigned char* p = der.data();
    X509* x = d2i_X509(nullptr, &p, static_cast<long>(der.size()));
    EXPECT_NE(x, nullptr);
    return x;
  }

  static dane_test::bytes tlsa(const std::string& cert, int usage, int selector, int mtype) {
    return dane_test::tlsa_data(cert, usage, selector, mtype);
  }

  std::vector<std::pair<std::string, X509*>> certs_;
  X509_STORE_CTX* ctx_ = nullptr;
};

TEST_F(DaneMatchTest, EveryLeafRecordMatchesTheLeafAndOnlyADaneUsageAuthenticates) {
  for (const int usage : {3, 1}) {
    for (const int selector : {0, 1}) {
      for (const int mtype : {0, 1, 2}) {
        SCOPED_TRACE(testing::Message() << usage << " " << selector << " " << mtype);
        dane_test::state dane;
        // This record has the same usage, selector and matching type as the right one, so the two
        // can be told apart by their data alone.
        danetls_record* other = dane.add(usage, selector, mtype, tlsa("expired", usage, selector, mtype));
        danetls_record* right = dane.add(usage, selector, mtype, tlsa("leaf", usage, selector, mtype));
        X509_STORE_CTX* ctx = context({"leaf"}, 1, dane.get());
        // 3 1 1 returns 1, while 1 1 1 returns 0 although the fields checked below are set in both
        // runs.
        EXPECT_EQ(dane_match(ctx, cert("leaf"), 0), usage == 3 ? 1 : 0);
        // A PKIX-EE match is recorded too: the chain must still be trusted.
        EXPECT_EQ(dane->mdpth, 0);
        EXPECT_EQ(dane->mtlsa, right);
        EXPECT_NE(dane->mtlsa, other);
        EXPECT_EQ(dane->mcert, cert("leaf"));
        drop_context();
      }
    }
  }
}

TEST_F(DaneMatchTest, ARecordOfAnotherCertificateMatchesNothing) {
  dane_test::state dane;
  dane.add(3, 1, 1, tlsa("expired", 3, 1, 1));
  dane.add(3, 0, 0, dane_test::der("expired"));
  X509_STORE_CTX* ctx = context({"leaf"}, 1, dane.get());
  EXPECT_EQ(dane_match(ctx, cert("leaf"), 0), 0);
  EXPECT_EQ(dane->mdpth, -1);
  EXPECT_EQ(dane->mtlsa, nullptr);
  EXPECT_EQ(dane->mcert, nullptr);
}

TEST_F(DaneMatchTest, OnlyThePreferredDigestOfAUsageAndSelectorIsUsed) {
  struct record {
    int usage, selector, mtype;
    bool right;
  };
  const struct {
    const char* what;
    std::vector<record> records;
    // Kept apart from matched because a PKIX-EE match is recorded while the call still returns 0,
    // as in the last case.
    int result;
    int matched;  // index of the matching record, -1 none
  } cases[] = {
      {"SHA-256 skipped after SHA-512", {{3, 1, 1, true}, {3, 1, 2, false}}, 0, -1},
      {"SHA-512 preferred", {{3, 1, 1, false}, {3, 1, 2, true}}, 1, 1},
      {"full value always tried", {{3, 1, 2, false}, {3, 1, 0, true}}, 1, 1},
      {"a new selector starts over", {{3, 1, 2, false}, {3, 0, 1, true}}, 1, 1},
      {"a new usage starts over", {{3, 1, 2, false}, {1, 1, 1, true}}, 0, 1},
  };
  // In the first case the SHA-512 record (type 2) is tried and fails, and the correct SHA-256 one
  // (type 1) of the same usage 3 and selector 1 is then passed over, giving 0. In the fourth the
  // selector differs, so its SHA-256 record is tried and gives 1.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    dane_test::state dane;
    std::vector<danetls_record*> added;
    for (const record& r : c.records) {
      const dane_test::bytes data = r.right ? tlsa("leaf", r.usage, r.selector, r.mtype)
                                            : tlsa("expired", r.usage, r.selector, r.mtype);
      added.push_back(dane.add(r.usage, r.selector, r.mtype, data));
    }
    X509_STORE_CTX* ctx = context({"leaf"}, 1, dane.get());
    EXPECT_EQ(dane_match(ctx, cert("leaf"), 0), c.result);
    EXPECT_EQ(dane->mtlsa, c.matched < 0 ? nullptr : added[c.matched]);
    drop_context();
  }
}

TEST_F(DaneMatchTest, AnUnknownSelectorFailsTheMatch) {
  dane_test::state dane;
  // The data is made with selector 1 and belongs to the leaf, so the failure comes from the 7
  // stored in the record, not from a wrong digest.
  dane.add(3, 7, 1, tlsa("leaf", 3, 1, 1));
  X509_STORE_CTX* ctx = context({"leaf"}, 1, dane.get());
  ERR_clear_error();
  EXPECT_EQ(dane_match(ctx, cert("leaf"), 0), -1);
  EXPECT_EQ(qz_test::last_raised_error(),
            (qz_test::raised_error{ERR_LIB_X509, X509_F_DANE_I2D, X509_R_BAD_SELECTOR, "crypto/x509/x509_dane_match"}));
  char text[256];
  ERR_error_string_n(ERR_peek_last_error(), text, sizeof text);
  EXPECT_NE(std::string(text).find("bad selector"), std::string::npos) << text;
  EXPECT_EQ(dane->mdpth, -1);
}

TEST_F(DaneMatchTest, TheDepthDecidesWhichUsagesApply) {
  {
    SCOPED_TRACE("trust-anchor records are not tried on the leaf");
    dane_test::state dane;
    // The digest is the leaf's own, so the usage alone keeps it from matching at depth 0.
    dane.add(2, 0, 1, tlsa("leaf", 2, 0, 1));
    EXPECT_EQ(dane_match(context({"leaf"}, 1, dane.get()), cert("leaf"), 0), 0);
    EXPECT_EQ(dane->mdpth, -1);
    drop_context();
  }
  {
    SCOPED_TRACE("end-entity records are not tried on an issuer");
    dane_test::state dane;
    dane.add(3, 0, 1, tlsa("inter", 3, 0, 1));
    EXPECT_EQ(dane_match(context({"leaf", "inter"}, 2, dane.get()), cert("inter"), 1), 0);
    EXPECT_EQ(dane->mdpth, -1);
    drop_context();
  }
  {
    SCOPED_TRACE("a trust-store certificate only satisfies PKIX-TA");
    dane_test::state dane;
    dane.add(2, 0, 1, tlsa("inter", 2, 0, 1));
    danetls_record* pkix = dane.add(0, 0, 1, tlsa("inter", 0, 0, 1));
    // An untrusted count of 1 puts inter, at depth 1, on the trust store's side. Both records
    // carry its digest, but usage 2 is passed over and usage 0 is recorded, which does not
    // authenticate by itself: the result is 0.
    EXPECT_EQ(dane_match(context({"leaf", "inter"}, 1, dane.get()), cert("inter"), 1), 0);
    EXPECT_EQ(dane->mdpth, 1);
    EXPECT_EQ(dane->mtlsa, pkix);
    drop_context();
  }
}

TEST_F(DaneMatchTest, AfterAMatchOnlyADaneMatchIsRecorded) {
  dane_test::state dane;
  danetls_record* pkix_ta = dane.add(0, 0, 1, tlsa("inter", 0, 0, 1));
  dane.add(1, 1, 1, tlsa("leaf", 1, 1, 1));
  danetls_record* dane_ee = dane.add(3, 1, 2, tlsa("leaf", 3, 1, 2));
  X509_STORE_CTX* ctx = context({"leaf", "inter"}, 2, dane.get());
  // The issuer is matched first so that a PKIX match already stands when the leaf's records are
  // tried.
  EXPECT_EQ(dane_match(ctx, cert("inter"), 1), 0);
  EXPECT_EQ(dane->mtlsa, pkix_ta);
  EXPECT_EQ(dane->mcert, cert("inter"));
  // The PKIX-EE record is passed over; the DANE-EE one replaces the match
  // and its certificate.
  EXPECT_EQ(dane_match(ctx, cert("leaf"), 0), 1);
  EXPECT_EQ(dane->mtlsa, dane_ee);
  EXPECT_EQ(dane->mcert, cert("leaf"));
  EXPECT_EQ(dane->mdpth, 0);
}

TEST_F(DaneMatchTest, ADaneTaIssuerEndsTheUntrustedChain) {
  dane_test::state dane;
  dane.add(2, 0, 1, tlsa("inter", 2, 0, 1));
  X509_STORE_CTX* ctx = context({"leaf", "inter"}, 2, dane.get());
  EXPECT_EQ(check_dane_issuer(ctx, 0), X509_TRUST_UNTRUSTED) << "never at the leaf";
  EXPECT_EQ(check_dane_issuer(ctx, 1), X509_TRUST_TRUSTED);
  EXPECT_EQ(ctx->num_untrusted, 0);
  EXPECT_EQ(dane->mdpth, 1);
  EXPECT_EQ(dane->mcert, cert("inter"));
}

TEST_F(DaneMatchTest, TheIssuerCheckWithoutAMatchingTrustAnchorRecord) {
  const struct {
    const char* what;
    int usage, selector, mtype;
    const char* cert;
    int trust;
  } cases[] = {
      {"end-entity records only", 3, 0, 1, "inter", X509_TRUST_UNTRUSTED},
      {"another trust anchor", 2, 0, 1, "root", X509_TRUST_UNTRUSTED},
      {"a PKIX-TA match is no trust by itself", 0, 1, 1, "inter", X509_TRUST_UNTRUSTED},
      {"a matching failure rejects", 2, 7, 1, "inter", X509_TRUST_REJECTED},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    dane_test::state dane;
    // The data for selector 7 is made as for selector 0, while the record itself keeps 7 and so
    // makes the match fail.
    dane.add(c.usage, c.selector, c.mtype, tlsa(c.cert, c.usage, c.selector == 7 ? 0 : c.selector, c.mtype));
    X509_STORE_CTX* ctx = context({"leaf", "inter"}, 2, dane.get());
    EXPECT_EQ(check_dane_issuer(ctx, 1), c.trust);
    EXPECT_EQ(ctx->num_untrusted, 2);
    drop_context();
  }
}

// The chain has three certificates and an untrusted count of 2, so inter at depth 1 is the top of
// the peer's part. The leaf's key did not sign it, and the digest of the root's certificate is no
// bare key. The root's full key did sign it, so that key becomes the anchor and the root above is
// cut from the chain, leaving two.
TEST_F(DaneMatchTest, ABareTrustAnchorKeyStandsInForTheTopOfTheChain) {
  dane_test::state dane;
  dane.add(2, 1, 0, dane_test::spki("leaf"));
  danetls_record* root_key = dane.add(2, 1, 0, dane_test::spki("root"));
  dane.add(2, 0, 1, tlsa("root", 2, 0, 1));
  X509_STORE_CTX* ctx = context({"leaf", "inter", "root"}, 2, dane.get());
  // mcert counts as a reference of its own, so one is taken before the pointer is stored by hand.
  X509_up_ref(cert("leaf"));
  dane->mcert = cert("leaf");  // a match of an earlier step
  EXPECT_EQ(check_dane_pkeys(ctx), X509_TRUST_TRUSTED);
  EXPECT_EQ(sk_X509_num(ctx->chain), 2);
  EXPECT_EQ(sk_X509_value(ctx->chain, 1), cert("inter"));
  EXPECT_EQ(ctx->bare_ta_signed, 1);
  EXPECT_EQ(dane->mdpth, 1);
  EXPECT_EQ(dane->mtlsa, root_key);
  // A bare key has no certificate, so the one from the earlier match must not remain.
  EXPECT_EQ(dane->mcert, nullptr);
}

// Each record misses one condition: inter's key did not sign inter, a digest holds no key to check
// a signature with, and usage 0 is not a trust-anchor usage of DANE.
TEST_F(DaneMatchTest, OnlyAFullKeyThatSignedTheTopCertificateIsABareAnchor) {
  const struct {
    const char* what;
    int usage, selector, mtype;
    const char* cert;
  } cases[] = {
      {"the top certificate's own key", 2, 1, 0, "inter"},
      {"a digest of the signing key", 2, 1, 1, "root"},
      {"a PKIX-TA record of the signing key", 0, 1, 0, "root"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    dane_test::state dane;
    dane.add(c.usage, c.selector, c.mtype, tlsa(c.cert, c.usage, c.selector, c.mtype));
    X509_STORE_CTX* ctx = context({"leaf", "inter"}, 2, dane.get());
    EXPECT_EQ(check_dane_pkeys(ctx), X509_TRUST_UNTRUSTED);
    EXPECT_EQ(sk_X509_num(ctx->chain), 2);
    EXPECT_EQ(ctx->bare_ta_signed, 0);
    EXPECT_EQ(dane->mdpth, -1);
    drop_context();
  }
}

}  // namespace
