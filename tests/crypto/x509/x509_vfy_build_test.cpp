// Path building and the trust decision: store-first and untrusted-first
// searches, alternate chains over a cross-signed intermediate, self-signed
// targets in the store, partial chains, rejected anchors, failing
// lookups, security levels, strict rules, the DANE reason.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crypto/x509/x509_vfy_local.h"
#include "ssl/dane_state.h"
#include "support/opener_fixture.h"
#include "tests/crypto/x509/x509_vfy_run.h"
#include "tolvane/bio.h"
#include "tolvane/ec.h"
#include "tolvane/err.h"
#include "tolvane/evp.h"
#include "tolvane/objects.h"
#include "tolvane/pem.h"
#include "tolvane/x509v3.h"

namespace {

using namespace x509_vfy_test;

using VfyBuildTest = qz_test::OpenerTest;

// The chain of the fixtures named, as outcome::chain gives it.
std::vector<std::string> chain_of(const std::vector<std::string>& names) {
  std::vector<std::string> out;
  for (const std::string& name : names) {
    owned<X509> x = load(name);
    out.push_back(name_text(X509_get_subject_name(x.get())) + " < " + name_text(X509_get_issuer_name(x.get())));
  }
  return out;
}

void untrusted_first(X509_STORE_CTX* c) { X509_VERIFY_PARAM_clear_flags(param_of(c), X509_V_FLAG_TRUSTED_FIRST); }
void no_alternates(X509_STORE_CTX* c) {
  untrusted_first(c);
  X509_STORE_CTX_set_flags(c, X509_V_FLAG_NO_ALT_CHAINS);
}
void partial_chain(X509_STORE_CTX* c) { X509_STORE_CTX_set_flags(c, X509_V_FLAG_PARTIAL_CHAIN); }
void strict(X509_STORE_CTX* c) { X509_STORE_CTX_set_flags(c, X509_V_FLAG_X509_STRICT); }

TEST_F(VfyBuildTest, StoreIssuerOfALeafWithoutUntrusted) {
  REQUIRE_PKI();
  const outcome o = verify("p256-inter", {}, {"p256-root"});
  EXPECT_EQ(o.result, 1);
  EXPECT_EQ(o.chain, chain_of({"p256-inter", "p256-root"}));
  EXPECT_EQ(o.num_untrusted, 1);
}

// The peer offers the intermediate cross-signed by a root nobody trusts;
// the store holds the intermediate signed by its own root.
TEST_F(VfyBuildTest, CrossSignedIntermediateAndAlternateChains) {
  REQUIRE_PKI();
  const std::vector<std::string> trusted = {"p256-root", "p256-inter"};
  const std::vector<std::string> good = chain_of({"p256-leaf", "p256-inter", "p256-root"});
  // Trusted first (the default) finds the store's path at once.
  outcome o = verify("p256-leaf", {"p256-inter-x", "p256-root2"}, trusted);
  EXPECT_EQ(o.result, 1);
  EXPECT_EQ(o.chain, good);
  // Untrusted first runs into Root2, then drops untrusted certificates
  // from the top until the store issues one.
  o = verify("p256-leaf", {"p256-inter-x", "p256-root2"}, trusted, untrusted_first);
  EXPECT_EQ(o.result, 1);
  EXPECT_EQ(o.chain, good);
  EXPECT_EQ(o.num_untrusted, 1);
  o = verify("p256-leaf", {"p256-inter-x"}, trusted, untrusted_first);
  EXPECT_EQ(o.result, 1);
  EXPECT_EQ(o.chain, good);
  // Without alternates the first path's end is the verdict.
  o = verify("p256-leaf", {"p256-inter-x", "p256-root2"}, trusted, no_alternates);
  EXPECT_EQ(std::make_pair(o.error, o.depth), std::make_pair(19, 2));
  o = verify("p256-leaf", {"p256-inter-x"}, trusted, no_alternates);
  EXPECT_EQ(std::make_pair(o.error, o.depth), std::make_pair(20, 1));
  // Trusting Root2 instead, the cross-signed path is the trusted one.
  o = verify("p256-leaf", {"p256-inter-x"}, {"p256-root2"});
  EXPECT_EQ(o.result, 1);
  EXPECT_EQ(o.chain, chain_of({"p256-leaf", "p256-inter-x", "p256-root2"}));
}

TEST_F(VfyBuildTest, SelfSignedTargetInTheStore) {
  REQUIRE_PKI();
  // The store's copy takes the leaf's place.
  outcome o = verify("selfsigned", {}, {"selfsigned"});
  EXPECT_EQ(o.result, 1);
  EXPECT_EQ(o.num_untrusted, 0);
  // Same subject and key, another certificate: an impostor.
  o = verify("selfsigned", {}, {"selfsigned-twin"});
  EXPECT_EQ(o.result, 0);
  EXPECT_EQ(std::make_pair(o.error, o.depth), std::make_pair(18, 0));
  EXPECT_EQ(o.num_untrusted, 1);
}

TEST_F(VfyBuildTest, PartialChains) {
  REQUIRE_PKI();
  // The store's intermediate is an anchor of its own.
  outcome o = verify("p256-leaf", {}, {"p256-inter"}, partial_chain);
  EXPECT_EQ(o.result, 1);
  EXPECT_EQ(o.chain, chain_of({"p256-leaf", "p256-inter"}));
  // The leaf itself is trusted.
  o = verify("p256-leaf", {}, {"p256-leaf"}, partial_chain);
  EXPECT_EQ(o.result, 1);
  EXPECT_EQ(o.num_untrusted, 0);
  EXPECT_EQ(o.chain.size(), 1u);
  // Also when the peer's intermediates led nowhere.
  o = verify("p256-leaf", {"p256-inter"}, {"p256-leaf"}, partial_chain);
  EXPECT_EQ(o.result, 1);
  EXPECT_EQ(o.num_untrusted, 0);
  EXPECT_EQ(o.chain, chain_of({"p256-leaf", "p256-inter"}));
  // Without the flag an intermediate anchor does not do.
  o = verify("p256-leaf", {}, {"p256-inter"});
  EXPECT_EQ(std::make_pair(o.error, o.depth), std::make_pair(2, 1));
}

void server_purpose(X509_STORE_CTX* c) { X509_STORE_CTX_set_purpose(c, X509_PURPOSE_SSL_SERVER); }

TEST_F(VfyBuildTest, AnchorWhoseTrustSettingsRejectTheUse) {
  REQUIRE_PKI();
  cert_list trusted = certs({"p256-root"});
  ASSERT_EQ(X509_add1_reject_object(trusted[0].get(), OBJ_nid2obj(NID_TLS_Web_Server_Authentication)), 1);
  owned<X509> leaf = load("p256-leaf");
  outcome o = run(leaf.get(), certs({"p256-inter"}), trusted, server_purpose);
  EXPECT_EQ(o.result, 0);
  EXPECT_EQ(std::make_pair(o.error, o.depth), std::make_pair(28, 2));
  EXPECT_EQ(seen.errors.size(), 1u);
}

int failing_lookup(X509** issuer, X509_STORE_CTX*, X509*) {
  *issuer = nullptr;
  return -1;
}

TEST_F(VfyBuildTest, FailingIssuerLookupEndsWithoutTheCallback) {
  REQUIRE_PKI();
  owned<X509> leaf = load("p256-leaf");
  const outcome o = run(leaf.get(), certs({"p256-inter"}), certs({"p256-root"}), no_setup, true, failing_lookup);
  EXPECT_EQ(o.result, 0);
  EXPECT_EQ(o.error, 70);
  EXPECT_TRUE(seen.errors.empty());
}

TEST_F(VfyBuildTest, SecurityLevelJudgesKeysAndSignatures) {
  REQUIRE_PKI();
  // P-256 and SHA-256 give 128 bits, level 4 asks 192: the leaf's key,
  // every CA key and every signature but the anchor's own.
  outcome o = verify("p256-leaf", {"p256-inter"}, {"p256-root"},
                     [](X509_STORE_CTX* c) { X509_VERIFY_PARAM_set_auth_level(param_of(c), 4); }, true);
  EXPECT_EQ(o.result, 1);
  EXPECT_EQ(seen.errors, (std::vector<std::pair<int, int>>{{66, 0}, {68, 0}, {67, 1}, {68, 1}, {67, 2}}));
  // RSA-2048 gives 112 bits, its SHA-256 signatures 128: level 3 judges
  // the keys only.
  o = verify("rsa-leaf", {"rsa-inter"}, {"rsa-root"},
             [](X509_STORE_CTX* c) { X509_VERIFY_PARAM_set_auth_level(param_of(c), 3); }, true);
  EXPECT_EQ(seen.errors, (std::vector<std::pair<int, int>>{{66, 0}, {67, 1}, {67, 2}}));
  EXPECT_EQ(verify("p256-leaf", {"p256-inter"}, {"p256-root"},
                   [](X509_STORE_CTX* c) { X509_VERIFY_PARAM_set_auth_level(param_of(c), 3); })
                .result,
            1);
  // Stopped at the leaf's key, nothing else is looked at.
  const outcome stopped = verify("rsa-leaf", {"rsa-inter"}, {"rsa-root"},
                                 [](X509_STORE_CTX* c) { X509_VERIFY_PARAM_set_auth_level(param_of(c), 3); });
  EXPECT_EQ(stopped.result, 0);
  EXPECT_EQ(std::make_pair(stopped.error, stopped.depth), std::make_pair(66, 0));
  EXPECT_TRUE(stopped.chain.size() <= 1);
}

EVP_PKEY* read_key(const std::string& name) {
  const bytes pem = read_file(pki_dir() + name + ".key");
  BIO* in = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  EVP_PKEY* key = in != nullptr ? PEM_read_bio_PrivateKey(in, nullptr, nullptr, nullptr) : nullptr;
  BIO_free(in);
  return key;
}

TEST_F(VfyBuildTest, StrictRules) {
  REQUIRE_PKI();
  // A path length on a certificate that is no CA.
  owned<X509> leaf = load("p256-leaf");
  BASIC_CONSTRAINTS* bc = BASIC_CONSTRAINTS_new();
  ASSERT_NE(bc, nullptr);
  bc->ca = 0;
  bc->pathlen = ASN1_INTEGER_new();
  ASN1_INTEGER_set(bc->pathlen, 2);
  ASSERT_EQ(X509_add1_ext_i2d(leaf.get(), NID_X509v3_Basic_Constraints, bc, 1, X509V3_ADD_REPLACE), 1);
  BASIC_CONSTRAINTS_free(bc);
  EVP_PKEY* key = read_key("p256-inter");
  ASSERT_NE(key, nullptr);
  ASSERT_GT(X509_sign(leaf.get(), key, EVP_sha256()), 0);
  EVP_PKEY_free(key);
  // Such a certificate is flagged invalid and issues nothing, nor is it
  // found issued: only trusted itself does it reach the check.
  cert_list trusted;
  X509_up_ref(leaf.get());
  trusted.emplace_back(leaf.get());
  EXPECT_EQ(run(leaf.get(), {}, trusted, partial_chain).result, 1);
  const outcome o = run(leaf.get(), {}, trusted, [](X509_STORE_CTX* c) {
    X509_STORE_CTX_set_flags(c, X509_V_FLAG_PARTIAL_CHAIN | X509_V_FLAG_X509_STRICT);
  });
  EXPECT_EQ(o.result, 0);
  EXPECT_EQ(std::make_pair(o.error, o.depth), std::make_pair(41, 0));
}

TEST_F(VfyBuildTest, ExplicitCurveParametersUnderStrictRules) {
  // Botan's ECC link certificate, with explicit curve parameters, under
  // the German CSCA root.
  const std::string dir = std::string(QZ_VECTORS_DIR) + "/pki/botan/x509/ecc/";
  auto der_cert = [&](const std::string& file) {
    const bytes der = read_file(dir + file);
    const unsigned char* p = der.data();
    owned<X509> x(d2i_X509(nullptr, &p, static_cast<long>(der.size())));
    EXPECT_NE(x, nullptr) << file;
    return x;
  };
  owned<X509> link = der_cert("link_SHA256.cer");
  cert_list trusted;
  trusted.push_back(der_cert("root2_SHA256.cer"));
  ASSERT_TRUE(link != nullptr && trusted[0] != nullptr);
  EXPECT_EQ(EC_KEY_decoded_from_explicit_params(EVP_PKEY_get0_EC_KEY(X509_get0_pubkey(link.get()))), 1);
  EXPECT_EQ(run(link.get(), {}, trusted).result, 1);
  const outcome o = run(link.get(), {}, trusted, strict);
  EXPECT_EQ(o.result, 0);
  EXPECT_EQ(std::make_pair(o.error, o.depth), std::make_pair(79, 0));
}

TEST_F(VfyBuildTest, DaneStateWithoutATlsaMatch) {
  REQUIRE_PKI();
  // One PKIX-EE record: the PKIX chain is trusted, but with no TLSA match
  // the reason is DANE's.
  danetls_record record{};
  record.usage = qz_dane::usage_pkix_ee;
  ssl_dane_st dane{};
  dane.trecs = TOLVANE_sk_new_null();
  ASSERT_NE(dane.trecs, nullptr);
  TOLVANE_sk_push(dane.trecs, &record);
  dane.umask = 1u << qz_dane::usage_pkix_ee;
  dane.mdpth = -1;
  dane.pdpth = -1;

  seen = reports{};
  accept_errors = false;
  owned<X509_STORE> store(X509_STORE_new());
  ASSERT_EQ(X509_STORE_add_cert(store.get(), load("p256-root").get()), 1);
  owned<X509> leaf = load("p256-leaf");
  cert_list inter = certs({"p256-inter"});
  STACK_OF(X509)* untrusted = sk_X509_new_null();
  sk_X509_push(untrusted, inter[0].get());
  owned<X509_STORE_CTX> ctx(X509_STORE_CTX_new());
  ASSERT_EQ(X509_STORE_CTX_init(ctx.get(), store.get(), leaf.get(), untrusted), 1);
  X509_VERIFY_PARAM_set_time(param_of(ctx.get()), check_time);
  X509_STORE_CTX_set_verify_cb(ctx.get(), recording_cb);
  X509_STORE_CTX_set0_dane(ctx.get(), &dane);
  // The chain as X509_verify_cert sets it up before the DANE front.
  ctx->chain = sk_X509_new_null();
  X509_up_ref(leaf.get());
  sk_X509_push(ctx->chain, leaf.get());
  ctx->num_untrusted = 1;
  EXPECT_EQ(verify_chain(ctx.get()), 0);
  EXPECT_EQ(seen.errors, (std::vector<std::pair<int, int>>{{65, 2}}));
  EXPECT_EQ(dane.pdpth, 2) << "the PKIX anchor's depth";
  sk_X509_free(untrusted);
  TOLVANE_sk_free(dane.trecs);
}

TEST_F(VfyBuildTest, PubkeyParametersNeedAChainWithParameters) {
  REQUIRE_PKI();
  STACK_OF(X509)* empty = sk_X509_new_null();
  ERR_clear_error();
  EXPECT_EQ(X509_get_pubkey_parameters(nullptr, empty), 0);
  EXPECT_EQ(ERR_GET_REASON(ERR_get_error()), X509_R_UNABLE_TO_FIND_PARAMETERS_IN_CHAIN);
  sk_X509_free(empty);
  cert_list chain = certs({"p256-leaf", "p256-inter"});
  STACK_OF(X509)* sk = sk_X509_new_null();
  for (const auto& x : chain) sk_X509_push(sk, x.get());
  EXPECT_EQ(X509_get_pubkey_parameters(nullptr, sk), 1);
  EXPECT_EQ(X509_get_pubkey_parameters(X509_get0_pubkey(chain[0].get()), sk), 1);
  sk_X509_free(sk);
}

}  // namespace
