// Nodes of a policy tree: creating and linking them, matching a policy
// against a node, and finding nodes by policy.
#include "crypto/err/err_raise.h"
#include "crypto/x509v3/pcy_local.h"
#include "tolvane/crypto.h"
#include "tolvane/objects.h"
#include "tolvane/x509_vfy.h"

namespace {

// Allocates policy tree nodes and answers lookups on them. level_add_node puts a node in a level,
// hands its record to the tree when asked, and counts it in its parent; the evaluation expands and
// prunes by those child counts. A node only borrows its record, so freeing a node does not free
// the policy behind it.
constexpr const char source_path[] = "crypto/x509v3/pcy_node";

int node_cmp(const X509_POLICY_NODE* const* a, const X509_POLICY_NODE* const* b) {
  return OBJ_cmp((*a)->data->valid_policy, (*b)->data->valid_policy);
}

X509_POLICY_NODE* fail(X509_POLICY_NODE* node) {
  err_raise(ERR_LIB_X509V3, X509V3_F_LEVEL_ADD_NODE, ERR_R_MALLOC_FAILURE, source_path);
  CRYPTO_free(node, source_path, __LINE__);
  return nullptr;
}

}  // namespace

// Stacks made here compare by policy identifier, so tree_find_sk can search with a key that is a
// different object from the stored node.
extern "C" STACK_OF(X509_POLICY_NODE)* policy_node_cmp_new(void) { return sk_X509_POLICY_NODE_new(node_cmp); }

extern "C" X509_POLICY_NODE* tree_find_sk(STACK_OF(X509_POLICY_NODE)* nodes, const ASN1_OBJECT* id) {
  X509_POLICY_DATA data = {};
  data.valid_policy = const_cast<ASN1_OBJECT*>(id);
  X509_POLICY_NODE key = {};
  key.data = &data;
  const int idx = sk_X509_POLICY_NODE_find(nodes, &key);
  return idx < 0 ? nullptr : sk_X509_POLICY_NODE_value(nodes, idx);
}

// Scans the level because the parent must match as well: one policy can sit in a level several
// times, under different parents.
extern "C" X509_POLICY_NODE* level_find_node(const X509_POLICY_LEVEL* level, const X509_POLICY_NODE* parent,
                                             const ASN1_OBJECT* id) {
  for (int i = 0; i < sk_X509_POLICY_NODE_num(level->nodes); ++i) {
    X509_POLICY_NODE* node = sk_X509_POLICY_NODE_value(level->nodes, i);
    if (node->parent == parent && OBJ_cmp(node->data->valid_policy, id) == 0) return node;
  }
  return nullptr;
}

// The node is left in neither the level nor the tree when this fails, and
// the data stays the caller's.
extern "C" X509_POLICY_NODE* level_add_node(X509_POLICY_LEVEL* level, X509_POLICY_DATA* data,
                                            X509_POLICY_NODE* parent, X509_POLICY_TREE* tree) {
  auto* node = static_cast<X509_POLICY_NODE*>(CRYPTO_zalloc(sizeof(X509_POLICY_NODE), source_path, __LINE__));
  if (node == nullptr) return fail(nullptr);
  node->data = data;
  node->parent = parent;
  bool in_level = false;
  if (level != nullptr) {
    if (OBJ_obj2nid(data->valid_policy) == NID_X509v3_Any_Policy) {
      // A level has room for one anyPolicy node, kept outside the stack; a second is refused and
      // the first stays.
      if (level->anyPolicy != nullptr) {
        CRYPTO_free(node, source_path, __LINE__);
        return nullptr;
      }
      level->anyPolicy = node;
    } else {
      if (level->nodes == nullptr && (level->nodes = policy_node_cmp_new()) == nullptr) return fail(node);
      if (!sk_X509_POLICY_NODE_push(level->nodes, node)) return fail(node);
    }
    in_level = true;
  }
  // A tree is passed for records made during set-up or evaluation, which extra_data then owns.
  // Records borrowed from a certificate's cache come with a null tree.
  if (tree != nullptr) {
    if ((tree->extra_data == nullptr && (tree->extra_data = TOLVANE_sk_new_null()) == nullptr) ||
        !TOLVANE_sk_push(tree->extra_data, data)) {
      if (in_level) {
        // Undo the link before fail frees the node, or the level would keep a dangling pointer.
        // The node was pushed last, so a pop removes exactly that one.
        if (level->anyPolicy == node)
          level->anyPolicy = nullptr;
        else
          sk_X509_POLICY_NODE_pop(level->nodes);
      }
      return fail(node);
    }
  }
  // Counted last, so a failed call leaves the parent's count as it was.
  if (parent != nullptr) ++parent->nchild;
  return node;
}

extern "C" void policy_node_free(X509_POLICY_NODE* node) { CRYPTO_free(node, source_path, __LINE__); }

// Frees only nodes made for the user set. The others in that stack are also held by a level, which
// frees them itself.
extern "C" void exnode_free(X509_POLICY_NODE* node) {
  if (node != nullptr && node->data != nullptr && (node->data->flags & POLICY_DATA_FLAG_EXTRA_NODE))
    CRYPTO_free(node, source_path, __LINE__);
}

// A mapped policy matches through the subject policies it maps to, unless
// mapping is inhibited at the node's level.
extern "C" int policy_node_match(const X509_POLICY_LEVEL* lvl, const X509_POLICY_NODE* node,
                                 const ASN1_OBJECT* oid) {
  const X509_POLICY_DATA* x = node->data;
  // With policy A mapped to B, B matches and A does not; once mapping is inhibited at this level,
  // A matches and B does not.
  if ((lvl->flags & X509_V_FLAG_INHIBIT_MAP) || !(x->flags & POLICY_DATA_FLAG_MAP_MASK))
    return OBJ_cmp(x->valid_policy, oid) == 0;
  for (int i = 0; i < sk_ASN1_OBJECT_num(x->expected_policy_set); ++i) {
    if (OBJ_cmp(sk_ASN1_OBJECT_value(x->expected_policy_set, i), oid) == 0) return 1;
  }
  return 0;
}

extern "C" const ASN1_OBJECT* X509_policy_node_get0_policy(const X509_POLICY_NODE* node) {
  return node != nullptr ? node->data->valid_policy : nullptr;
}

extern "C" STACK_OF(POLICYQUALINFO)* X509_policy_node_get0_qualifiers(const X509_POLICY_NODE* node) {
  return node != nullptr ? node->data->qualifier_set : nullptr;
}

extern "C" const X509_POLICY_NODE* X509_policy_node_get0_parent(const X509_POLICY_NODE* node) {
  return node != nullptr ? node->parent : nullptr;
}
