/* Shared objects loaded at run time. This build has no loader: every load
 * fails with an ordinary error, while the handles keep their bookkeeping. */
#ifndef TOLVANE_DSO_H
#define TOLVANE_DSO_H

#ifdef __cplusplus
extern "C" {
#endif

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
void* DSO_global_lookup(const char* name);
DSO* DSO_load(DSO* dso, const char* filename, DSO_METHOD* method, int flags);
DSO_METHOD* DSO_METHOD_default(void);

/* Function codes of library 37. */
#define DSO_F_DSO_BIND_FUNC 100
#define DSO_F_DSO_CONVERT_FILENAME 101
#define DSO_F_DSO_CTRL 102
#define DSO_F_DSO_FREE 103
#define DSO_F_DSO_GET_FILENAME 104
#define DSO_F_DSO_GLOBAL_LOOKUP 105
#define DSO_F_DSO_LOAD 106
#define DSO_F_DSO_MERGE 107
#define DSO_F_DSO_NEW_METHOD 108
#define DSO_F_DSO_PATHBYADDR 109
#define DSO_F_DSO_SET_FILENAME 110
#define DSO_F_DSO_UP_REF 111

/* Reason codes of library 37. */
#define DSO_R_CTRL_FAILED 100
#define DSO_R_CLEANUP_FAILED 102
#define DSO_R_LOAD_FAILED 103
#define DSO_R_SYM_FAILURE 106
#define DSO_R_UNLOAD_FAILED 107
#define DSO_R_UNSUPPORTED 108
#define DSO_R_DSO_ALREADY_LOADED 110
#define DSO_R_NO_FILENAME 111
#define DSO_R_SET_FILENAME_FAILED 112

#ifdef __cplusplus
}
#endif

#endif
