/* TXT_DB: a table of text rows read from and written to a BIO, one row per
 * line, fields separated by tabs, with optional per-field hash indexes. */
#ifndef TOLVANE_TXT_DB_H
#define TOLVANE_TXT_DB_H

#include "tolvane/bio.h"
#include "tolvane/lhash.h"
#include "tolvane/safestack.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Values of the error field. */
#define DB_ERROR_OK 0
#define DB_ERROR_MALLOC 1
#define DB_ERROR_INDEX_CLASH 2
#define DB_ERROR_INDEX_OUT_OF_RANGE 3
#define DB_ERROR_NO_INDEX 4

/* A row is num_fields field texts followed by an end marker: NULL for a row
 * built by the application (every field its own block), else the address
 * just past the texts of a row read as one block. */
typedef TOLVANE_STRING* TOLVANE_PSTRING;
DEFINE_SPECIAL_STACK_OF(TOLVANE_PSTRING, TOLVANE_STRING);

/* Decides whether a row is covered by an index: 0 leaves it out. */
typedef int (*TXT_DB_QUALIFIER)(char** row);

typedef struct txt_db_st {
  int num_fields;
  STACK_OF(TOLVANE_PSTRING)* data; /* rows in file order */
  TOLVANE_LHASH** index;            /* per field, or NULL */
  TXT_DB_QUALIFIER* qual;           /* per field, or NULL */
  int error;
  long arg1;
  long arg2;
  char** arg_row;
} TXT_DB;

/* num fields per line (at least 1); NULL when a line does not fit. */
TXT_DB* TXT_DB_read(BIO* in, int num);
/* Bytes written, or -1. */
long TXT_DB_write(BIO* out, TXT_DB* db);
/* The hash and compare functions receive rows. */
int TXT_DB_create_index(TXT_DB* db, int field, TXT_DB_QUALIFIER qual, TOLVANE_LH_HASHFUNC hash,
                        TOLVANE_LH_COMPFUNC cmp);
void TXT_DB_free(TXT_DB* db);
char** TXT_DB_get_by_index(TXT_DB* db, int idx, char** value);
/* On success the database owns the row. */
int TXT_DB_insert(TXT_DB* db, char** value);

#ifdef __cplusplus
}
#endif

#endif
