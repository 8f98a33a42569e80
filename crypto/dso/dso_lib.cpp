// Shared-object handles: creation, reference counting, flags, names, and
// the calls that the method's slots would serve.
#include <source_location>

#include "crypto/dso/dso_local.h"
#include "crypto/err/err_raise.h"
#include "frame/callback.h"
#include "frame/opener_data.h"

namespace {

// Manages counted handles whose real work is done by a table of method slots. Each call checks its
// arguments, looks for the slot and either invokes it or raises an error that says what is
// lacking. Creation takes the default method, and loading creates a handle if none is given, names
// it and then asks the method to load. The last release unloads, runs the method's finish and
// frees the parts. A handle's own name callbacks take precedence over those of its method.
constexpr const char* source_path = "crypto/dso/dso_lib";

// Starts null and is filled when the first handle is created.
OPENER_GLOBAL(DSO_METHOD*, default_DSO_meth, nullptr);

// The default argument is evaluated at the call, so the line reported is that of the failing
// check.
void dso_raise(int func, int reason,
               int line = static_cast<int>(std::source_location::current().line())) {
  err_raise_at(ERR_LIB_DSO, func, reason, source_path, line);
}

// Frees memory alone and calls no method slot, so DSO_free must unload first. It also serves a
// handle whose lock could not be created. The record goes last, because the other pointers are
// read from it.
void free_handle_parts(DSO* dso) {
  TOLVANE_sk_free(dso->meth_data);
  CRYPTO_free(dso->filename, source_path, __LINE__);
  CRYPTO_free(dso->loaded_filename, source_path, __LINE__);
  CRYPTO_THREAD_lock_free(dso->lock);
  CRYPTO_free(dso, source_path, __LINE__);
}

}  // namespace

extern "C" DSO* DSO_new_method(DSO_METHOD*) {
  if (*default_DSO_meth == nullptr) *default_DSO_meth = DSO_METHOD_default();
  // Zeroed memory leaves the flags clear and the names and callbacks null, which later calls read
  // as not set.
  auto* ret = static_cast<DSO*>(CRYPTO_zalloc(sizeof(DSO), source_path, __LINE__));
  if (ret == nullptr) {
    dso_raise(DSO_F_DSO_NEW_METHOD, ERR_R_MALLOC_FAILURE);
    return nullptr;
  }
  ret->meth_data = TOLVANE_sk_new_null();
  if (ret->meth_data == nullptr) {
    dso_raise(DSO_F_DSO_NEW_METHOD, ERR_R_MALLOC_FAILURE);
    CRYPTO_free(ret, source_path, __LINE__);
    return nullptr;
  }
  ret->meth = *default_DSO_meth;
  ret->references = 1;
  ret->lock = CRYPTO_THREAD_lock_new();
  if (ret->lock == nullptr) {
    dso_raise(DSO_F_DSO_NEW_METHOD, ERR_R_MALLOC_FAILURE);
    free_handle_parts(ret);
    return nullptr;
  }
  // The handle is complete at this point, so a failed init can be undone with the ordinary
  // release.
  if (ret->meth->init != nullptr && !frame::invoke_callback(ret->meth->init, ret)) {
    DSO_free(ret);
    return nullptr;
  }
  return ret;
}

extern "C" DSO* DSO_new(void) { return DSO_new_method(nullptr); }

// Returns 1 for null and for a release that leaves other references. Just the caller that brings
// the count to zero goes on to the teardown, so the slots run without another owner of the handle.
extern "C" int DSO_free(DSO* dso) {
  if (dso == nullptr) return 1;
  int remaining;
  if (CRYPTO_atomic_add(&dso->references, -1, &remaining, dso->lock) <= 0) return 0;
  if (remaining > 0) return 1;
  DSO_METHOD* meth = dso->meth;
  // The flag keeps the object loaded after its handle is gone, for code or data that is still in
  // use.
  if ((dso->flags & DSO_FLAG_NO_UNLOAD_ON_FREE) == 0 && meth->dso_unload != nullptr &&
      !frame::invoke_callback(meth->dso_unload, dso)) {
    dso_raise(DSO_F_DSO_FREE, DSO_R_UNLOAD_FAILED);
    return 0;
  }
  // Runs after the unload, while the handle's fields are still there for the method to read.
  if (meth->finish != nullptr && !frame::invoke_callback(meth->finish, dso)) {
    dso_raise(DSO_F_DSO_FREE, DSO_R_CLEANUP_FAILED);
    return 0;
  }
  free_handle_parts(dso);
  return 1;
}

extern "C" int DSO_flags(DSO* dso) { return dso == nullptr ? 0 : dso->flags; }

