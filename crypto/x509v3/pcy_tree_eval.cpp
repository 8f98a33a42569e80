// Evaluating a policy tree level by level: the certificate's policies
// hang under the nodes they match, anyPolicy is expanded where allowed,
// and the levels above lose the nodes left without children.
#include "crypto/x509v3/pcy_local.h"
#include "tolvane/objects.h"
#include "tolvane/x509_vfy.h"

namespace {

// Grows the tree from level 1 down to the leaf's level in three steps per certificate:
// link_policies hangs its policies under the level above, expand_any fills in what only its
// anyPolicy covers, and prune removes branches that ended. The steps must run in this order
// because they share the nchild counts: linking raises them, expansion reads them to see what is
// unmatched, and pruning lowers them. A result other than 1 stops the evaluation.
bool critical(const X509_POLICY_NODE* node) { return node->data->flags & POLICY_DATA_FLAG_CRITICAL; }

// 1 added, 0 out of memory, or X509_PCY_TREE_TOO_LARGE past the budget.
int add(X509_POLICY_TREE* tree, X509_POLICY_LEVEL* level, X509_POLICY_DATA* data, X509_POLICY_NODE* parent,
        bool owned_by_tree) {
  // A policy can get several parents on each level, so the budget bounds the tree as a whole. With
  // three certificates it starts at 3000, and the 3001st add is refused before a node is
  // allocated.
  if (tree->node_budget <= 0) return X509_PCY_TREE_TOO_LARGE;
  if (level_add_node(level, data, parent, owned_by_tree ? tree : nullptr) == nullptr) return 0;
  --tree->node_budget;
  return 1;
}

// RFC 5280 6.1.3 (d)(1): each policy under every node of the level above
// it matches, else under that level's anyPolicy.
int link_policies(X509_POLICY_TREE* tree, X509_POLICY_LEVEL* curr, const X509_POLICY_CACHE* cache) {
  const X509_POLICY_LEVEL* last = curr - 1;
  for (int j = 0; j < TOLVANE_sk_num(cache->data); ++j) {
    auto* data = static_cast<X509_POLICY_DATA*>(TOLVANE_sk_value(cache->data, j));
    bool matched = false;
    // The loop goes on after a match: the policy gets a node under each parent it matches, and
    // those nodes share one cache record.
    for (int i = 0; i < sk_X509_POLICY_NODE_num(last->nodes); ++i) {
      X509_POLICY_NODE* node = sk_X509_POLICY_NODE_value(last->nodes, i);
      if (!policy_node_match(last, node, data->valid_policy)) continue;
      if (const int r = add(tree, curr, data, node, false); r != 1) return r;
      matched = true;
    }
    if (!matched && last->anyPolicy != nullptr) {
      if (const int r = add(tree, curr, data, last->anyPolicy, false); r != 1) return r;
    }
  }
  return 1;
}

// A node for a policy that only the certificate's anyPolicy covers; its
// record belongs to the tree.
int add_unmatched(X509_POLICY_TREE* tree, X509_POLICY_LEVEL* curr, const X509_POLICY_CACHE* cache,
                  const ASN1_OBJECT* id, X509_POLICY_NODE* node) {
  X509_POLICY_DATA* data = policy_data_new(nullptr, id, critical(node));
  if (data == nullptr) return 0;
  // The qualifiers stay the cache's; without the flag, policy_data_free would release them along
  // with this record.
  data->qualifier_set = cache->anyPolicy->qualifier_set;
  data->flags |= POLICY_DATA_FLAG_SHARED_QUALIFIERS;
  const int r = add(tree, curr, data, node, true);
  // The tree takes the record only when add succeeds; until then it has to be freed here.
  if (r != 1) policy_data_free(data);
  return r;
}

int link_unmatched(X509_POLICY_TREE* tree, X509_POLICY_LEVEL* curr, const X509_POLICY_CACHE* cache,
                   X509_POLICY_NODE* node) {
  const X509_POLICY_LEVEL* last = curr - 1;
  if ((last->flags & X509_V_FLAG_INHIBIT_MAP) || !(node->data->flags & POLICY_DATA_FLAG_MAPPED)) {
    if (node->nchild != 0) return 1;
    return add_unmatched(tree, curr, cache, node->data->valid_policy, node);
  }
  const STACK_OF(ASN1_OBJECT)* expected = node->data->expected_policy_set;
  if (node->nchild == sk_ASN1_OBJECT_num(expected)) return 1;
  // If the node expects A and B and link_policies added only A, nchild is 1 against 2: A is found
  // and skipped, and B gets a node.
  for (int i = 0; i < sk_ASN1_OBJECT_num(expected); ++i) {
    const ASN1_OBJECT* oid = sk_ASN1_OBJECT_value(expected, i);
    if (level_find_node(curr, node, oid) != nullptr) continue;
    if (const int r = add_unmatched(tree, curr, cache, oid, node); r != 1) return r;
  }
  return 1;
}

// RFC 5280 6.1.3 (d)(2).
int expand_any(X509_POLICY_TREE* tree, X509_POLICY_LEVEL* curr, const X509_POLICY_CACHE* cache) {
  X509_POLICY_LEVEL* last = curr - 1;
  for (int i = 0; i < sk_X509_POLICY_NODE_num(last->nodes); ++i) {
    if (const int r = link_unmatched(tree, curr, cache, sk_X509_POLICY_NODE_value(last->nodes, i)); r != 1)
      return r;
  }
  // Carries the line of anyPolicy nodes one level down, which authority_set later follows.
  // cache->anyPolicy is not null here, because tree_init sets X509_V_FLAG_INHIBIT_ANY where it is
  // missing.
  if (last->anyPolicy != nullptr) return add(tree, curr, cache->anyPolicy, last->anyPolicy, false);
  return 1;
}

void unlink(X509_POLICY_NODE* node) {
  if (node->parent != nullptr) --node->parent->nchild;
  policy_node_free(node);
}

// 1, or X509_PCY_TREE_EMPTY when level 0 lost its node.
int prune(X509_POLICY_TREE* tree, X509_POLICY_LEVEL* curr) {
  if (curr->flags & X509_V_FLAG_INHIBIT_MAP) {
    // Runs from the end, since a deletion shifts the elements behind it.
    for (int i = sk_X509_POLICY_NODE_num(curr->nodes) - 1; i >= 0; --i) {
      X509_POLICY_NODE* node = sk_X509_POLICY_NODE_value(curr->nodes, i);
      if (!(node->data->flags & POLICY_DATA_FLAG_MAP_MASK)) continue;
      unlink(node);
      sk_X509_POLICY_NODE_delete(curr->nodes, i);
    }
  }
  // Starts one level up, as the newest nodes have no children yet. Going upwards makes one pass
  // enough: a removed node lowers its parent's count before the parent's level is looked at.
  do {
    --curr;
    for (int i = sk_X509_POLICY_NODE_num(curr->nodes) - 1; i >= 0; --i) {
      X509_POLICY_NODE* node = sk_X509_POLICY_NODE_value(curr->nodes, i);
      if (node->nchild != 0) continue;
      unlink(node);
      sk_X509_POLICY_NODE_delete(curr->nodes, i);
    }
    if (curr->anyPolicy != nullptr && curr->anyPolicy->nchild == 0) {
      unlink(curr->anyPolicy);
      curr->anyPolicy = nullptr;
    }
  } while (curr != tree->levels);
  return curr->anyPolicy != nullptr ? 1 : X509_PCY_TREE_EMPTY;
}

}  // namespace

extern "C" int tree_evaluate(X509_POLICY_TREE* tree) {
  for (int k = 1; k < tree->nlevel; ++k) {
    X509_POLICY_LEVEL* curr = tree->levels + k;
    // Needs no null check: tree_init had the cache of each of these certificates built and gave up
    // if one was missing.
    const X509_POLICY_CACHE* cache = policy_cache_set(curr->cert);
    if (const int r = link_policies(tree, curr, cache); r != 1) return r;
    if (!(curr->flags & X509_V_FLAG_INHIBIT_ANY)) {
      if (const int r = expand_any(tree, curr, cache); r != 1) return r;
    }
    if (const int r = prune(tree, curr); r != 1) return r;
  }
  return 1;
}
