// Revocation with CRLs made by NSS's crlutil: our decision beside
// vfychain's (-pp, CRLs imported into a throwaway database) over the same
// certificates, CRLs and time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/missing_peer.h"
#include "support/opener_fixture.h"
#include "tests/crypto/x509/nss_pki.h"

namespace {

using namespace x509_nss_test;
using x509_vfy_crl_test::owned;
using VfyNssCrlTest = qz_test::OpenerTest;

struct verdict {
  int result;
  int error;
};

verdict ours(const std::string& leaf, const std::vector<std::string>& crls, unsigned long flags) {
  owned<X509_STORE> store(X509_STORE_new());
  X509_STORE_add_cert(store.get(), cert("NSSCrlRoot").get());
  STACK_OF(X509)* chain = sk_X509_new_null();
  sk_X509_push(chain, cert("NSSCrlSub").release());
  STACK_OF(X509_CRL)* given = sk_X509_CRL_new_null();
  for (const auto& name : crls) sk_X509_CRL_push(given, crl(name).release());
  owned<X509> target = cert(leaf);
  owned<X509_STORE_CTX> ctx(X509_STORE_CTX_new());
  EXPECT_EQ(X509_STORE_CTX_init(ctx.get(), store.get(), target.get(), chain), 1);
  X509_STORE_CTX_set0_crls(ctx.get(), given);
  X509_STORE_CTX_set_flags(ctx.get(), flags);
  X509_STORE_CTX_set_time(ctx.get(), 0, check_time());
  const verdict v{X509_verify_cert(ctx.get()), X509_STORE_CTX_get_error(ctx.get())};
  ctx.reset();
  sk_X509_CRL_pop_free(given, X509_CRL_free);
  sk_X509_pop_free(chain, X509_free);
  return v;
}

// vfychain with the CRLs in a fresh database, checking the leaf or the
// whole chain against CRLs.
bool nss_accepts(const std::string& leaf, const std::vector<std::string>& crls, bool whole_chain) {
  const std::string d = nss_dir();
  const std::string db = d + "verify_db";
  EXPECT_TRUE(run_quiet("rm -rf " + db + " && mkdir " + db + " && certutil -N -d sql:" + db + " --empty-password"));
  for (const auto& name : crls) EXPECT_TRUE(run_quiet("crlutil -I -d sql:" + db + " -B -i " + d + name + ".crl"));
  // NSS's "chain" test covers the CAs; the leaf has its own.
  const std::string check = " -m crl -s failIfNoInfo";
  const std::string command = "timeout 30 vfychain -pp -d sql:" + db + " -b " + vfychain_time() + " -u 1 -g leaf" +
                              check + (whole_chain ? " -g chain" + check : "") + " " + d + leaf + ".der " + d +
                              "NSSCrlSub.der -t " + d + "NSSCrlRoot.der";
  return run_quiet(command);
}

TEST_F(VfyNssCrlTest, DecisionsAgreeWithVfychain) {
  QZ_REQUIRE_PEER(!nss_dir().empty(), "certtool, NSS certutil and crlutil");
  QZ_REQUIRE_PEER(qz_test::program_at_hand("vfychain"), "NSS vfychain");
  constexpr unsigned long leaf_only = X509_V_FLAG_CRL_CHECK;
  constexpr unsigned long all = X509_V_FLAG_CRL_CHECK | X509_V_FLAG_CRL_CHECK_ALL;
  struct crl_case {
    const char* leaf;
    std::vector<std::string> crls;
    unsigned long flags;
    int error;
  };
  const crl_case cases[] = {
      {"good", {"sub_crl"}, leaf_only, 0},
      {"revoked", {"sub_crl"}, leaf_only, 23},
      {"good", {"sub_crl_both"}, leaf_only, 23},
      {"revoked", {"sub_crl_none"}, leaf_only, 0},
      {"good", {"sub_crl", "root_crl"}, all, 0},
      {"good", {"sub_crl", "root_crl_sub"}, all, 23},
      {"revoked", {"sub_crl", "root_crl"}, all, 23},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.leaf) + " " + c.crls.back() + (c.flags == all ? ", whole chain" : ""));
    const verdict v = ours(c.leaf, c.crls, c.flags);
    EXPECT_EQ(v.result, c.error == 0 ? 1 : 0);
    EXPECT_EQ(v.error, c.error);
    EXPECT_EQ(nss_accepts(c.leaf, c.crls, c.flags == all), c.error == 0);
  }
  // Where they differ: vfychain takes a leaf without any CRL for
  // unrevoked even with failIfNoInfo, a CRL check here needs a CRL (3).
  EXPECT_TRUE(nss_accepts("good", {}, false));
  EXPECT_EQ(ours("good", {}, leaf_only).error, 3);
}

// crlutil writes the CRL number it is given as the bare octets of the
// value, not as an INTEGER; both verifiers still use the CRL.
TEST_F(VfyNssCrlTest, ACrlNumberThatIsNoIntegerStillCounts) {
  QZ_REQUIRE_PEER(!nss_dir().empty(), "certtool, NSS certutil and crlutil");
  QZ_REQUIRE_PEER(qz_test::program_at_hand("vfychain"), "NSS vfychain");
  const bytes der = x509_test::read_bytes(nss_dir() + "sub_crl_numbered.crl");
  const bytes bare = {0x06, 0x03, 0x55, 0x1d, 0x14, 0x04, 0x01, 0x01};  // cRLNumber, OCTET STRING 01
  ASSERT_NE(std::search(der.begin(), der.end(), bare.begin(), bare.end()), der.end());
  for (const char* leaf : {"good", "revoked"}) {
    SCOPED_TRACE(leaf);
    const verdict v = ours(leaf, {"sub_crl_numbered"}, X509_V_FLAG_CRL_CHECK);
    EXPECT_EQ(v.error, std::string(leaf) == "good" ? 0 : 23);
    EXPECT_EQ(nss_accepts(leaf, {"sub_crl_numbered"}, false), v.result == 1);
  }
}

}  // namespace
