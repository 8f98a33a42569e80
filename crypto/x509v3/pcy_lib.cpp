// What a policy tree lets its reader see: levels, their nodes and the
// authority and user policy sets.
#include "crypto/x509v3/pcy_local.h"

// Gives read access to a policy tree without copying: the levels, nodes and stacks handed out
// still belong to the tree and end with X509_policy_tree_free. A null tree or level reads as
// empty.
extern "C" int X509_policy_tree_level_count(const X509_POLICY_TREE* tree) {
  return tree != nullptr ? tree->nlevel : 0;
}

extern "C" X509_POLICY_LEVEL* X509_policy_tree_get0_level(const X509_POLICY_TREE* tree, int i) {
  if (tree == nullptr || i < 0 || i >= tree->nlevel) return nullptr;
  return tree->levels + i;
}

extern "C" STACK_OF(X509_POLICY_NODE)* X509_policy_tree_get0_policies(const X509_POLICY_TREE* tree) {
  return tree != nullptr ? tree->auth_policies : nullptr;
}

extern "C" STACK_OF(X509_POLICY_NODE)* X509_policy_tree_get0_user_policies(const X509_POLICY_TREE* tree) {
  if (tree == nullptr) return nullptr;
  // user_set sets this flag when the caller accepts anyPolicy, and then leaves user_policies
  // unfilled.
  return (tree->flags & POLICY_FLAG_ANY_POLICY) ? tree->auth_policies : tree->user_policies;
}

extern "C" int X509_policy_level_node_count(X509_POLICY_LEVEL* level) {
  if (level == nullptr) return 0;
  const int n = level->nodes != nullptr ? sk_X509_POLICY_NODE_num(level->nodes) : 0;
  return n + (level->anyPolicy != nullptr ? 1 : 0);
}

extern "C" X509_POLICY_NODE* X509_policy_level_get0_node(X509_POLICY_LEVEL* level, int i) {
  if (level == nullptr) return nullptr;
  // With an anyPolicy node, index 0 is that node and index 1 is element 0 of the stack, which
  // agrees with the count above.
  if (level->anyPolicy != nullptr) {
    if (i == 0) return level->anyPolicy;
    --i;
  }
  if (i < 0) return nullptr;
  return sk_X509_POLICY_NODE_value(level->nodes, i);
}
