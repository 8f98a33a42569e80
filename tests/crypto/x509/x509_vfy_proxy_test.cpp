// Proxy certificates inside X509_verify_cert: made here under the certtool
// chain (the end-entity certificate signs them), allowed only with flag
// 0x40, their path length, and no CA above a proxy.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "support/opener_fixture.h"
#include "tests/crypto/x509/x509_vfy_run.h"
#include "tolvane/conf.h"
#include "tolvane/evp.h"
#include "tolvane/objects.h"
#include "tolvane/x509.h"
#include "tolvane/x509_vfy.h"
#include "tolvane/x509v3.h"

namespace {

using namespace x509_vfy_test;

using VfyProxyTest = qz_test::OpenerTest;

// Builds proxy certificates in memory and checks which chains through them verify and which error
// each refused one reports. make_proxy signs a certificate with the key of the one above it, and
// verify_proxy runs one verification against p256-root, returning the outcome with the errors the
// callback recorded. Every proxy carries the public key of p256-root2, so a proxy below another
// proxy has to be signed with that key. The flags reach the context through a global, and the
// errors come back through the shared seen, so verifications must run one after another.
constexpr unsigned long allow_proxy_certs = 0x40;

// A proxy certificate of the issuer: its subject the issuer's with one more
// common name, proxyCertInfo from the configuration text pci.
owned<X509> make_proxy(X509* issuer, EVP_PKEY* issuer_key, const char* pci, long serial) {
  owned<X509> x(X509_new());
  EXPECT_EQ(X509_set_version(x.get(), 2), 1);
  ASN1_INTEGER_set(X509_get_serialNumber(x.get()), serial);
  EXPECT_EQ(X509_set_issuer_name(x.get(), X509_get_subject_name(issuer)), 1);
  // A copy, because the name returned by X509_get_subject_name belongs to the issuer and the entry
  // added below would otherwise change the issuer itself.
  X509_NAME* subject = X509_NAME_dup(X509_get_subject_name(issuer));
  const std::string cn = "proxy " + std::to_string(serial);
  EXPECT_EQ(X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(cn.c_str()),
                                       -1, -1, 0),
            1);
  EXPECT_EQ(X509_set_subject_name(x.get(), subject), 1);
  X509_NAME_free(subject);
  // One day either side of the fixed time that run() verifies at, so the result does not depend on
  // the clock.
  ASN1_TIME_set(X509_getm_notBefore(x.get()), check_time - 86400);
  ASN1_TIME_set(X509_getm_notAfter(x.get()), check_time + 86400);
  const owned<EVP_PKEY> own = load_key("p256-root2");
  EXPECT_EQ(X509_set_pubkey(x.get(), own.get()), 1);
  // The method reads text only with a configuration at hand (for sections).
  CONF* conf = NCONF_new(nullptr);
  X509V3_CTX v3;
  X509V3_set_ctx(&v3, issuer, x.get(), nullptr, nullptr, 0);
  X509V3_set_nconf(&v3, conf);
  X509_EXTENSION* ext = X509V3_EXT_nconf_nid(conf, &v3, NID_Proxy_Certificate_Information_Extension, pci);
  NCONF_free(conf);
  EXPECT_NE(ext, nullptr) << pci;
  EXPECT_EQ(X509_add_ext(x.get(), ext, -1), 1);
  X509_EXTENSION_free(ext);
  // Signed last, since the signature covers the names, dates, key and extension set above.
  // X509_sign returns the signature's length, hence the test for more than 0.
  EXPECT_GT(X509_sign(x.get(), issuer_key, EVP_sha256()), 0);
  return x;
}

// Sets no path length. ProxyPathLength appends one, giving for example
// "critical,language:id-ppl-inheritAll,pathlen:0".
constexpr const char* inherit_all = "critical,language:id-ppl-inheritAll";

struct proxy_outcome {
  outcome o;
  std::vector<std::pair<int, int>> errors;
};

// A global because setup_fn is a plain function pointer and cannot carry the flags itself.
unsigned long proxy_flags = 0;
void set_proxy_flags(X509_STORE_CTX* ctx) { X509_STORE_CTX_set_flags(ctx, proxy_flags); }

proxy_outcome verify_proxy(X509* target, std::vector<owned<X509>> untrusted, unsigned long flags,
                           bool accept = false) {
  proxy_flags = flags;
  // run() clears seen at its start and the callback fills it, so the errors are copied out only
  // afterwards, before the next run wipes them.
  const outcome o = run(target, untrusted, certs({"p256-root"}), set_proxy_flags, accept);
  return {o, seen.errors};
}