extern "C" int DSO_up_ref(DSO* dso) {
  if (dso == nullptr) {
    dso_raise(DSO_F_DSO_UP_REF, ERR_R_PASSED_NULL_PARAMETER);
    return 0;
  }
  int count;
  if (CRYPTO_atomic_add(&dso->references, 1, &count, dso->lock) <= 0) return 0;
  // The caller must already hold a reference, so a proper count is at least 2 after the addition.
  return count > 1 ? 1 : 0;
}

extern "C" long DSO_ctrl(DSO* dso, int cmd, long larg, void* parg) {
  if (dso == nullptr) {
    dso_raise(DSO_F_DSO_CTRL, ERR_R_PASSED_NULL_PARAMETER);
    return -1;
  }
  // The flag commands are answered here and work even if the method has no control slot; other
  // commands go to the method. Setting replaces all flags, while the OR command adds to them: 0x01
  // OR 0x04 gives 0x05.
  switch (cmd) {
    case DSO_CTRL_GET_FLAGS:
      return dso->flags;
    case DSO_CTRL_SET_FLAGS:
      dso->flags = static_cast<int>(larg);
      return 0;
    case DSO_CTRL_OR_FLAGS:
      dso->flags |= static_cast<int>(larg);
      return 0;
    default:
      break;
  }
  if (dso->meth->dso_ctrl == nullptr) {
    dso_raise(DSO_F_DSO_CTRL, DSO_R_UNSUPPORTED);
    return -1;
  }
  return frame::invoke_callback(dso->meth->dso_ctrl, dso, cmd, larg, parg);
}

extern "C" DSO_FUNC_TYPE DSO_bind_func(DSO* dso, const char* symname) {
  if (dso == nullptr || symname == nullptr) {
    dso_raise(DSO_F_DSO_BIND_FUNC, ERR_R_PASSED_NULL_PARAMETER);
    return nullptr;
  }
  if (dso->meth->dso_bind_func == nullptr) {
    dso_raise(DSO_F_DSO_BIND_FUNC, DSO_R_UNSUPPORTED);
    return nullptr;
  }
  DSO_FUNC_TYPE ret = frame::invoke_callback(dso->meth->dso_bind_func, dso, symname);
  // An unsupported slot and a symbol that was not found both return null; the raised reason tells
  // them apart.
  if (ret == nullptr) dso_raise(DSO_F_DSO_BIND_FUNC, DSO_R_SYM_FAILURE);
  return ret;
}

extern "C" const char* DSO_get_filename(DSO* dso) {
  if (dso == nullptr) {
    dso_raise(DSO_F_DSO_GET_FILENAME, ERR_R_PASSED_NULL_PARAMETER);
    return nullptr;
  }
  // Lends the handle's own text, which is valid until the name is replaced or the handle is freed.
  // Null without an error means that no name was set.
  return dso->filename;
}

extern "C" int DSO_set_filename(DSO* dso, const char* filename) {
  if (dso == nullptr || filename == nullptr) {
    dso_raise(DSO_F_DSO_SET_FILENAME, ERR_R_PASSED_NULL_PARAMETER);
    return 0;
  }
  // A loaded object keeps its name, so that the handle goes on describing what was loaded.
  if (dso->loaded_filename != nullptr) {
    dso_raise(DSO_F_DSO_SET_FILENAME, DSO_R_DSO_ALREADY_LOADED);
    return 0;
  }
  // Copied before the old name is freed: a failed copy leaves the old name intact, and the
  // handle's own name may be passed in.
  char* copy = CRYPTO_strdup(filename, source_path, __LINE__);
  if (copy == nullptr) {
    dso_raise(DSO_F_DSO_SET_FILENAME, ERR_R_MALLOC_FAILURE);
    return 0;
  }
  CRYPTO_free(dso->filename, source_path, __LINE__);
  dso->filename = copy;
  return 1;
}

extern "C" char* DSO_merge(DSO* dso, const char* filespec1, const char* filespec2) {
  if (dso == nullptr || filespec1 == nullptr) {
    dso_raise(DSO_F_DSO_MERGE, ERR_R_PASSED_NULL_PARAMETER);
    return nullptr;
  }
  // Null with no error raised: merging is switched off here, not failed. The same happens below
  // when no merger exists.
  if (dso->flags & DSO_FLAG_NO_NAME_TRANSLATION) return nullptr;
  if (dso->merger != nullptr) return frame::invoke_callback(dso->merger, dso, filespec1, filespec2);
  if (dso->meth->dso_merger != nullptr) {
    return frame::invoke_callback(dso->meth->dso_merger, dso, filespec1, filespec2);
  }
  return nullptr;
}

