/* Shared objects loaded at run time. This build has no loader: every load
 * fails with an ordinary error, while the handles keep their bookkeeping. */
#ifndef TOLVANE_DSO_H
#define TOLVANE_DSO_H

#ifdef __cplusplus
extern "C" {
#endif

/* The address of a symbol of the program, or none. */
void* DSO_global_lookup(const char* name);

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
