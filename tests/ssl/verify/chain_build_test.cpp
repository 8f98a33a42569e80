// Building the chain of the holder's current key: the store it is found
// in, every flag, the security check of what was found, and the old chain
// left in place when building fails.
#include <gtest/gtest.h>

#include "ssl/ssl_verify_local.h"
#include "support/raised_error.h"
#include "tests/ssl/verify/verify_fixture.h"

namespace {

using namespace ssl_verify_test;

// The file path that errors raised by the chain builder are expected to carry.
constexpr const char* build_path = "ssl/ssl_chain_build";

class ChainBuildTest : public VerifyTest {
 protected:
  // The context's current slot gets leaf with these extra certificates.
  void use(CERT* c, const char* leaf, std::initializer_list<const char*> extra) {
    // The ECC slot is used for every leaf, RSA and Ed25519 ones too, since these tests only need
    // some current slot. The slot owns its certificate and chain, so the old ones are freed and
    // the new ones released to it.
    c->key = &c->pkeys[SSL_PKEY_ECC];
    X509_free(c->key->x509);
    c->key->x509 = cert(leaf).release();
    sk_X509_pop_free(c->key->chain, X509_free);
    c->key->chain = chain(extra).release();
  }
  // Gives 1 for a chain built, 0 for failure with the old chain left in place, and 2 for a chain
  // installed although verification failed.
  long build(long flags) {
    return SSL_CTX_ctrl(ctx_.get(), SSL_CTRL_BUILD_CERT_CHAIN, flags, nullptr);
  }
  std::vector<std::string> installed() const { return cns(ctx_->cert->key->chain); }