extern "C" char* DSO_convert_filename(DSO* dso, const char* filename) {
  if (dso == nullptr) {
    dso_raise(DSO_F_DSO_CONVERT_FILENAME, ERR_R_PASSED_NULL_PARAMETER);
    return nullptr;
  }
  // A null argument stands for the handle's own name.
  if (filename == nullptr) filename = dso->filename;
  if (filename == nullptr) {
    dso_raise(DSO_F_DSO_CONVERT_FILENAME, DSO_R_NO_FILENAME);
    return nullptr;
  }
  char* result = nullptr;
  if ((dso->flags & DSO_FLAG_NO_NAME_TRANSLATION) == 0) {
    if (dso->name_converter != nullptr) {
      result = frame::invoke_callback(dso->name_converter, dso, filename);
    } else if (dso->meth->dso_name_converter != nullptr) {
      result = frame::invoke_callback(dso->meth->dso_name_converter, dso, filename);
    }
  }
  // With translation off, no converter, or a converter that returns null, the name is copied
  // unchanged, so the caller gets a text of its own to free in each case.
  if (result == nullptr) {
    result = CRYPTO_strdup(filename, source_path, __LINE__);
    if (result == nullptr) dso_raise(DSO_F_DSO_CONVERT_FILENAME, ERR_R_MALLOC_FAILURE);
  }
  return result;
}

// Needs no handle, so it asks the default method directly.
extern "C" int DSO_pathbyaddr(void* addr, char* path, int sz) {
  DSO_METHOD* meth = DSO_METHOD_default();
  if (meth->pathbyaddr == nullptr) {
    dso_raise(DSO_F_DSO_PATHBYADDR, DSO_R_UNSUPPORTED);
    return -1;
  }
  return frame::invoke_callback(meth->pathbyaddr, addr, path, sz);
}

extern "C" DSO* DSO_dsobyaddr(void* addr, int flags) {
  // The first call passes no buffer and asks for the length; the second fills a buffer of that
  // size and must report the same length, or nothing is loaded.
  int len = DSO_pathbyaddr(addr, nullptr, 0);
  if (len < 0) return nullptr;
  auto* filename = static_cast<char*>(CRYPTO_malloc(static_cast<size_t>(len), source_path, __LINE__));
  DSO* ret = nullptr;
  if (filename != nullptr && DSO_pathbyaddr(addr, filename, len) == len) {
    ret = DSO_load(nullptr, filename, nullptr, flags);
  }
  CRYPTO_free(filename, source_path, __LINE__);
  return ret;
}

extern "C" void* DSO_global_lookup(const char* name) {
  DSO_METHOD* meth = DSO_METHOD_default();
  if (meth->globallookup == nullptr) {
    dso_raise(DSO_F_DSO_GLOBAL_LOOKUP, DSO_R_UNSUPPORTED);
    return nullptr;
  }
  // The lookup is not tied to a handle, so the name is all that the method receives.
  return frame::invoke_callback(meth->globallookup, name);
}

// Returns the handle that was passed in, or a new one owned by the caller. The flags argument is
// applied to a new handle alone; an existing one keeps its own.
extern "C" DSO* DSO_load(DSO* dso, const char* filename, DSO_METHOD* method, int flags) {
  DSO* ret = dso;
  if (ret == nullptr) {
    ret = DSO_new_method(method);
    if (ret == nullptr) {
      dso_raise(DSO_F_DSO_LOAD, ERR_R_MALLOC_FAILURE);
      return nullptr;
    }
    if (DSO_ctrl(ret, DSO_CTRL_SET_FLAGS, flags, nullptr) < 0) {
      dso_raise(DSO_F_DSO_LOAD, DSO_R_CTRL_FAILED);
      DSO_free(ret);
      return nullptr;
    }
  }
  int reason = 0;
  // The first condition that holds gives the reason, and the order matters: a handle that already
  // has a name is refused before the new name could replace it, and the load slot runs when a name
  // is in place.
  if (ret->filename != nullptr) {
    reason = DSO_R_DSO_ALREADY_LOADED;
  } else if (filename != nullptr && !DSO_set_filename(ret, filename)) {
    reason = DSO_R_SET_FILENAME_FAILED;
  } else if (ret->filename == nullptr) {
    reason = DSO_R_NO_FILENAME;
  } else if (ret->meth->dso_load == nullptr) {
    reason = DSO_R_UNSUPPORTED;
  } else if (!frame::invoke_callback(ret->meth->dso_load, ret)) {
    reason = DSO_R_LOAD_FAILED;
  }
  if (reason == 0) return ret;
  dso_raise(DSO_F_DSO_LOAD, reason);
  // A handle made here is released on failure; one passed in stays with the caller.
  if (dso == nullptr) DSO_free(ret);
  return nullptr;
}
