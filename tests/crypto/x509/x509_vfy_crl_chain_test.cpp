// Revocation inside X509_verify_cert: the accept or reject decision beside
// certtool --verify --load-crl over the same files, CRLs from the store,
// and the CRL issuer's own path in a child context.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/missing_peer.h"
#include "support/opener_fixture.h"
#include "tests/crypto/x509/vfy_crl_fixtures.h"
#include "tolvane/asn1.h"
#include "tolvane/x509.h"
#include "tolvane/x509_vfy.h"

namespace {

using namespace x509_vfy_crl_test;
using VfyCrlChainTest = qz_test::OpenerTest;

struct verdict {
  int result;
  int error;
};

// The leaf under the trusted root, with the untrusted certificates and the
// CRLs given to the context (or put in the store), a day after the CRLs.
verdict verify(const std::string& leaf, const std::vector<std::string>& crls, unsigned long flags,
               const std::vector<std::string>& untrusted = {"sub"}, bool crls_in_store = false) {
  owned<X509_STORE> store(X509_STORE_new());
  X509_STORE_add_cert(store.get(), cert("root").get());
  STACK_OF(X509)* chain = sk_X509_new_null();
  for (const auto& name : untrusted) sk_X509_push(chain, cert(name).release());
  STACK_OF(X509_CRL)* given = sk_X509_CRL_new_null();
  for (const auto& name : crls) {
    if (crls_in_store) {
      X509_STORE_add_crl(store.get(), crl(name).get());
    } else {
      sk_X509_CRL_push(given, crl(name).release());
    }
  }
  owned<X509> target = cert(leaf);
  owned<X509_STORE_CTX> ctx(X509_STORE_CTX_new());
  EXPECT_EQ(X509_STORE_CTX_init(ctx.get(), store.get(), target.get(), chain), 1);
  X509_STORE_CTX_set0_crls(ctx.get(), given);
  X509_STORE_CTX_set_flags(ctx.get(), flags);
  struct tm tm = {};
  EXPECT_EQ(ASN1_TIME_to_tm(X509_CRL_get0_lastUpdate(crl("crl1").get()), &tm), 1);
  X509_STORE_CTX_set_time(ctx.get(), 0, timegm(&tm) + 86400);
  const verdict v{X509_verify_cert(ctx.get()), X509_STORE_CTX_get_error(ctx.get())};
  ctx.reset();
  sk_X509_CRL_pop_free(given, X509_CRL_free);
  sk_X509_pop_free(chain, X509_free);
  return v;
}

// certtool's decision over the same chain and CRLs.
bool certtool_accepts(const std::string& leaf, const std::vector<std::string>& crls) {
  const std::string d = fixture_dir();
  const std::string chain = d + "chain.pem";
  bytes pems = x509_test::read_bytes(d + leaf + ".pem");
  const bytes sub = x509_test::read_bytes(d + "sub.pem");
  pems.insert(pems.end(), sub.begin(), sub.end());
  x509_test::write_bytes(chain, pems);
  std::string load;
  if (!crls.empty()) {
    bytes all;
    for (const auto& name : crls) {
      EXPECT_TRUE(run_quiet("certtool --crl-info --inder --infile " + d + name + ".der --outfile " + d + name +
                            ".crl.pem"));
      const bytes pem = x509_test::read_bytes(d + name + ".crl.pem");
      all.insert(all.end(), pem.begin(), pem.end());
    }
    x509_test::write_bytes(d + "crls.pem", all);
    load = " --load-crl " + d + "crls.pem";
  }
  const std::string out = d + "certtool_verify.txt";
  std::system(("certtool --verify --load-ca-certificate " + d + "root.pem" + load + " --infile " + chain + " > " +
               out + " 2>&1")
                  .c_str());
  const bytes text = x509_test::read_bytes(out);
  return std::string(text.begin(), text.end()).find("Chain verification output: Verified.") != std::string::npos;
}

TEST_F(VfyCrlChainTest, AcceptsAndRejectsAsCerttoolDoes) {
  QZ_REQUIRE_PEER(!fixture_dir().empty(), "certtool and python3-asn1crypto");
  constexpr unsigned long leaf_only = X509_V_FLAG_CRL_CHECK;
  constexpr unsigned long all = X509_V_FLAG_CRL_CHECK | X509_V_FLAG_CRL_CHECK_ALL;
  struct chain_case {
    const char* leaf;
    std::vector<std::string> crls;
    unsigned long flags;
    int error;
  };
  const std::vector<chain_case> cases = {
      {"good", {"crl1"}, leaf_only, 0},
      {"revoked", {"crl1"}, leaf_only, 23},
      {"good", {"crl2"}, leaf_only, 23},
      {"good", {"crl1", "root_crl"}, all, 0},
      {"good", {"crl1", "root_crl_sub"}, all, 23},
      {"revoked", {"crl1", "root_crl"}, all, 23},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.leaf) + " " + c.crls[0] + " flags " + std::to_string(c.flags));
    const verdict v = verify(c.leaf, c.crls, c.flags);
    EXPECT_EQ(v.result, c.error == 0 ? 1 : 0);
    EXPECT_EQ(v.error, c.error);
    EXPECT_EQ(certtool_accepts(c.leaf, c.crls), c.error == 0);
  }
  // Where they differ: certtool takes a chain without any CRL for
  // unrevoked, a CRL check here needs a CRL (code 3).
  EXPECT_TRUE(certtool_accepts("good", {}));
  EXPECT_EQ(verify("good", {}, leaf_only).error, 3);
  // Without the flag no CRL is looked at.
  EXPECT_EQ(verify("revoked", {"crl1"}, 0).result, 1);
}

