// A list of custom extensions: lookup, per-handshake flags, copies and
// freeing.
#include "ssl/statem/custom_ext_local.h"
#include "ssl/statem/extensions_cust_wrap.h"

namespace {

// Manages the array of custom extension methods: finds an entry by role and type, resets its flags
// or carries them over, and copies and frees the array. A new-style entry holds the application's
// own argument pointers, which copies share. An old-style entry owns two heap wrappers instead, so
// copying duplicates them and freeing releases them; is_old_style makes the distinction.
constexpr const char* source_path = "ssl/statem/extensions_cust";

bool is_old_style(const custom_ext_method& meth) {
  return meth.add_cb == custom_ext_add_old_cb_wrap;
}

}  // namespace

custom_ext_method* custom_ext_find(const custom_ext_methods* exts, int role, unsigned int ext_type,
                                   std::size_t* idx) {
  for (std::size_t i = 0; i < exts->meths_count; ++i) {
    custom_ext_method* meth = exts->meths + i;
    // Both roles conflict with every registration of the type.
    if (ext_type == meth->ext_type &&
        (role == ENDPOINT_BOTH || role == meth->role || meth->role == ENDPOINT_BOTH)) {
      // This is the position in the list, which find_slot adds to TLSEXT_IDX_NUM_BUILTINS to get a
      // slot.
      if (idx != nullptr) *idx = i;
      return meth;
    }
  }
  return nullptr;
}

void custom_ext_init(custom_ext_methods* exts) {
  for (std::size_t i = 0; i < exts->meths_count; ++i) exts->meths[i].ext_flags = 0;
}

int custom_exts_copy_flags(custom_ext_methods* dst, const custom_ext_methods* src) {
  for (std::size_t i = 0; i < src->meths_count; ++i) {
    const custom_ext_method& methsrc = src->meths[i];
    // Entries are matched by role and type, not by position, so the lists may differ; what dst
    // lacks is passed over.
    custom_ext_method* methdst = custom_ext_find(dst, methsrc.role, methsrc.ext_type, nullptr);
    if (methdst != nullptr) methdst->ext_flags = methsrc.ext_flags;
  }
  return 1;
}

int custom_exts_copy(custom_ext_methods* dst, const custom_ext_methods* src) {
  if (src->meths_count == 0) return 1;
  // The flat copy duplicates the pointers as well, so until the loop replaces them both lists
  // refer to the same wrappers.
  dst->meths = static_cast<custom_ext_method*>(
      CRYPTO_memdup(src->meths, sizeof(custom_ext_method) * src->meths_count, source_path, __LINE__));
  if (dst->meths == nullptr) return 0;
  dst->meths_count = src->meths_count;

  // Each copy owns its old-style wrappers. After a failed copy the rest get
  // none, so that freeing the copy never frees the source's.
  bool failed = false;
  for (std::size_t i = 0; i < src->meths_count; ++i) {
    const custom_ext_method& methsrc = src->meths[i];
    custom_ext_method& methdst = dst->meths[i];
    if (!is_old_style(methsrc)) continue;
    if (failed) {
      methdst.add_arg = nullptr;
      methdst.parse_arg = nullptr;
      continue;
    }
    methdst.add_arg =
        CRYPTO_memdup(methsrc.add_arg, sizeof(custom_ext_add_fn_wrap), source_path, __LINE__);
    methdst.parse_arg =
        CRYPTO_memdup(methsrc.parse_arg, sizeof(custom_ext_parse_fn_wrap), source_path, __LINE__);
    // The pair that failed needs no clearing: a null pointer is fine for CRYPTO_free, and a
    // non-null one is this copy's own.
    if (methdst.add_arg == nullptr || methdst.parse_arg == nullptr) failed = true;
  }
  if (failed) {
    custom_exts_free(dst);
    return 0;
  }
  return 1;
}

void custom_exts_free(custom_ext_methods* exts) {
  for (std::size_t i = 0; i < exts->meths_count; ++i) {
    custom_ext_method& meth = exts->meths[i];
    if (!is_old_style(meth)) continue;
    CRYPTO_free(meth.add_arg, source_path, __LINE__);
    CRYPTO_free(meth.parse_arg, source_path, __LINE__);
  }
  CRYPTO_free(exts->meths, source_path, __LINE__);
  exts->meths = nullptr;
  exts->meths_count = 0;
}
