// Fuzz target of the policy cache and tree: the first byte gives the
// verification flags, the acceptable policies and the number of
// intermediates; then records of (certificate, extension kind, length,
// DER value) put policy extensions into the leaf and intermediates of a
// chain. The check runs, its tree is walked and printed, then freed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "support/opener_fixture.h"
#include "tolvane/bio.h"
#include "tolvane/err.h"
#include "tolvane/objects.h"
#include "tolvane/x509.h"
#include "tolvane/x509_vfy.h"
#include "tolvane/x509v3.h"

namespace {

X509* named(const std::string& subject, const std::string& issuer) {
  X509* x = X509_new();
  X509_set_version(x, 2);
  for (int which = 0; which < 2; ++which) {
    X509_NAME* n = X509_NAME_new();
    const std::string& text = which == 0 ? subject : issuer;
    X509_NAME_add_entry_by_txt(n, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(text.c_str()), -1, -1,
                               0);
    if (which == 0)
      X509_set_subject_name(x, n);
    else
      X509_set_issuer_name(x, n);
    X509_NAME_free(n);
  }
  return x;
}

void walk(X509_POLICY_TREE* tree) {
  BIO* out = BIO_new(BIO_s_mem());
  for (int i = 0; i < X509_policy_tree_level_count(tree); ++i) {
    X509_POLICY_LEVEL* level = X509_policy_tree_get0_level(tree, i);
    for (int j = 0; j < X509_policy_level_node_count(level); ++j) {
      X509_POLICY_NODE* node = X509_policy_level_get0_node(level, j);
      if (node == nullptr) std::abort();
      X509_POLICY_NODE_print(out, node, 2);
      X509_policy_node_get0_parent(node);
    }
  }
  for (STACK_OF(X509_POLICY_NODE)* set : {X509_policy_tree_get0_policies(tree), X509_policy_tree_get0_user_policies(tree)}) {
    for (int i = 0; i < sk_X509_POLICY_NODE_num(set); ++i) X509_POLICY_NODE_print(out, sk_X509_POLICY_NODE_value(set, i), 0);
  }
  BIO_free(out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static qz_test::opener_copy* opener = new qz_test::opener_copy();
  frame::opener_data_scope scope(opener->base());
  if (size < 1) return 0;
  static const int nids[] = {NID_X509v3_Certificate_Policies, NID_X509v3_Policy_Mappings,
                             NID_X509v3_Policy_Constraints, NID_X509v3_Inhibit_Any_Policy};
  const unsigned head = data[0];
  const unsigned flags = ((head & 1) ? X509_V_FLAG_EXPLICIT_POLICY : 0) | ((head & 2) ? X509_V_FLAG_INHIBIT_ANY : 0) |
                         ((head & 4) ? X509_V_FLAG_INHIBIT_MAP : 0);
  const int intermediates = (head >> 4) & 3;
  // Leaf first; with bit 6 the first intermediate is self-issued.
  STACK_OF(X509)* chain = sk_X509_new_null();
  sk_X509_push(chain, named("Leaf", "CA1"));
  for (int k = 1; k <= intermediates; ++k) {
    const std::string issuer = k == intermediates ? "Root" : "CA" + std::to_string(k + 1);
    sk_X509_push(chain, named("CA" + std::to_string(k), (k == 1 && (head & 0x40)) ? "CA1" : issuer));
  }
  sk_X509_push(chain, named("Root", "Root"));
  const int certs = intermediates + 1;
  for (size_t pos = 1; pos + 3 <= size;) {
    X509* x = sk_X509_value(chain, data[pos] % certs);
    const int nid = nids[data[pos + 1] % 4];
    const size_t len = data[pos + 2];
    pos += 3;
    if (len > size - pos) break;
    ASN1_OCTET_STRING* os = ASN1_OCTET_STRING_new();
    ASN1_OCTET_STRING_set(os, data + pos, static_cast<int>(len));
    X509_EXTENSION* ext = X509_EXTENSION_create_by_NID(nullptr, nid, 0, os);
    X509_add_ext(x, ext, -1);
    X509_EXTENSION_free(ext);
    ASN1_OCTET_STRING_free(os);
    pos += len;
  }
  STACK_OF(ASN1_OBJECT)* acceptable = sk_ASN1_OBJECT_new_null();
  sk_ASN1_OBJECT_push(acceptable, OBJ_txt2obj("1.2.3.1", 1));
  sk_ASN1_OBJECT_push(acceptable, OBJ_txt2obj("1.2.3.2", 1));
  if (head & 8) sk_ASN1_OBJECT_push(acceptable, OBJ_nid2obj(NID_X509v3_Any_Policy));
  X509_POLICY_TREE* tree = nullptr;
  int explicit_policy = -1;
  const int ret = X509_policy_check(&tree, &explicit_policy, chain, acceptable, flags);
  if (ret < X509_PCY_TREE_TOO_LARGE || ret > X509_PCY_TREE_VALID || explicit_policy < 0 || explicit_policy > 1)
    std::abort();
  if (tree != nullptr && ret != X509_PCY_TREE_VALID && ret != X509_PCY_TREE_FAILURE) std::abort();
  walk(tree);
  X509_policy_tree_free(tree);
  sk_ASN1_OBJECT_pop_free(acceptable, ASN1_OBJECT_free);
  sk_X509_pop_free(chain, X509_free);
  ERR_clear_error();
  return 0;
}