TEST_F(VfyProxyTest, AProxyOfTheLeafNeedsTheFlag) {
  REQUIRE_PKI();
  owned<X509> leaf = load("p256-leaf");
  const owned<EVP_PKEY> leaf_key = load_key("p256-leaf");
  owned<X509> proxy = make_proxy(leaf.get(), leaf_key.get(), inherit_all, 100);
  ASSERT_EQ(X509_check_purpose(proxy.get(), -1, 0), 1);
  ASSERT_NE(X509_get_extension_flags(proxy.get()) & EXFLAG_PROXY, 0u);

  proxy_outcome p = verify_proxy(proxy.get(), certs({"p256-leaf", "p256-inter"}), allow_proxy_certs);
  EXPECT_EQ(p.o.result, 1);
  EXPECT_TRUE(p.errors.empty());
  // Proxy, leaf, intermediate and root.
  EXPECT_EQ(p.o.chain.size(), 4u);

  p = verify_proxy(proxy.get(), certs({"p256-leaf", "p256-inter"}), 0);
  EXPECT_EQ(p.o.result, 0);
  EXPECT_EQ(p.errors, (std::vector<std::pair<int, int>>{{40, 0}}));
  // The callback now accepts the error, so verification succeeds, yet the same single error is
  // still recorded at the proxy, depth 0.
  p = verify_proxy(proxy.get(), certs({"p256-leaf", "p256-inter"}), 0, true);
  EXPECT_EQ(p.o.result, 1);
  EXPECT_EQ(p.errors, (std::vector<std::pair<int, int>>{{40, 0}}));
}

TEST_F(VfyProxyTest, ProxyPathLength) {
  REQUIRE_PKI();
  owned<X509> leaf = load("p256-leaf");
  const owned<EVP_PKEY> leaf_key = load_key("p256-leaf");
  const owned<EVP_PKEY> proxy_key = load_key("p256-root2");
  // The limit sits in the first proxy, at depth 1, and counts the proxies below it. The second
  // proxy is one such, so 0 is exceeded and gives 38 at depth 1, while 1 is just enough; code 0
  // stands for a pass.
  for (const auto& [pathlen, code] : {std::pair{0, 38}, std::pair{1, 0}}) {
    const std::string pci = std::string(inherit_all) + ",pathlen:" + std::to_string(pathlen);
    owned<X509> first = make_proxy(leaf.get(), leaf_key.get(), pci.c_str(), 101);
    owned<X509> second = make_proxy(first.get(), proxy_key.get(), inherit_all, 102);
    std::vector<owned<X509>> untrusted = certs({"p256-leaf", "p256-inter"});
    // Moved only after the second proxy has been made, which needs the first one's subject name.
    untrusted.push_back(std::move(first));
    const proxy_outcome p = verify_proxy(second.get(), std::move(untrusted), allow_proxy_certs);
    EXPECT_EQ(p.o.chain.size(), 5u) << pathlen;
    if (code == 0) {
      EXPECT_EQ(p.o.result, 1) << pathlen;
      EXPECT_TRUE(p.errors.empty()) << pathlen;
    } else {
      EXPECT_EQ(p.o.result, 0) << pathlen;
      EXPECT_EQ(p.errors, (std::vector<std::pair<int, int>>{{code, 1}})) << pathlen;
    }
  }
}

TEST_F(VfyProxyTest, ACaAboveAProxyIsRefused) {
  REQUIRE_PKI();
  // A CA whose key usage allows signing, so it is found as the proxy's issuer.
  owned<X509> ca = load("inter-ds");
  const owned<EVP_PKEY> ca_key = load_key("p256-inter");
  owned<X509> proxy = make_proxy(ca.get(), ca_key.get(), inherit_all, 103);
  // The flag is set, so the refusal comes from the CA at depth 1 and not from the proxy at depth
  // 0.
  const proxy_outcome p = verify_proxy(proxy.get(), certs({"inter-ds"}), allow_proxy_certs);
  EXPECT_EQ(p.o.result, 0);
  EXPECT_EQ(p.errors, (std::vector<std::pair<int, int>>{{37, 1}}));
  EXPECT_EQ(p.o.chain.size(), 3u);
}

}  // namespace
