// Setting up a policy tree over a chain: the counters of explicit policy,
// any-policy and mapping, and one level per certificate; and freeing it.
#include "crypto/err/err_raise.h"
#include "crypto/x509/x509_local.h"
#include "crypto/x509v3/pcy_local.h"
#include "tolvane/crypto.h"
#include "tolvane/objects.h"
#include "tolvane/x509_vfy.h"

namespace {

// Decides whether a chain needs a policy tree and, if so, builds its frame. tree_init first walks
// the chain for the explicit-policy counter and for a certificate without policy data, which makes
// the tree empty. Otherwise it allocates the levels, puts an anyPolicy root on level 0 and sets
// flags that tell tree_evaluate what is inhibited on each level. X509_policy_tree_free also takes
// a partly built tree, and the later error paths rely on that.
constexpr const char source_path[] = "crypto/x509v3/pcy_tree_init";

void free_data(void* data) { policy_data_free(static_cast<X509_POLICY_DATA*>(data)); }

// Counts a certificate down (a self-issued one does not count) and lowers
// the counter to the certificate's own skip value.
void count_down(long* counter, const X509* x, long skip) {
  // Callers stop at 0, so the counter does not go negative. From 3, a certificate that is not
  // self-issued and has skip 1 gives 2, then 1; a skip of -1 leaves the 2.
  if (!(x->ex_flags & EXFLAG_SI)) --*counter;
  if (skip >= 0 && skip < *counter) *counter = skip;
}

}  // namespace

extern "C" int tree_init(X509_POLICY_TREE** ptree, STACK_OF(X509)* certs, unsigned int flags) {
  *ptree = nullptr;
  const int n = sk_X509_num(certs) - 1;
  if (n < 0) return X509_PCY_TREE_INTERNAL;
  // A chain of three starts at 3 and its two processed certificates bring that to 1 at the lowest,
  // so without the flag or a skip value the counter does not reach 0.
  long explicit_policy = (flags & X509_V_FLAG_EXPLICIT_POLICY) ? 0 : n + 1;
  long any_skip = (flags & X509_V_FLAG_INHIBIT_ANY) ? 0 : n + 1;
  long map_skip = (flags & X509_V_FLAG_INHIBIT_MAP) ? 0 : n + 1;
  // Only the trust anchor: nothing to process.
  if (n == 0) return X509_PCY_TREE_EMPTY;

  for (int i = n - 1; i >= 0; --i) {
    X509* x = sk_X509_value(certs, i);
    X509_check_purpose(x, -1, 0);
    if (policy_cache_set(x) == nullptr) return X509_PCY_TREE_INTERNAL;
  }
  int ret = X509_PCY_TREE_VALID;
  // Ends early once the counter is 0 and the tree is known to be empty, as neither of those two
  // can change after that.
  for (int i = n - 1; i >= 0 && (explicit_policy > 0 || !(ret & X509_PCY_TREE_EMPTY)); --i) {
    X509* x = sk_X509_value(certs, i);
    const X509_POLICY_CACHE* cache = policy_cache_set(x);
    if (x->ex_flags & EXFLAG_INVALID_POLICY) return X509_PCY_TREE_INVALID;
    if ((ret & X509_PCY_TREE_VALID) && cache->data == nullptr) ret = X509_PCY_TREE_EMPTY;
    if (explicit_policy > 0) count_down(&explicit_policy, x, cache->explicit_skip);
  }
  if (explicit_policy == 0) ret |= X509_PCY_TREE_EXPLICIT;
  if (!(ret & X509_PCY_TREE_VALID)) return ret;

  auto* tree = static_cast<X509_POLICY_TREE*>(CRYPTO_zalloc(sizeof(X509_POLICY_TREE), source_path, __LINE__));
  if (tree != nullptr) {
    tree->levels = static_cast<X509_POLICY_LEVEL*>(
        CRYPTO_zalloc(sizeof(X509_POLICY_LEVEL) * static_cast<size_t>(n + 1), source_path, __LINE__));
  }
  if (tree == nullptr || tree->levels == nullptr) {
    CRYPTO_free(tree, source_path, __LINE__);
    err_raise(ERR_LIB_X509V3, X509V3_F_TREE_INIT, ERR_R_MALLOC_FAILURE, source_path);
    return X509_PCY_TREE_INTERNAL;
  }
  tree->nlevel = n + 1;
  tree->node_budget = policy_node_budget_per_cert * (n + 1);

  // The root, under which policies of level 1 can hang. Its record comes from no cache, so the
  // tree is passed to own it.
  X509_POLICY_DATA* any = policy_data_new(nullptr, OBJ_nid2obj(NID_X509v3_Any_Policy), 0);
  if (any == nullptr || level_add_node(tree->levels, any, nullptr, tree) == nullptr) {
    policy_data_free(any);
    X509_policy_tree_free(tree);
    return X509_PCY_TREE_INTERNAL;
  }
  for (int i = n - 1; i >= 0; --i) {
    X509* x = sk_X509_value(certs, i);
    // Levels run opposite to the chain: with three certificates, index 1 goes to level 1 and index
    // 0, the leaf, to level 2.
    X509_POLICY_LEVEL* level = tree->levels + (n - i);
    if (!X509_up_ref(x)) {
      X509_policy_tree_free(tree);
      return X509_PCY_TREE_INTERNAL;
    }
    // Stored only once the reference is held, because X509_policy_tree_free releases the cert of
    // each level.
    level->cert = x;
    const X509_POLICY_CACHE* cache = policy_cache_set(x);
    if (cache->anyPolicy == nullptr) level->flags |= X509_V_FLAG_INHIBIT_ANY;
    // Both counters are tested before this certificate lowers them, so its own skip value acts on
    // later levels only: a skip of 0 leaves this level alone and binds the next.
    if (any_skip == 0) {
      // A self-issued intermediate may still expand anyPolicy.
      if (!(x->ex_flags & EXFLAG_SI) || i == 0) level->flags |= X509_V_FLAG_INHIBIT_ANY;
    } else {
      count_down(&any_skip, x, cache->any_skip);
    }
    if (map_skip == 0)
      level->flags |= X509_V_FLAG_INHIBIT_MAP;
    else
      count_down(&map_skip, x, cache->map_skip);
  }
  *ptree = tree;
  return ret;
}

extern "C" void X509_policy_tree_free(X509_POLICY_TREE* tree) {
  if (tree == nullptr) return;
  // The user set first: telling its extra nodes apart reads their data.
  sk_X509_POLICY_NODE_pop_free(tree->user_policies, exnode_free);
  // Only the stack goes here; its nodes belong to the levels freed next.
  sk_X509_POLICY_NODE_free(tree->auth_policies);
  for (int i = 0; i < tree->nlevel; ++i) {
    X509_POLICY_LEVEL* level = tree->levels + i;
    X509_free(level->cert);
    sk_X509_POLICY_NODE_pop_free(level->nodes, policy_node_free);
    policy_node_free(level->anyPolicy);
  }
  TOLVANE_sk_pop_free(tree->extra_data, free_data);
  CRYPTO_free(tree->levels, source_path, __LINE__);
  CRYPTO_free(tree, source_path, __LINE__);
}
