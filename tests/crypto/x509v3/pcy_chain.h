// Chains for the policy tests: certificates named by their common names,
// each with the extensions of its configuration text (and raw DER values
// for what the text cannot say), signed by one P-256 key; and the outcome
// of the policy check over a chain as text.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tolvane/asn1.h"
#include "tolvane/bio.h"
#include "tolvane/conf.h"
#include "tolvane/crypto.h"
#include "tolvane/ec.h"
#include "tolvane/evp.h"
#include "tolvane/objects.h"
#include "tolvane/x509.h"
#include "tolvane/x509_vfy.h"
#include "tolvane/x509v3.h"

namespace qz_test::pcy {

using bytes = std::vector<unsigned char>;

// Turns lists of cert_spec into signed certificates and reduces a policy check over them to a
// value that tests can compare. make_chain loads the configuration sections, has make_cert build
// each certificate with the one key from p256_key, and puts the leaf in front. check() converts
// the acceptable policies to OIDs, runs X509_policy_check and copies what it finds into an
// outcome, so nothing in the result points into the freed tree.
struct cert_spec {
  std::string name;
  std::string issuer;  // empty: the certificate's own name
  std::vector<std::pair<std::string, std::string>> ext;  // configuration text pairs
  // The empty default lets a spec stop after ext; one that sets ca must write out raw first, as in
  // {name, issuer, ext, {}, false}.
  std::vector<std::pair<int, bytes>> raw = {};  // (NID, DER of the value), not critical
  bool ca = true;
};

struct pkey_free {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
using pkey_ptr = std::unique_ptr<EVP_PKEY, pkey_free>;

// The curve can be set only after EVP_PKEY_keygen_init has chosen the operation. A failed step is
// recorded as a test failure and may leave the returned pointer null.
inline pkey_ptr p256_key() {
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_EC, nullptr);
  EVP_PKEY* key = nullptr;
  EXPECT_EQ(EVP_PKEY_keygen_init(ctx), 1);
  EXPECT_GT(EVP_PKEY_CTX_set_ec_paramgen_curve_nid(ctx, NID_prime256v1), 0);
  EXPECT_EQ(EVP_PKEY_keygen(ctx, &key), 1);
  EVP_PKEY_CTX_free(ctx);
  return pkey_ptr(key);
}

// The caller owns the name. A length of -1 takes the string up to its terminating zero.
inline X509_NAME* cn(const std::string& name) {
  X509_NAME* n = X509_NAME_new();
  X509_NAME_add_entry_by_txt(n, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(name.c_str()), -1, -1,
                             0);
  return n;
}

// The policies' text needs a configuration, if only an empty one.
inline X509* make_cert(const cert_spec& spec, EVP_PKEY* key, long serial, CONF* conf) {
  X509* x = X509_new();
  // Version numbers are encoded from zero, so 2 means X.509 v3, the version that allows
  // extensions.
  X509_set_version(x, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(x), serial);
  X509_NAME* subject = cn(spec.name);
  X509_NAME* issuer = cn(spec.issuer.empty() ? spec.name : spec.issuer);
  X509_set_subject_name(x, subject);
  X509_set_issuer_name(x, issuer);
  // The setters above copied both names, so the originals are freed here.
  X509_NAME_free(subject);
  X509_NAME_free(issuer);
  X509_gmtime_adj(X509_getm_notBefore(x), -86400);
  X509_gmtime_adj(X509_getm_notAfter(x), 86400L * 365);
  X509_set_pubkey(x, key);
  X509V3_CTX ctx = {};
  X509V3_set_ctx(&ctx, nullptr, x, nullptr, nullptr, 0);
  X509V3_set_nconf(&ctx, conf);
  // The two standard extensions come first, then the spec's. Nothing here rejects a repeated name,
  // which is how tests make a certificate with two certificatePolicies extensions.
  std::vector<std::pair<std::string, std::string>> exts = {
      {"basicConstraints", spec.ca ? "critical,CA:TRUE" : "CA:FALSE"},
      {"keyUsage", spec.ca ? "keyCertSign, cRLSign" : "digitalSignature"}};
  exts.insert(exts.end(), spec.ext.begin(), spec.ext.end());
  for (const auto& [name, value] : exts) {
    X509_EXTENSION* ext = X509V3_EXT_nconf(conf, &ctx, name.c_str(), value.c_str());
    EXPECT_NE(ext, nullptr) << name << " = " << value;
    // The failure is already recorded, so the certificate is still finished without this
    // extension.
    if (ext == nullptr) continue;
    X509_add_ext(x, ext, -1);
    // X509_add_ext stores a copy and leaves this one to the caller.
    X509_EXTENSION_free(ext);
  }
  for (const auto& [nid, der] : spec.raw) {
    ASN1_OCTET_STRING* os = ASN1_OCTET_STRING_new();
    ASN1_OCTET_STRING_set(os, der.data(), static_cast<int>(der.size()));
    X509_EXTENSION* ext = X509_EXTENSION_create_by_NID(nullptr, nid, 0, os);
    X509_add_ext(x, ext, -1);
    X509_EXTENSION_free(ext);
    ASN1_OCTET_STRING_free(os);
  }
  // Signing comes last because the signature covers all the fields and extensions set above. The
  // same key is the subject key of each certificate, so it fits as the issuer's key too.
  EXPECT_GT(X509_sign(x, key, EVP_sha256()), 0);
  return x;
}

struct chain_free {
  void operator()(STACK_OF(X509)* sk) const { sk_X509_pop_free(sk, X509_free); }
};
using chain_ptr = std::unique_ptr<STACK_OF(X509), chain_free>;

// The certificates given trust anchor first, as a chain leaf first;
// sections: configuration text whose sections the extension values name.
inline chain_ptr make_chain(const std::vector<cert_spec>& root_first, EVP_PKEY* key, const char* sections = "") {
  CONF* conf = NCONF_new(nullptr);
  BIO* in = BIO_new_mem_buf(sections, -1);
  long eline = 0;
  EXPECT_EQ(NCONF_load_bio(conf, in, &eline), 1) << "line " << eline;
  BIO_free(in);
  chain_ptr chain(sk_X509_new_null());
  long serial = 1;
  // Each certificate goes in at index 0: specs Root, CA1, Leaf get serials 1, 2, 3 and end up as
  // Leaf, CA1, Root.
  for (const cert_spec& spec : root_first) sk_X509_unshift(chain.get(), make_cert(spec, key, serial++, conf));
  NCONF_free(conf);
  return chain;
}

// The last argument forces the numeric form, so a policy with a registered name still prints as
// digits.
inline std::string dotted(const ASN1_OBJECT* obj) {
  char buf[128];
  OBJ_obj2txt(buf, sizeof buf, obj, 1);
  return buf;
}

// Sorted so that outcomes do not depend on node order; duplicates are kept and would show up in a
// comparison.
inline std::vector<std::string> policies_of(const STACK_OF(X509_POLICY_NODE)* nodes) {
  std::vector<std::string> out;
  for (int i = 0; i < sk_X509_POLICY_NODE_num(nodes); ++i)
    out.push_back(dotted(X509_policy_node_get0_policy(sk_X509_POLICY_NODE_value(nodes, i))));
  std::sort(out.begin(), out.end());
  return out;
}

struct outcome {
  int ret = 0;
  int explicit_policy = 0;
  bool tree = false;
  std::vector<std::string> auth;  // sorted; "2.5.29.32.0" is anyPolicy
  std::vector<std::string> user;
  bool operator==(const outcome&) const = default;
};

// Lets GoogleTest print both outcomes in readable form when they differ.
inline std::ostream& operator<<(std::ostream& os, const outcome& o) {
  os << "{ret " << o.ret << ", explicit " << o.explicit_policy << ", tree " << o.tree << ", auth [";
  for (const auto& s : o.auth) os << s << ' ';
  os << "], user [";
  for (const auto& s : o.user) os << s << ' ';
  return os << "]}";
}

struct oids_free {
  void operator()(STACK_OF(ASN1_OBJECT)* sk) const { sk_ASN1_OBJECT_pop_free(sk, ASN1_OBJECT_free); }
};
using oids_ptr = std::unique_ptr<STACK_OF(ASN1_OBJECT), oids_free>;

inline oids_ptr oids(const std::vector<std::string>& texts) {
  oids_ptr sk(sk_ASN1_OBJECT_new_null());
  for (const auto& t : texts) sk_ASN1_OBJECT_push(sk.get(), OBJ_txt2obj(t.c_str(), 1));
  return sk;
}

inline outcome check(STACK_OF(X509)* chain, unsigned int flags, const std::vector<std::string>& acceptable) {
  outcome o;
  X509_POLICY_TREE* tree = nullptr;
  oids_ptr policies = oids(acceptable);
  // An empty list is passed as null, meaning no acceptable policies were given, and not as an
  // empty stack.
  o.ret = X509_policy_check(&tree, &o.explicit_policy, chain, acceptable.empty() ? nullptr : policies.get(), flags);
  o.tree = tree != nullptr;
  // The node stacks belong to the tree, so their policies are copied to strings before it is
  // freed. Without a tree the accessors get null and both lists stay empty.
  o.auth = policies_of(X509_policy_tree_get0_policies(tree));
  o.user = policies_of(X509_policy_tree_get0_user_policies(tree));
  X509_policy_tree_free(tree);
  return o;
}

}  // namespace qz_test::pcy
