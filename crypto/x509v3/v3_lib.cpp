// The extension method registry: the built-in table and the methods an
// application adds, looked up by NID.
#include <cstring>

#include "crypto/err/err_raise.h"
#include "crypto/x509v3/v3_std_table.h"
#include "frame/opener_data.h"
#include "tolvane/crypto.h"
#include "tolvane/stack.h"
#include "tolvane/x509v3.h"

namespace {

// Finds the method record for an extension NID, in the built-in table first and then in a
// process-wide list of added methods. Both are binary searches, so both depend on ascending NID
// order; X509V3_EXT_add keeps it by inserting at the right position. The list holds pointers, not
// copies, so an added record must stay valid until X509V3_EXT_cleanup. Aliases are the exception:
// they are heap copies that the list owns.
constexpr const char source_path[] = "crypto/x509v3/v3_lib";

// Kept in NID order from insertion on, so that a lookup only reads it.
OPENER_GLOBAL(TOLVANE_STACK*, ext_list, nullptr);

const X509V3_EXT_METHOD* added(int i) {
  return static_cast<const X509V3_EXT_METHOD*>(TOLVANE_sk_value(*ext_list, i));
}

int ext_cmp(const void* a, const void* b) {
  const int x = (*static_cast<const X509V3_EXT_METHOD* const*>(a))->ext_nid;
  const int y = (*static_cast<const X509V3_EXT_METHOD* const*>(b))->ext_nid;
  // Comparing instead of subtracting gives -1, 0 or 1 without any risk of overflow.
  return (x > y) - (x < y);
}

// The first position whose NID is not below nid (or above it, with after).
int added_position(int nid, bool after) {
  // The answer lies within lo to hi throughout. For NIDs 5, 7, 7, 9 and nid 7 the result is 1, or
  // 3 with after set; an empty list gives 0.
  int lo = 0;
  int hi = TOLVANE_sk_num(*ext_list);
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    const int mid_nid = added(mid)->ext_nid;
    if (mid_nid < nid || (after && mid_nid == nid)) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo;
}

const X509V3_EXT_METHOD* standard_method(int nid) {
  const auto table = x509v3_std_table();
  std::size_t lo = 0;
  std::size_t hi = table.size();
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    if (table[mid].nid == nid) return table[mid].method;
    if (table[mid].nid < nid) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return nullptr;
}

void ext_list_free(void* p) {
  auto* method = static_cast<X509V3_EXT_METHOD*>(p);
  // Only alias copies carry the dynamic flag. Other records belong to whoever added them and are
  // merely dropped from the list.
  if (method->ext_flags & X509V3_EXT_DYNAMIC) CRYPTO_free(method, source_path, __LINE__);
}

}  // namespace

extern "C" int X509V3_EXT_add(X509V3_EXT_METHOD* ext) {
  if (*ext_list == nullptr && (*ext_list = TOLVANE_sk_new(ext_cmp)) == nullptr) {
    err_raise(ERR_LIB_X509V3, X509V3_F_X509V3_EXT_ADD, ERR_R_MALLOC_FAILURE, source_path);
    return 0;
  }
  // Going in after equal NIDs keeps them in order of registration, and as lookup takes the first
  // of them, the earliest added wins.
  if (!TOLVANE_sk_insert(*ext_list, ext, added_position(ext->ext_nid, true))) {
    err_raise(ERR_LIB_X509V3, X509V3_F_X509V3_EXT_ADD, ERR_R_MALLOC_FAILURE, source_path);
    return 0;
  }
  return 1;
}

extern "C" const X509V3_EXT_METHOD* X509V3_EXT_get_nid(int nid) {
  if (nid < 0) return nullptr;
  // The built-in table has priority, so a method added under a built-in NID is not returned.
  const X509V3_EXT_METHOD* method = standard_method(nid);
  if (method != nullptr || *ext_list == nullptr) return method;
  const int idx = added_position(nid, false);
  if (idx < TOLVANE_sk_num(*ext_list) && added(idx)->ext_nid == nid) return added(idx);
  return nullptr;
}

extern "C" int X509V3_EXT_add_list(X509V3_EXT_METHOD* extlist) {
  // The array must end with a record whose NID is -1. A failure stops the walk, and the records
  // added before it stay registered.
  for (; extlist->ext_nid != -1; ++extlist) {
    if (!X509V3_EXT_add(extlist)) return 0;
  }
  return 1;
}

extern "C" int X509V3_EXT_add_alias(int nid_to, int nid_from) {
  const X509V3_EXT_METHOD* ext = X509V3_EXT_get_nid(nid_from);
  if (ext == nullptr) {
    err_raise(ERR_LIB_X509V3, X509V3_F_X509V3_EXT_ADD_ALIAS, X509V3_R_EXTENSION_NOT_FOUND, source_path);
    return 0;
  }
  auto* tmpext = static_cast<X509V3_EXT_METHOD*>(CRYPTO_malloc(sizeof(X509V3_EXT_METHOD), source_path, __LINE__));
  if (tmpext == nullptr) {
    err_raise(ERR_LIB_X509V3, X509V3_F_X509V3_EXT_ADD_ALIAS, ERR_R_MALLOC_FAILURE, source_path);
    return 0;
  }
  *tmpext = *ext;
  tmpext->ext_nid = nid_to;
  // Marks the copy as heap memory so that cleanup frees it. The copy is shallow: its usr_data
  // still points to the source record's data.
  tmpext->ext_flags |= X509V3_EXT_DYNAMIC;
  if (!X509V3_EXT_add(tmpext)) {
    // The insertion failed, so the list does not own the copy and it must be freed here.
    CRYPTO_free(tmpext, source_path, __LINE__);
    return 0;
  }
  return 1;
}

extern "C" void X509V3_EXT_cleanup(void) {
  TOLVANE_sk_pop_free(*ext_list, ext_list_free);
  *ext_list = nullptr;
}

// Nothing to register, since lookups read the built-in table directly.
extern "C" int X509V3_add_standard_extensions(void) { return 1; }