  // Peeks at the newest error without removing it. The data is used only when flagged as text;
  // otherwise the result is an empty string.
  static std::string error_data() {
    const char* data = nullptr;
    int flags = 0;
    ERR_peek_last_error_line_data(nullptr, nullptr, &data, &flags);
    return data != nullptr && (flags & ERR_TXT_STRING) != 0 ? data : "";
  }
};

TEST_F(ChainBuildTest, TheStoreCompletesTheChainWithoutTheLeaf) {
  REQUIRE_PKI();
  trust({"p256-root"});
  use(ctx_->cert, "p256-leaf", {"p256-inter"});
  // The untrusted flag offers the slot's own chain to the search: the intermediate comes from
  // there and the root from the store.
  EXPECT_EQ(build(SSL_BUILD_CHAIN_FLAG_UNTRUSTED), 1);
  EXPECT_EQ(installed(), (std::vector<std::string>{"Inter p256", "Root p256"}));
  // This starts from the two certificates just installed, and the flag drops the self-signed root
  // from the result.
  EXPECT_EQ(build(SSL_BUILD_CHAIN_FLAG_UNTRUSTED | SSL_BUILD_CHAIN_FLAG_NO_ROOT), 1);
  EXPECT_EQ(installed(), (std::vector<std::string>{"Inter p256"}));
}

TEST_F(ChainBuildTest, WithoutUntrustedTheSlotChainIsNotOffered) {
  REQUIRE_PKI();
  trust({"p256-root"});
  use(ctx_->cert, "p256-leaf", {"p256-inter"});
  // The store has only the root and the slot's intermediate is not offered, so the search stops at
  // the leaf's issuer.
  EXPECT_EQ(build(0), 0);
  EXPECT_EQ(qz_test::last_raised_error(),
            (qz_test::raised_error{ERR_LIB_SSL, SSL_F_SSL_BUILD_CERT_CHAIN,
                                   SSL_R_CERTIFICATE_VERIFY_FAILED, build_path}));
  EXPECT_EQ(error_data(), "Verify error:unable to get local issuer certificate");
  EXPECT_EQ(installed(), (std::vector<std::string>{"Inter p256"}));

  // The holder's chain store, when set, is the one searched.
  owned<X509_STORE> own = store({"p256-root", "p256-inter"});
  // The third argument picks the chain store, where 0 picks the verify store. The last one makes
  // the holder take its own reference, so own still frees its share.
  ASSERT_EQ(ssl_cert_set_cert_store(ctx_->cert, own.get(), 1, 1), 1);
  // The context's store is emptied, so the success below can only come from the holder's store.
  SSL_CTX_set_cert_store(ctx_.get(), X509_STORE_new());
  EXPECT_EQ(build(0), 1);
  EXPECT_EQ(installed(), (std::vector<std::string>{"Inter p256", "Root p256"}));
}

TEST_F(ChainBuildTest, CheckingUsesOnlyTheCertificatesPresent) {
  REQUIRE_PKI();
  trust({"p256-root"});  // not consulted when checking
  use(ctx_->cert, "p256-leaf", {"p256-inter"});
  // The intermediate is found among the slot's certificates but its root is not, although the
  // context trusts that root.
  EXPECT_EQ(build(SSL_BUILD_CHAIN_FLAG_CHECK), 0);
  EXPECT_EQ(error_data(), "Verify error:unable to get issuer certificate");
  EXPECT_EQ(installed(), (std::vector<std::string>{"Inter p256"}));

  // Accepted anyway: the partial chain is installed, the queue kept or
  // emptied.
  ERR_clear_error();
  ERR_put_error(ERR_LIB_SSL, 0, 1, "earlier", 1);
  use(ctx_->cert, "p256-leaf", {"p256-inter"});
  // The result is 2 rather than 1, so a caller can tell a chain accepted despite an error from a
  // verified one.
  EXPECT_EQ(build(SSL_BUILD_CHAIN_FLAG_CHECK | SSL_BUILD_CHAIN_FLAG_IGNORE_ERROR), 2);
  EXPECT_EQ(installed(), (std::vector<std::string>{"Inter p256"}));
  EXPECT_NE(ERR_peek_error(), 0u);
  EXPECT_EQ(build(SSL_BUILD_CHAIN_FLAG_CHECK | SSL_BUILD_CHAIN_FLAG_IGNORE_ERROR |
                  SSL_BUILD_CHAIN_FLAG_CLEAR_ERROR),
            2);
  EXPECT_EQ(ERR_peek_error(), 0u);

  // The clearing flag alone changes nothing.
  EXPECT_EQ(build(SSL_BUILD_CHAIN_FLAG_CHECK | SSL_BUILD_CHAIN_FLAG_CLEAR_ERROR), 0);

  // The root is listed first on purpose: the rebuilt chain comes out in issuing order whatever the
  // order of the extra certificates.
  use(ctx_->cert, "p256-leaf", {"p256-root", "p256-inter"});
  EXPECT_EQ(build(SSL_BUILD_CHAIN_FLAG_CHECK), 1);
  EXPECT_EQ(installed(), (std::vector<std::string>{"Inter p256", "Root p256"}));
  // With CHECK the untrusted flag is ignored: the chain is in the store.
  use(ctx_->cert, "p256-leaf", {"p256-root", "p256-inter"});
  EXPECT_EQ(build(SSL_BUILD_CHAIN_FLAG_CHECK | SSL_BUILD_CHAIN_FLAG_UNTRUSTED |
                  SSL_BUILD_CHAIN_FLAG_NO_ROOT),
            1);
  EXPECT_EQ(installed(), (std::vector<std::string>{"Inter p256"}));
}

TEST_F(ChainBuildTest, WhatWasFoundMustPassTheSecurityLevel) {
  REQUIRE_PKI();
  trust({"rsa-root"});
  use(ctx_->cert, "rsa-leaf", {"rsa-inter"});
  SSL_CTX_set_security_level(ctx_.get(), 3);  // RSA-2048 CAs are too small
  EXPECT_EQ(build(SSL_BUILD_CHAIN_FLAG_UNTRUSTED), 0);
  // The reason is the CA key and not a failed verification: a path was found first and its
  // certificates were then refused by the security level.
  EXPECT_EQ(qz_test::last_raised_error(),
            (qz_test::raised_error{ERR_LIB_SSL, SSL_F_SSL_BUILD_CERT_CHAIN, SSL_R_CA_KEY_TOO_SMALL,
                                   build_path}));
  EXPECT_EQ(installed(), (std::vector<std::string>{"Inter rsa"}));
}

TEST_F(ChainBuildTest, SuiteBBitsOfTheHolderApply) {
  REQUIRE_PKI();
  trust({"rsa-root"});
  use(ctx_->cert, "rsa-leaf", {"rsa-inter"});
  // The bits are set on the context's holder, the one being built, and reach the verifier as Suite
  // B flags, under which an RSA chain is refused.
  ctx_->cert->cert_flags |= 0x30000;
  EXPECT_EQ(build(SSL_BUILD_CHAIN_FLAG_UNTRUSTED), 0);
  EXPECT_EQ(error_data(), std::string("Verify error:") +
                              X509_verify_cert_error_string(v_suite_b_invalid_algorithm));
}

TEST_F(ChainBuildTest, AConnectionBuildsItsOwnHolderChain) {
  REQUIRE_PKI();
  trust({"ed25519-root"});
  // The connection has a holder separate from the context's, so building through SSL_ctrl must
  // leave the context's slot without a chain.
  use(s_->cert, "ed25519-leaf", {"ed25519-inter"});
  EXPECT_EQ(SSL_ctrl(s_.get(), SSL_CTRL_BUILD_CERT_CHAIN, SSL_BUILD_CHAIN_FLAG_UNTRUSTED, nullptr),
            1);
  EXPECT_EQ(cns(s_->cert->key->chain), (std::vector<std::string>{"Inter ed25519", "Root ed25519"}));
  EXPECT_EQ(ctx_->cert->key->chain, nullptr);
}

TEST_F(ChainBuildTest, ASlotWithoutCertificateIsRefused) {
  // No certificate was put in the slot, so the build is refused before any search; the test needs
  // no certificate files.
  EXPECT_EQ(build(0), 0);
  EXPECT_EQ(qz_test::last_raised_error(),
            (qz_test::raised_error{ERR_LIB_SSL, SSL_F_SSL_BUILD_CERT_CHAIN,
                                   SSL_R_NO_CERTIFICATE_SET, build_path}));
}

}  // namespace