TEST_F(VfyCrlChainTest, TheStoreLookupsProvideCrls) {
  QZ_REQUIRE_PEER(!fixture_dir().empty(), "certtool and python3-asn1crypto");
  EXPECT_EQ(verify("good", {"crl1"}, X509_V_FLAG_CRL_CHECK, {"sub"}, true).result, 1);
  const verdict v = verify("revoked", {"crl1"}, X509_V_FLAG_CRL_CHECK, {"sub"}, true);
  EXPECT_EQ(v.result, 0);
  EXPECT_EQ(v.error, 23);
}

TEST_F(VfyCrlChainTest, ACrlIssuerOffTheChainIsVerifiedOnItsOwn) {
  QZ_REQUIRE_PEER(!fixture_dir().empty(), "certtool and python3-asn1crypto");
  constexpr unsigned long extended = X509_V_FLAG_CRL_CHECK | X509_V_FLAG_EXTENDED_CRL_SUPPORT;
  // The rekeyed "CRL Sub" leads to the same root: its CRL counts.
  const std::vector<std::string> rekeyed{"sub", "sub_rekeyed"};
  EXPECT_EQ(verify("good", {"rekeyed_crl"}, extended, rekeyed).result, 1);
  verdict v = verify("revoked", {"rekeyed_crl"}, extended, rekeyed);
  EXPECT_EQ(v.result, 0);
  EXPECT_EQ(v.error, 23);
  // Its own path is checked against CRLs too when every certificate is.
  v = verify("good", {"rekeyed_crl", "root_crl"}, extended | X509_V_FLAG_CRL_CHECK_ALL, rekeyed);
  EXPECT_EQ(v.result, 1);
  v = verify("good", {"rekeyed_crl", "root_crl_sub"}, extended | X509_V_FLAG_CRL_CHECK_ALL, rekeyed);
  EXPECT_EQ(v.result, 0);
  EXPECT_EQ(v.error, 23);
  // A self-signed "CRL Sub" leads nowhere.
  v = verify("good", {"alone_crl"}, extended, {"sub", "sub_alone"});
  EXPECT_EQ(v.result, 0);
  EXPECT_EQ(v.error, 54);
  // Without extended support such a CRL is not found at all.
  v = verify("good", {"rekeyed_crl"}, X509_V_FLAG_CRL_CHECK, rekeyed);
  EXPECT_EQ(v.error, 3);
}

}  // namespace
