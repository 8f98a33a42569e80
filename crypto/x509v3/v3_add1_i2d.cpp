// Adding, replacing or deleting the extension of a NID in a list, from an
// internal value.
#include "crypto/err/err_raise.h"
#include "tolvane/x509.h"
#include "tolvane/x509v3.h"

namespace {

// Edits an extension list in place. The operation bits of flags decide what happens to an entry
// with the same NID; the value is encoded only if that choice permits it, and goes into the old
// slot or to the end.
constexpr const char source_path[] = "crypto/x509v3/v3_add1_i2d";

}  // namespace

// Returns 1 on success, 0 when the operation is refused or the value cannot be encoded, and -1
// when the list cannot be changed or made.
extern "C" int X509V3_add1_i2d(STACK_OF(X509_EXTENSION)** x, int nid, void* value, int crit,
                               unsigned long flags) {
  const unsigned long ext_op = flags & X509V3_ADD_OP_MASK;
  int extidx = -1;
  int errcode = 0;
  // Appending skips the lookup, so extidx stays -1 and a duplicate NID is allowed.
  if (ext_op != X509V3_ADD_APPEND) extidx = X509v3_get_ext_by_NID(*x, nid, -1);
  if (extidx >= 0) {
    if (ext_op == X509V3_ADD_KEEP_EXISTING) return 1;
    if (ext_op == X509V3_ADD_DEFAULT) errcode = X509V3_R_EXTENSION_EXISTS;
    if (ext_op == X509V3_ADD_DELETE) {
      X509_EXTENSION* extmp = sk_X509_EXTENSION_delete(*x, extidx);
      if (extmp == nullptr) return -1;
      X509_EXTENSION_free(extmp);
      return 1;
    }
  } else if (ext_op == X509V3_ADD_REPLACE_EXISTING || ext_op == X509V3_ADD_DELETE) {
    errcode = X509V3_R_EXTENSION_NOT_FOUND;
  }
  if (errcode != 0) {
    if (!(flags & X509V3_ADD_SILENT)) err_raise(ERR_LIB_X509V3, X509V3_F_X509V3_ADD1_I2D, errcode, source_path);
    return 0;
  }
  X509_EXTENSION* ext = X509V3_EXT_i2d(nid, crit, value);
  if (ext == nullptr) {
    err_raise(ERR_LIB_X509V3, X509V3_F_X509V3_ADD1_I2D, X509V3_R_ERROR_CREATING_EXTENSION, source_path);
    return 0;
  }
  if (extidx >= 0) {
    X509_EXTENSION* old = sk_X509_EXTENSION_value(*x, extidx);
    if (sk_X509_EXTENSION_set(*x, extidx, ext) == nullptr) {
      X509_EXTENSION_free(ext);
      return -1;
    }
    // The old entry is freed only once the slot holds the new one, so a failed set leaves the list
    // intact.
    X509_EXTENSION_free(old);
    return 1;
  }
  STACK_OF(X509_EXTENSION)* ret = *x;
  if (ret == nullptr && (ret = sk_X509_EXTENSION_new_null()) == nullptr) {
    X509_EXTENSION_free(ext);
    return -1;
  }
  // *x is written only after a successful push, so on failure a caller's null list stays null.
  if (!sk_X509_EXTENSION_push(ret, ext)) {
    if (ret != *x) sk_X509_EXTENSION_free(ret);
    X509_EXTENSION_free(ext);
    return -1;
  }
  *x = ret;
  return 1;
}
