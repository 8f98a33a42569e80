// Signature algorithms split into their digest and public-key algorithm,
// and composed back: the constant table, and the combinations added at run
// time, which are searched first.
#include "crypto/err/err_raise.h"
#include "crypto/objects/obj_xref_table.h"
#include "frame/opener_data.h"
#include "tolvane/crypto.h"
#include "tolvane/objects.h"
#include "tolvane/stack.h"

namespace {

// Answers lookups in both directions between a signature algorithm and its (digest, public key)
// pair. Each lookup builds a key triple, tries the stack of added triples and then falls back to a
// binary search of the constant table or its index. Adding a triple puts one allocation into both
// stacks, so the two share their elements and have to be emptied together.
constexpr const char source_path[] = "crypto/objects/obj_xref";

// The added triples: owned by sig_app, ordered by signature; sigx_app
// holds the same triples ordered by (digest, public key).
OPENER_GLOBAL(TOLVANE_STACK*, sig_app, nullptr);
OPENER_GLOBAL(TOLVANE_STACK*, sigx_app, nullptr);

int sig_cmp(const nid_triple* a, const nid_triple* b) {
  return obj_xref::nid_order(a->sign_id, b->sign_id);
}

// The stack passes pointers to its elements, and the elements are themselves pointers, hence the
// two levels.
int sig_sk_cmp(const void* a, const void* b) {
  return sig_cmp(*static_cast<const nid_triple* const*>(a),
                 *static_cast<const nid_triple* const*>(b));
}

int sigx_sk_cmp(const void* a, const void* b) {
  return obj_xref::sigx_order(**static_cast<const nid_triple* const*>(a),
                              **static_cast<const nid_triple* const*>(b));
}

// The constant table holds the triples themselves, so the element is used directly.
int sig_bsearch_cmp(const void* key, const void* element) {
  return sig_cmp(static_cast<const nid_triple*>(key), static_cast<const nid_triple*>(element));
}

// The index holds pointers to table rows, so the element needs one more dereference than the key.
int sigx_bsearch_cmp(const void* key, const void* element) {
  return obj_xref::sigx_order(*static_cast<const nid_triple*>(key),
                              **static_cast<const nid_triple* const*>(element));
}

// A stack is null until the first OBJ_add_sigid and again after OBJ_sigid_free; that counts as not
// found.
const nid_triple* find_added(TOLVANE_STACK* st, const nid_triple* key) {
  if (st == nullptr) return nullptr;
  int idx = TOLVANE_sk_find(st, key);
  return idx < 0 ? nullptr : static_cast<const nid_triple*>(TOLVANE_sk_value(st, idx));
}

void triple_free(void* element) { CRYPTO_free(element, source_path, __LINE__); }

}  // namespace

// For 668 the table gives digest 672 and public key 6. Success can also report digest 0, as for
// 791, where the signature algorithm leaves the digest open. On failure the outputs are left
// untouched, and either may be null.
extern "C" int OBJ_find_sigid_algs(int signid, int* pdig_nid, int* ppkey_nid) {
  nid_triple key{signid, 0, 0};
  const nid_triple* rv = find_added(*sig_app, &key);
  if (rv == nullptr) {
    rv = static_cast<const nid_triple*>(
        OBJ_bsearch(&key, obj_xref::sigoid_srt, static_cast<int>(std::size(obj_xref::sigoid_srt)),
                    sizeof(nid_triple), sig_bsearch_cmp));
  }
  if (rv == nullptr) return 0;
  if (pdig_nid != nullptr) *pdig_nid = rv->hash_id;
  if (ppkey_nid != nullptr) *ppkey_nid = rv->pkey_id;
  return 1;
}

// The pair (672, 6) gives 668. Rows with digest 0 are not in the index, since 791 and 792 share
// the pair (0, 408) and could not be told apart.
extern "C" int OBJ_find_sigid_by_algs(int* psignid, int dig_nid, int pkey_nid) {
  nid_triple key{0, dig_nid, pkey_nid};
  const nid_triple* rv = find_added(*sigx_app, &key);
  if (rv == nullptr) {
    const auto* found = static_cast<const nid_triple* const*>(
        OBJ_bsearch(&key, obj_xref::sigoid_srt_xref.data(),
                    static_cast<int>(obj_xref::sigoid_srt_xref.size()), sizeof(nid_triple*),
                    sigx_bsearch_cmp));
    if (found != nullptr) rv = *found;
  }
  if (rv == nullptr) return 0;
  if (psignid != nullptr) *psignid = rv->sign_id;
  return 1;
}

extern "C" int OBJ_add_sigid(int signid, int dig_id, int pkey_id) {
  if (*sig_app == nullptr) *sig_app = TOLVANE_sk_new(sig_sk_cmp);
  if (*sig_app == nullptr) return 0;
  // If this second stack cannot be made, the first one stays in place, empty, and the next call
  // uses it again.
  if (*sigx_app == nullptr) *sigx_app = TOLVANE_sk_new(sigx_sk_cmp);
  if (*sigx_app == nullptr) return 0;
  auto* ntr = static_cast<nid_triple*>(CRYPTO_malloc(sizeof(nid_triple), source_path, __LINE__));
  if (ntr == nullptr) {
    err_raise_at(ERR_LIB_OBJ, OBJ_F_OBJ_ADD_SIGID, ERR_R_MALLOC_FAILURE, source_path, 107);
    return 0;
  }
  *ntr = {signid, dig_id, pkey_id};
  // Until this push succeeds nothing else holds the triple, so it is freed here on failure.
  if (!TOLVANE_sk_push(*sig_app, ntr)) {
    CRYPTO_free(ntr, source_path, __LINE__);
    return 0;
  }
  if (!TOLVANE_sk_push(*sigx_app, ntr)) return 0;
  // The new triple has to take its place in both orders before the next lookup.
  TOLVANE_sk_sort(*sig_app);
  TOLVANE_sk_sort(*sigx_app);
  return 1;
}

extern "C" void OBJ_sigid_free(void) {
  // The triples are freed once, through the stack that owns them; for the other stack only the
  // container is released.
  TOLVANE_sk_pop_free(*sig_app, triple_free);
  *sig_app = nullptr;
  TOLVANE_sk_free(*sigx_app);
  *sigx_app = nullptr;
}
