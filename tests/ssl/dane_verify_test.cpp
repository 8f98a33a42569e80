// TLSA records from danetool added to a connection and checked by the
// verifier as the peer's chain would be: every usage, selector and
// matching type, what the match queries then report, and a record that
// matches nothing.
#include <gtest/gtest.h>

#include <string>

#include "support/missing_peer.h"
#include "support/opener_fixture.h"
#include "tests/crypto/x509/dane_test_pki.h"
#include "tests/ssl/ssl_test_support.h"
#include "tolvane/x509_vfy.h"

namespace {

using ssl_test::ctx_ptr;
using ssl_test::ssl_ptr;
using ssl_test::x509_ptr;

constexpr int no_dane_match = 65;

class DaneVerifyChainTest : public qz_test::OpenerTest {
 protected:
  void SetUp() override {
    OpenerTest::SetUp();
    QZ_REQUIRE_PEER(!dane_test::pki_dir().empty(), "certtool and danetool");
    fresh();
  }
  void TearDown() override {
    s_.reset();
    ctx_.reset();
    OpenerTest::TearDown();
  }

  // A DANE context and a connection enabled for the fixtures' domain.
  void fresh() {
    s_.reset();
    ctx_.reset(SSL_CTX_new(TLS_client_method()));
    ASSERT_EQ(SSL_CTX_dane_enable(ctx_.get()), 1);
    s_.reset(SSL_new(ctx_.get()));
    ASSERT_EQ(SSL_dane_enable(s_.get(), "dane.example"), 1);
  }

  static x509_ptr cert(const std::string& name) {
    const dane_test::bytes der = dane_test::der(name);
    const unsigned char* p = der.data();
    return x509_ptr(d2i_X509(nullptr, &p, static_cast<long>(der.size())));
  }

  // The server's chain (leaf, intermediate) verified as a client verifies
  // it: the connection's parameters and DANE state, with the root trusted
  // or no anchor at all; the result is stored on the connection.
  int verify(bool trust_root) {
    X509_STORE* store = X509_STORE_new();
    const x509_ptr leaf = cert("leaf"), inter = cert("inter"), root = cert("root");
    if (trust_root) EXPECT_EQ(X509_STORE_add_cert(store, root.get()), 1);
    STACK_OF(X509)* sent = sk_X509_new_null();
    sk_X509_push(sent, inter.get());
    X509_STORE_CTX* xctx = X509_STORE_CTX_new();
    EXPECT_EQ(X509_STORE_CTX_init(xctx, store, leaf.get(), sent), 1);
    X509_STORE_CTX_set_default(xctx, "ssl_server");
    X509_VERIFY_PARAM_set1(X509_STORE_CTX_get0_param(xctx), s_->param);
    X509_VERIFY_PARAM_set_time(X509_STORE_CTX_get0_param(xctx), dane_test::check_time);
    X509_STORE_CTX_set0_dane(xctx, SSL_get0_dane(s_.get()));
    const int ok = X509_verify_cert(xctx);
    SSL_set_verify_result(s_.get(), X509_STORE_CTX_get_error(xctx));
    X509_STORE_CTX_free(xctx);
    sk_X509_free(sent);
    X509_STORE_free(store);
    return ok;
  }

  int add(int usage, int selector, int mtype, const dane_test::bytes& data) {
    return SSL_dane_tlsa_add(s_.get(), static_cast<std::uint8_t>(usage),
                             static_cast<std::uint8_t>(selector), static_cast<std::uint8_t>(mtype),
                             data.data(), data.size());
  }

  ctx_ptr ctx_;
  ssl_ptr s_;
};

struct usage_case {
  int usage;
  const char* cert;  // the certificate the record names
  int depth;         // its depth in the verified chain
  bool trust_root;   // PKIX usages need a trusted chain beside the record
};

TEST_F(DaneVerifyChainTest, EveryUsageSelectorAndMatchingTypeAuthenticatesTheServer) {
  const usage_case usages[] = {
      {0, "root", 2, true}, {1, "leaf", 0, true}, {2, "inter", 1, false}, {3, "leaf", 0, false}};
  for (const usage_case& u : usages) {
    for (const int selector : {0, 1}) {
      for (const int mtype : {0, 1, 2}) {
        SCOPED_TRACE(testing::Message() << u.usage << " " << selector << " " << mtype);
        fresh();
        const dane_test::bytes data = dane_test::tlsa_data(u.cert, u.usage, selector, mtype);
        ASSERT_EQ(add(u.usage, selector, mtype, data), 1);
        ASSERT_EQ(verify(u.trust_root), 1) << SSL_get_verify_result(s_.get());

        std::uint8_t usage = 9, sel = 9, mt = 9;
        const unsigned char* matched = nullptr;
        std::size_t length = 0;
        EXPECT_EQ(SSL_get0_dane_tlsa(s_.get(), &usage, &sel, &mt, &matched, &length), u.depth);
        EXPECT_EQ(std::make_tuple(int{usage}, int{sel}, int{mt}),
                  std::make_tuple(u.usage, selector, mtype));
        EXPECT_EQ(dane_test::bytes(matched, matched + length), data);

        X509* mcert = nullptr;
        EVP_PKEY* mspki = nullptr;
        EXPECT_EQ(SSL_get0_dane_authority(s_.get(), &mcert, &mspki), u.depth);
        if (mcert != nullptr) {
          EXPECT_EQ(X509_cmp(mcert, cert(u.cert).get()), 0);
          EXPECT_EQ(mspki, nullptr);
        } else {
          // Only a bare DANE-TA key stands without its certificate.
          EXPECT_EQ(std::make_tuple(u.usage, selector, mtype), std::make_tuple(2, 1, 0));
          EXPECT_NE(mspki, nullptr);
        }
      }
    }
  }
}

TEST_F(DaneVerifyChainTest, ARecordOfAnotherCertificateFailsAndTheQueriesSayNoMatch) {
  ASSERT_EQ(add(3, 1, 1, dane_test::tlsa_data("expired", 3, 1, 1)), 1);
  ASSERT_EQ(add(2, 0, 2, dane_test::tlsa_data("expired", 2, 0, 2)), 1);
  EXPECT_EQ(verify(true), 0);
  EXPECT_EQ(SSL_get_verify_result(s_.get()), no_dane_match);
  EXPECT_EQ(SSL_get0_dane_authority(s_.get(), nullptr, nullptr), -1);
  EXPECT_EQ(SSL_get0_dane_tlsa(s_.get(), nullptr, nullptr, nullptr, nullptr, nullptr), -1);
}

TEST_F(DaneVerifyChainTest, TheBaseDomainIsTheNameADaneTaMatchIsCheckedAgainst) {
  ssl_ptr other(SSL_new(ctx_.get()));
  s_ = std::move(other);
  ASSERT_EQ(SSL_dane_enable(s_.get(), "other.example"), 1);
  ASSERT_EQ(add(2, 0, 1, dane_test::tlsa_data("inter", 2, 0, 1)), 1);
  EXPECT_EQ(verify(false), 0);
  EXPECT_NE(SSL_get_verify_result(s_.get()), 0);
}

}  // namespace
