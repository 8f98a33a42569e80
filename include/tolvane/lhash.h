/* TOLVANE_LHASH: a linear-hashing table of item pointers. */
#ifndef TOLVANE_LHASH_H
#define TOLVANE_LHASH_H

#ifdef __cplusplus
extern "C" {
#endif

typedef struct lhash_st TOLVANE_LHASH;

/* Only the low 32 bits of a hash count. */
typedef unsigned long (*TOLVANE_LH_HASHFUNC)(const void* item);
/* (stored item, key item); 0 for equal. */
typedef int (*TOLVANE_LH_COMPFUNC)(const void* stored, const void* key);
typedef void (*TOLVANE_LH_DOALL_FUNC)(void* item);
typedef void (*TOLVANE_LH_DOALL_FUNCARG)(void* item, void* arg);

/* NULL functions select TOLVANE_LH_strhash and string comparison. */
TOLVANE_LHASH* TOLVANE_LH_new(TOLVANE_LH_HASHFUNC hash, TOLVANE_LH_COMPFUNC compare);
void TOLVANE_LH_free(TOLVANE_LHASH* lh);
/* The replaced item, or NULL for a new item or a failure (see TOLVANE_LH_error). */
void* TOLVANE_LH_insert(TOLVANE_LHASH* lh, void* item);
void* TOLVANE_LH_delete(TOLVANE_LHASH* lh, const void* key);
void* TOLVANE_LH_retrieve(TOLVANE_LHASH* lh, const void* key);
void TOLVANE_LH_doall(TOLVANE_LHASH* lh, TOLVANE_LH_DOALL_FUNC func);
void TOLVANE_LH_doall_arg(TOLVANE_LHASH* lh, TOLVANE_LH_DOALL_FUNCARG func, void* arg);
int TOLVANE_LH_error(TOLVANE_LHASH* lh);
unsigned long TOLVANE_LH_num_items(const TOLVANE_LHASH* lh);
unsigned long TOLVANE_LH_get_down_load(const TOLVANE_LHASH* lh);
void TOLVANE_LH_set_down_load(TOLVANE_LHASH* lh, unsigned long down_load);
unsigned long TOLVANE_LH_strhash(const char* text);

/* Statistics, printed to a BIO. */
struct bio_st;
void TOLVANE_LH_stats_bio(const TOLVANE_LHASH* lh, struct bio_st* out);
void TOLVANE_LH_node_stats_bio(const TOLVANE_LHASH* lh, struct bio_st* out);
void TOLVANE_LH_node_usage_stats_bio(const TOLVANE_LHASH* lh, struct bio_st* out);

#ifdef __cplusplus
}
#endif

#endif
