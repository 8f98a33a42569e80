// The policy check of a chain (RFC 5280 6.1): the tree is set up and
// evaluated, then the authority- and user-constrained policy sets are
// taken from it.
#include "crypto/x509v3/pcy_local.h"
#include "tolvane/objects.h"

namespace {

bool add_auth_node(STACK_OF(X509_POLICY_NODE)** nodes, X509_POLICY_NODE* node) {
  if (*nodes == nullptr && (*nodes = policy_node_cmp_new()) == nullptr) return false;
  if (sk_X509_POLICY_NODE_find(*nodes, node) >= 0) return true;
  return sk_X509_POLICY_NODE_push(*nodes, node) != 0;
}

// The nodes hanging under an unbroken line of anyPolicy nodes from the top.
// With an anyPolicy node at the bottom, that node is the authority set and
// the nodes gathered go into *working instead. False on a memory failure.
bool authority_set(X509_POLICY_TREE* tree, STACK_OF(X509_POLICY_NODE)** working) {
  const X509_POLICY_LEVEL* bottom = tree->levels + tree->nlevel - 1;
  STACK_OF(X509_POLICY_NODE)** into = &tree->auth_policies;
  if (bottom->anyPolicy != nullptr) {
    if (!add_auth_node(&tree->auth_policies, bottom->anyPolicy)) return false;
    into = working;
  }
  for (int i = 1; i < tree->nlevel; ++i) {
    const X509_POLICY_NODE* any = tree->levels[i - 1].anyPolicy;
    if (any == nullptr) break;
    const X509_POLICY_LEVEL* level = tree->levels + i;
    for (int j = 0; j < sk_X509_POLICY_NODE_num(level->nodes); ++j) {
      X509_POLICY_NODE* node = sk_X509_POLICY_NODE_value(level->nodes, j);
      if (node->parent == any && !add_auth_node(into, node)) return false;
    }
  }
  if (into == &tree->auth_policies) *working = tree->auth_policies;
  return true;
}

// The acceptable policies found in the authority set; one that only the
// bottom anyPolicy covers gets an extra node of its own.
bool user_set(X509_POLICY_TREE* tree, STACK_OF(ASN1_OBJECT)* policies, STACK_OF(X509_POLICY_NODE)* auth) {
  if (policies == nullptr || sk_ASN1_OBJECT_num(policies) <= 0) return true;
  for (int i = 0; i < sk_ASN1_OBJECT_num(policies); ++i) {
    if (OBJ_obj2nid(sk_ASN1_OBJECT_value(policies, i)) == NID_X509v3_Any_Policy) {
      tree->flags |= POLICY_FLAG_ANY_POLICY;
      return true;
    }
  }
  X509_POLICY_NODE* any = tree->levels[tree->nlevel - 1].anyPolicy;
  for (int i = 0; i < sk_ASN1_OBJECT_num(policies); ++i) {
    const ASN1_OBJECT* oid = sk_ASN1_OBJECT_value(policies, i);
    X509_POLICY_NODE* node = auth != nullptr ? tree_find_sk(auth, oid) : nullptr;
    if (node == nullptr) {
      if (any == nullptr) continue;
      X509_POLICY_DATA* extra = policy_data_new(nullptr, oid, any->data->flags & POLICY_DATA_FLAG_CRITICAL);
      if (extra == nullptr) return false;
      extra->qualifier_set = any->data->qualifier_set;
      extra->flags |= POLICY_DATA_FLAG_SHARED_QUALIFIERS | POLICY_DATA_FLAG_EXTRA_NODE;
      node = level_add_node(nullptr, extra, any->parent, tree);
      if (node == nullptr) {
        policy_data_free(extra);
        return false;
      }
    }
    if ((tree->user_policies == nullptr && (tree->user_policies = sk_X509_POLICY_NODE_new_null()) == nullptr) ||
        !sk_X509_POLICY_NODE_push(tree->user_policies, node)) {
      exnode_free(node);
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int X509_policy_check(X509_POLICY_TREE** ptree, int* pexplicit_policy, STACK_OF(X509)* certs,
                                 STACK_OF(ASN1_OBJECT)* policy_oids, unsigned int flags) {
  *ptree = nullptr;
  *pexplicit_policy = 0;
  X509_POLICY_TREE* tree = nullptr;
  const int init = tree_init(&tree, certs, flags);
  if (init == X509_PCY_TREE_INTERNAL || init == X509_PCY_TREE_INVALID) return init;
  const bool explicit_policy = init & X509_PCY_TREE_EXPLICIT;
  if (explicit_policy) *pexplicit_policy = 1;
  if (init & X509_PCY_TREE_EMPTY) {
    X509_policy_tree_free(tree);
    return explicit_policy ? X509_PCY_TREE_FAILURE : X509_PCY_TREE_VALID;
  }

  const int evaluated = tree_evaluate(tree);
  if (evaluated != 1) {
    X509_policy_tree_free(tree);
    if (evaluated == X509_PCY_TREE_EMPTY) return explicit_policy ? X509_PCY_TREE_FAILURE : X509_PCY_TREE_VALID;
    return evaluated;
  }

  STACK_OF(X509_POLICY_NODE)* working = nullptr;
  const bool ok = authority_set(tree, &working) && user_set(tree, policy_oids, working);
  if (working != tree->auth_policies) sk_X509_POLICY_NODE_free(working);
  if (!ok) {
    X509_policy_tree_free(tree);
    return X509_PCY_TREE_INTERNAL;
  }

  *ptree = tree;
  if (explicit_policy) {
    const STACK_OF(X509_POLICY_NODE)* user = X509_policy_tree_get0_user_policies(tree);
    if (user == nullptr || sk_X509_POLICY_NODE_num(user) <= 0) return X509_PCY_TREE_FAILURE;
  }
  return X509_PCY_TREE_VALID;
}
