/* Configuration files: the value table, its readers, the front end and the
 * configuration modules. */
#ifndef TOLVANE_CONF_H
#define TOLVANE_CONF_H

#include "tolvane/bio.h"
#include "tolvane/crypto.h"
#include "tolvane/lhash.h"
#include "tolvane/safestack.h"

#ifdef __cplusplus
extern "C" {
#endif

/* One entry of the value table. A section record has no name; its value is
 * the section's stack of entries (STACK_OF(CONF_VALUE)). */
typedef struct {
  char* section;
  char* name;
  char* value;
} CONF_VALUE;
DEFINE_STACK_OF(CONF_VALUE);

typedef struct conf_st CONF;
typedef struct conf_method_st CONF_METHOD;

struct conf_method_st {
  const char* name;
  CONF* (*create)(CONF_METHOD* meth);
  int (*init)(CONF* conf);
  int (*destroy)(CONF* conf);
  int (*destroy_data)(CONF* conf);
  int (*load_bio)(CONF* conf, BIO* bp, long* eline);
  int (*dump)(const CONF* conf, BIO* bp);
  int (*is_number)(const CONF* conf, char c);
  int (*to_int)(const CONF* conf, char c);
  int (*load)(CONF* conf, const char* name, long* eline);
};

struct conf_st {
  CONF_METHOD* meth;
  void* meth_data;
  TOLVANE_LHASH* data; /* of CONF_VALUE */
};

CONF_METHOD* NCONF_default(void);
CONF_METHOD* NCONF_WIN32(void);

CONF* NCONF_new(CONF_METHOD* meth);
void NCONF_free(CONF* conf);
void NCONF_free_data(CONF* conf);
int NCONF_load(CONF* conf, const char* file, long* eline);
int NCONF_load_bio(CONF* conf, BIO* bp, long* eline);
int NCONF_dump_bio(const CONF* conf, BIO* out);
/* Borrowed, in the order of definition. */
STACK_OF(CONF_VALUE)* NCONF_get_section(const CONF* conf, const char* section);
char* NCONF_get_string(const CONF* conf, const char* group, const char* name);
int NCONF_get_number_e(const CONF* conf, const char* group, const char* name, long* result);

/* The older family, on a bare value table. */
int CONF_set_default_method(CONF_METHOD* meth);
void CONF_set_nconf(CONF* conf, TOLVANE_LHASH* hash);
TOLVANE_LHASH* CONF_load(TOLVANE_LHASH* conf, const char* file, long* eline);
TOLVANE_LHASH* CONF_load_bio(TOLVANE_LHASH* conf, BIO* bp, long* eline);
STACK_OF(CONF_VALUE)* CONF_get_section(TOLVANE_LHASH* conf, const char* section);
char* CONF_get_string(TOLVANE_LHASH* conf, const char* group, const char* name);
long CONF_get_number(TOLVANE_LHASH* conf, const char* group, const char* name);
void CONF_free(TOLVANE_LHASH* conf);
int CONF_dump_bio(TOLVANE_LHASH* conf, BIO* out);

/* ---- Modules ---- */

typedef struct conf_module_st CONF_MODULE;
typedef struct conf_imodule_st CONF_IMODULE;

/* A result above 0 is success. */
typedef int conf_init_func(CONF_IMODULE* md, const CONF* cnf);
typedef void conf_finish_func(CONF_IMODULE* md);

#define CONF_MFLAGS_IGNORE_ERRORS 0x1
#define CONF_MFLAGS_IGNORE_RETURN_CODES 0x2
#define CONF_MFLAGS_SILENT 0x4
#define CONF_MFLAGS_NO_DSO 0x8
#define CONF_MFLAGS_IGNORE_MISSING_FILE 0x10
#define CONF_MFLAGS_DEFAULT_SECTION 0x20

int CONF_module_add(const char* name, conf_init_func* ifunc, conf_finish_func* ffunc);

const char* CONF_imodule_get_name(const CONF_IMODULE* md);
const char* CONF_imodule_get_value(const CONF_IMODULE* md);
void* CONF_imodule_get_usr_data(const CONF_IMODULE* md);
void CONF_imodule_set_usr_data(CONF_IMODULE* md, void* usr_data);
CONF_MODULE* CONF_imodule_get_module(const CONF_IMODULE* md);
unsigned long CONF_imodule_get_flags(const CONF_IMODULE* md);
void CONF_imodule_set_flags(CONF_IMODULE* md, unsigned long flags);
void* CONF_module_get_usr_data(CONF_MODULE* pmod);
void CONF_module_set_usr_data(CONF_MODULE* pmod, void* usr_data);

int CONF_modules_load(const CONF* cnf, const char* appname, unsigned long flags);
int CONF_modules_load_file(const char* filename, const char* appname, unsigned long flags);
void CONF_modules_unload(int all);
void CONF_modules_finish(void);
char* CONF_get1_default_config_file(void);

/* Calls list_cb for each element of the separated list; the callback's
 * last result, or 1. */
int CONF_parse_list(const char* list, int sep, int nospc,
                    int (*list_cb)(const char* elem, int len, void* usr), void* arg);

void TOLVANE_load_builtin_modules(void);
int TOLVANE_config(const char* appname);

TOLVANE_INIT_SETTINGS* TOLVANE_INIT_new(void);
void TOLVANE_INIT_free(TOLVANE_INIT_SETTINGS* settings);

/* ---- Errors (library 14) ---- */

int ERR_load_CONF_strings(void);

#define CONF_F_CONF_LOAD 100
#define CONF_F_STR_COPY 101
#define CONF_F_CONF_LOAD_FP 103
#define CONF_F_CONF_DUMP_FP 104
#define CONF_F_NCONF_DUMP_BIO 105
#define CONF_F_NCONF_DUMP_FP 106
#define CONF_F_GET_NEXT_FILE 107
#define CONF_F_NCONF_GET_SECTION 108
#define CONF_F_NCONF_GET_STRING 109
#define CONF_F_NCONF_LOAD_BIO 110
#define CONF_F_NCONF_NEW 111
#define CONF_F_NCONF_GET_NUMBER_E 112
#define CONF_F_NCONF_LOAD 113
#define CONF_F_NCONF_LOAD_FP 114
#define CONF_F_MODULE_INIT 115
#define CONF_F_PROCESS_INCLUDE 116
#define CONF_F_MODULE_LOAD_DSO 117
#define CONF_F_MODULE_RUN 118
#define CONF_F_CONF_PARSE_LIST 119
#define CONF_F_DEF_LOAD 120
#define CONF_F_DEF_LOAD_BIO 121
#define CONF_F_MODULE_ADD 122
#define CONF_F_SSL_MODULE_INIT 123

#define CONF_R_MISSING_CLOSE_SQUARE_BRACKET 100
#define CONF_R_MISSING_EQUAL_SIGN 101
#define CONF_R_NO_CLOSE_BRACE 102
#define CONF_R_UNABLE_TO_CREATE_NEW_SECTION 103
#define CONF_R_VARIABLE_HAS_NO_VALUE 104
#define CONF_R_NO_CONF 105
#define CONF_R_NO_CONF_OR_ENVIRONMENT_VARIABLE 106
#define CONF_R_NO_SECTION 107
#define CONF_R_NO_VALUE 108
#define CONF_R_MODULE_INITIALIZATION_ERROR 109
#define CONF_R_ERROR_LOADING_DSO 110
#define CONF_R_RECURSIVE_DIRECTORY_INCLUDE 111
#define CONF_R_MISSING_INIT_FUNCTION 112
#define CONF_R_UNKNOWN_MODULE_NAME 113
#define CONF_R_NO_SUCH_FILE 114
#define CONF_R_LIST_CANNOT_BE_NULL 115
#define CONF_R_VARIABLE_EXPANSION_TOO_LONG 116
#define CONF_R_SSL_COMMAND_SECTION_EMPTY 117
#define CONF_R_SSL_COMMAND_SECTION_NOT_FOUND 118
#define CONF_R_SSL_SECTION_EMPTY 119
#define CONF_R_SSL_SECTION_NOT_FOUND 120
#define CONF_R_NUMBER_TOO_LARGE 121
#define CONF_R_RECURSIVE_INCLUDE 122
#define CONF_R_INCLUDE_NESTING_TOO_DEEP 123

#ifdef __cplusplus
}
#endif

#endif
