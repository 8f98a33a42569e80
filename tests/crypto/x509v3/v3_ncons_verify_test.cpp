// Name constraints through X509_verify_cert: a CA with the constraints (as
// configuration text or ready DER) signs a leaf with the names; the
// verification's result and code, and the depth it is reported at.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "crypto/x509/certtool_pki.h"
#include "support/missing_peer.h"
#include "support/opener_fixture.h"
#include "tolvane/bio.h"
#include "tolvane/conf.h"
#include "tolvane/evp.h"
#include "tolvane/objects.h"
#include "tolvane/x509.h"
#include "tolvane/x509_vfy.h"
#include "tolvane/x509v3.h"

namespace {

using qz_test::OpenerTest;
using bytes = std::vector<unsigned char>;

EVP_PKEY* read_key(const bytes& der) {
  const unsigned char* p = der.data();
  return d2i_AutoPrivateKey(nullptr, &p, static_cast<long>(der.size()));
}

void add_ext(X509* x, X509* issuer, CONF* conf, const char* name, const char* value) {
  X509V3_CTX ctx{};
  X509V3_set_ctx(&ctx, issuer, x, nullptr, nullptr, 0);
  X509V3_set_nconf(&ctx, conf);
  X509_EXTENSION* ext = X509V3_EXT_nconf(nullptr, &ctx, name, value);
  ASSERT_NE(ext, nullptr) << name << " = " << value;
  X509_add_ext(x, ext, -1);
  X509_EXTENSION_free(ext);
}

// "CN=leaf/emailAddress=u@b.c" as entries in order.
X509_NAME* name_of(const std::string& text) {
  X509_NAME* nm = X509_NAME_new();
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('/', start);
    if (end == std::string::npos) end = text.size();
    const std::string entry = text.substr(start, end - start);
    const std::size_t eq = entry.find('=');
    X509_NAME_add_entry_by_txt(nm, entry.substr(0, eq).c_str(), MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(entry.c_str() + eq + 1), -1, -1, 0);
    start = end + 1;
  }
  return nm;
}

struct signer {
  EVP_PKEY* ca_key;
  EVP_PKEY* leaf_key;
  CONF* conf;  // the sections of directory names
};

// Signed by the CA's key unless by_key is given.
X509* make_cert(const signer& s, X509* issuer, const std::string& subject, EVP_PKEY* key,
                const std::vector<std::pair<const char*, const char*>>& exts, EVP_PKEY* by_key = nullptr) {
  X509* x = X509_new();
  X509_set_version(x, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(x), issuer == nullptr ? 1 : 2);
  X509_NAME* nm = name_of(subject);
  X509_set_subject_name(x, nm);
  X509_set_issuer_name(x, issuer == nullptr ? nm : X509_get_subject_name(issuer));
  X509_NAME_free(nm);
  X509_gmtime_adj(X509_getm_notBefore(x), -3600);
  X509_gmtime_adj(X509_getm_notAfter(x), 86400);
  X509_set_pubkey(x, key);
  for (const auto& [name, value] : exts) add_ext(x, issuer == nullptr ? x : issuer, s.conf, name, value);
  EXPECT_GT(X509_sign(x, by_key != nullptr ? by_key : s.ca_key, EVP_sha256()), 0);
  return x;
}

struct verdict {
  int ok;
  int error;
  int depth;
};

verdict verify(X509* ca, X509* leaf, unsigned int hostflags = 0, X509* untrusted = nullptr,
               unsigned long flags = 0) {
  X509_STORE* store = X509_STORE_new();
  X509_STORE_add_cert(store, ca);
  STACK_OF(X509)* chain = sk_X509_new_null();
  if (untrusted != nullptr) sk_X509_push(chain, untrusted);
  X509_STORE_CTX* ctx = X509_STORE_CTX_new();
  X509_STORE_CTX_init(ctx, store, leaf, chain);
  X509_VERIFY_PARAM_set_hostflags(X509_STORE_CTX_get0_param(ctx), hostflags);
  if (flags != 0) X509_STORE_CTX_set_flags(ctx, flags);
  verdict v;
  v.ok = X509_verify_cert(ctx);
  v.error = X509_STORE_CTX_get_error(ctx);
  v.depth = X509_STORE_CTX_get_error_depth(ctx);
  X509_STORE_CTX_free(ctx);
  sk_X509_free(chain);
  X509_STORE_free(store);
  return v;
}

