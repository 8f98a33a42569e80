// The policy cache of a certificate and the policy tree built from the
// caches of a chain.
#pragma once

#include "tolvane/stack.h"
#include "tolvane/x509.h"
#include "tolvane/x509v3.h"

// One policy of a certificate, or one made while a tree is evaluated.
struct X509_POLICY_DATA_st {
  uint32_t flags;
  ASN1_OBJECT* valid_policy;
  STACK_OF(POLICYQUALINFO)* qualifier_set;  // owned unless SHARED_QUALIFIERS
  STACK_OF(ASN1_OBJECT)* expected_policy_set;
};
typedef struct X509_POLICY_DATA_st X509_POLICY_DATA;

// The policy is the issuer domain policy of a mapping.
#define POLICY_DATA_FLAG_MAPPED 0x1
// Made from the any-policy entry to carry a mapping.
#define POLICY_DATA_FLAG_MAPPED_ANY 0x2
#define POLICY_DATA_FLAG_MAP_MASK 0x3
#define POLICY_DATA_FLAG_SHARED_QUALIFIERS 0x4
// The record and its node were made for the user policy set.
#define POLICY_DATA_FLAG_EXTRA_NODE 0x8
#define POLICY_DATA_FLAG_CRITICAL 0x10

// A certificate's policy extensions as the tree reads them; published
// complete and never changed after.
struct X509_POLICY_CACHE_st {
  X509_POLICY_DATA* anyPolicy;
  TOLVANE_STACK* data;  // of X509_POLICY_DATA, sorted by policy_data_cmp
  long any_skip;        // -1: absent
  long explicit_skip;
  long map_skip;
};
typedef struct X509_POLICY_CACHE_st X509_POLICY_CACHE;

struct X509_POLICY_NODE_st {
  X509_POLICY_DATA* data;  // borrowed from a cache or the tree's extra_data
  X509_POLICY_NODE* parent;
  int nchild;
};

struct X509_POLICY_LEVEL_st {
  X509* cert;  // a reference; null on level 0
  STACK_OF(X509_POLICY_NODE)* nodes;
  X509_POLICY_NODE* anyPolicy;
  unsigned int flags;  // X509_V_FLAG_INHIBIT_ANY, X509_V_FLAG_INHIBIT_MAP
};

struct X509_POLICY_TREE_st {
  X509_POLICY_LEVEL* levels;
  int nlevel;
  TOLVANE_STACK* extra_data;  // of X509_POLICY_DATA, owned
  STACK_OF(X509_POLICY_NODE)* auth_policies;
  STACK_OF(X509_POLICY_NODE)* user_policies;
  unsigned int flags;
  long node_budget;  // nodes the evaluation may still add
};

// The caller's acceptable policies include anyPolicy.
#define POLICY_FLAG_ANY_POLICY 0x2

// Set-up results, a bit set.
#define X509_PCY_TREE_EMPTY 0x2
#define X509_PCY_TREE_EXPLICIT 0x4

// Nodes a tree may hold per certificate of its chain.
inline constexpr long policy_node_budget_per_cert = 1000;

extern "C" {
// Policy records.
int policy_data_cmp(const X509_POLICY_DATA* const* a, const X509_POLICY_DATA* const* b);
X509_POLICY_DATA* policy_data_new(POLICYINFO* policy, const ASN1_OBJECT* id, int crit);
void policy_data_free(X509_POLICY_DATA* data);

// The certificate's cache, built on the first call; null only when the
// record cannot be allocated.
const X509_POLICY_CACHE* policy_cache_set(X509* x);
void policy_cache_free(X509_POLICY_CACHE* cache);
X509_POLICY_DATA* policy_cache_find_data(const X509_POLICY_CACHE* cache, const ASN1_OBJECT* id);
// Applies the mappings to a cache being built; 1, 0 (memory) or -1
// (invalid). Always frees the list.
int policy_cache_set_mapping(X509* x, X509_POLICY_CACHE* cache, POLICY_MAPPINGS* maps);

// Tree nodes.
X509_POLICY_NODE* level_add_node(X509_POLICY_LEVEL* level, X509_POLICY_DATA* data, X509_POLICY_NODE* parent,
                                 X509_POLICY_TREE* tree);
int policy_node_match(const X509_POLICY_LEVEL* lvl, const X509_POLICY_NODE* node, const ASN1_OBJECT* oid);
X509_POLICY_NODE* level_find_node(const X509_POLICY_LEVEL* level, const X509_POLICY_NODE* parent,
                                  const ASN1_OBJECT* id);
X509_POLICY_NODE* tree_find_sk(STACK_OF(X509_POLICY_NODE)* nodes, const ASN1_OBJECT* id);
STACK_OF(X509_POLICY_NODE)* policy_node_cmp_new(void);
void policy_node_free(X509_POLICY_NODE* node);
void exnode_free(X509_POLICY_NODE* node);

// The tree over the chain with its counters (a null tree unless the result
// has X509_PCY_TREE_VALID): a set-up bit set, or 0 or -1.
int tree_init(X509_POLICY_TREE** ptree, STACK_OF(X509)* certs, unsigned int flags);
// 1, 0, X509_PCY_TREE_EMPTY when nothing is left, or X509_PCY_TREE_TOO_LARGE.
int tree_evaluate(X509_POLICY_TREE* tree);
}
