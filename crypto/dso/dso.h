// Shared-object handles of the library's own users (the dynamic engine, the
// configuration modules): the handle operations, which no interface slot
// reaches. This build has no loader: every load fails with an ordinary
// error, while the handles keep their bookkeeping.
#pragma once

#include "tolvane/dso.h"

extern "C" {

typedef struct dso_st DSO;
typedef struct dso_meth_st DSO_METHOD;

/* What a bound symbol is returned as; the caller casts it to its own type. */
typedef void (*DSO_FUNC_TYPE)(void);
typedef char* (*DSO_NAME_CONVERTER_FUNC)(DSO* dso, const char* name);
typedef char* (*DSO_MERGER_FUNC)(DSO* dso, const char* first, const char* second);

/* Handle flags. */
#define DSO_FLAG_NO_NAME_TRANSLATION 0x01
#define DSO_FLAG_NO_UNLOAD_ON_FREE 0x04

/* DSO_ctrl commands. */
#define DSO_CTRL_GET_FLAGS 1
#define DSO_CTRL_SET_FLAGS 2
#define DSO_CTRL_OR_FLAGS 3

DSO* DSO_new(void);
/* The method has no effect: every handle gets the default method. */
DSO* DSO_new_method(DSO_METHOD* method);
int DSO_free(DSO* dso);
int DSO_flags(DSO* dso);
int DSO_up_ref(DSO* dso);
long DSO_ctrl(DSO* dso, int cmd, long larg, void* parg);
DSO_FUNC_TYPE DSO_bind_func(DSO* dso, const char* symname);
const char* DSO_get_filename(DSO* dso);
int DSO_set_filename(DSO* dso, const char* filename);
/* New texts, owned by the caller. */
char* DSO_merge(DSO* dso, const char* filespec1, const char* filespec2);
char* DSO_convert_filename(DSO* dso, const char* filename);
int DSO_pathbyaddr(void* addr, char* path, int sz);
DSO* DSO_dsobyaddr(void* addr, int flags);
DSO* DSO_load(DSO* dso, const char* filename, DSO_METHOD* method, int flags);
DSO_METHOD* DSO_METHOD_default(void);

}