class NameConstraintsVerifyTest : public OpenerTest {
 protected:
  void SetUp() override {
    OpenerTest::SetUp();
    const qz_test::certtool_set set = qz_test::certtool_pki("p256");
    if (set.dir.empty()) return;
    CONF* conf = NCONF_new(nullptr);
    BIO* in = BIO_new_mem_buf("[dir_ca]\nO = Org\n", -1);
    long eline = 0;
    EXPECT_EQ(NCONF_load_bio(conf, in, &eline), 1);
    BIO_free(in);
    keys_ = {read_key(set.ca_key), read_key(set.req_key), conf};
  }
  void TearDown() override {
    EVP_PKEY_free(keys_.ca_key);
    EVP_PKEY_free(keys_.leaf_key);
    NCONF_free(keys_.conf);
    OpenerTest::TearDown();
  }
  X509* ca(const char* constraints) {
    return make_cert(keys_, nullptr, "CN=NC test CA", keys_.ca_key,
                     {{"basicConstraints", "critical,CA:TRUE"},
                      {"keyUsage", "critical,keyCertSign"},
                      {"nameConstraints", constraints}});
  }
  X509* leaf(X509* issuer, const std::string& subject, const char* alt) {
    std::vector<std::pair<const char*, const char*>> exts = {{"basicConstraints", "CA:FALSE"}};
    if (alt != nullptr) exts.emplace_back("subjectAltName", alt);
    return make_cert(keys_, issuer, subject, keys_.leaf_key, exts);
  }
  signer keys_{};
};

TEST_F(NameConstraintsVerifyTest, CodesThroughVerification) {
  QZ_REQUIRE_PEER(keys_.ca_key != nullptr, "certtool");
  const struct {
    const char* constraints;
    const char* subject;
    const char* alt;
    int error;
    unsigned int hostflags;
  } cases[] = {
      {"permitted;DNS:b.c", "CN=leaf", "DNS:a.b.c", 0, 0},
      {"permitted;DNS:b.c", "CN=leaf", "DNS:a.c", 47, 0},
      {"excluded;DNS:x.b.c", "CN=leaf", "DNS:y.x.b.c", 48, 0},
      {"permitted;email:b.c", "CN=leaf/emailAddress=u@c.d", nullptr, 47, 0},
      {"permitted;dirName:dir_ca", "O=Org/CN=leaf", nullptr, 0, 0},
      {"permitted;dirName:dir_ca", "O=Other/CN=leaf", nullptr, 47, 0},
      {"permitted;IP:10.0.0.0/255.0.0.0", "CN=leaf", "IP:11.0.0.1", 47, 0},
      {"permitted;otherName:1.2.3.4;UTF8:x", "CN=leaf", "otherName:1.2.3.4;UTF8:y", 51, 0},
      {"permitted;email:b.c", "CN=leaf", "email:no-at-sign", 53, 0},
      // A subtree with a minimum of 0 written out.
      {"DER:300CA00A30088203622E63800100", "CN=leaf", "DNS:a.b.c", 49, 0},
      // The common name counts only without DNS alternative names (or
      // when the flags ask for it), and never under "never check subject".
      {"permitted;DNS:b.c", "CN=a.c.d", nullptr, 47, 0},
      {"permitted;DNS:b.c", "CN=a.c.d", "IP:10.0.0.1", 47, 0},
      {"permitted;DNS:b.c", "CN=a.c.d", "DNS:a.b.c", 0, 0},
      {"permitted;DNS:b.c", "CN=a.c.d", "DNS:a.b.c", 47, X509_CHECK_FLAG_ALWAYS_CHECK_SUBJECT},
      {"permitted;DNS:b.c", "CN=a.c.d", nullptr, 0, X509_CHECK_FLAG_NEVER_CHECK_SUBJECT},
  };
  for (const auto& c : cases) {
    X509* issuer = ca(c.constraints);
    X509* x = leaf(issuer, c.subject, c.alt);
    const verdict v = verify(issuer, x, c.hostflags);
    EXPECT_EQ(v.ok, c.error == 0 ? 1 : 0) << c.constraints << " " << c.subject;
    EXPECT_EQ(v.error, c.error) << c.constraints << " " << c.subject;
    if (c.error != 0) {
      EXPECT_EQ(v.depth, 0) << c.constraints << " " << c.subject;
    }
    X509_free(x);
    X509_free(issuer);
  }
}

TEST_F(NameConstraintsVerifyTest, ProxySubjectNames) {
  QZ_REQUIRE_PEER(keys_.ca_key != nullptr, "certtool");
  X509* issuer = ca("permitted;dirName:dir_ca");
  X509* ee = leaf(issuer, "O=Org/CN=ee", nullptr);
  const struct {
    const char* subject;
    int error;
  } cases[] = {
      {"O=Org/CN=ee/CN=proxy", 0},
      {"O=Org/CN=ee/O=proxy", 72},
      {"O=Org/CN=other/CN=proxy", 72},
      {"O=Org/CN=proxy", 72},
  };
  for (const auto& c : cases) {
    X509* proxy = make_cert(keys_, ee, c.subject, keys_.leaf_key,
                            {{"proxyCertInfo", "critical,language:id-ppl-inheritAll"}}, keys_.leaf_key);
    const verdict v = verify(issuer, proxy, 0, ee, X509_V_FLAG_ALLOW_PROXY_CERTS);
    EXPECT_EQ(v.error, c.error) << c.subject;
    if (c.error != 0) {
      EXPECT_EQ(v.depth, 0) << c.subject;
    }
    X509_free(proxy);
  }
  X509_free(ee);
  X509_free(issuer);
}

}  // namespace
