/* TOLVANE_STACK: the library's growable array of element pointers. */
#ifndef TOLVANE_STACK_H
#define TOLVANE_STACK_H

#ifdef __cplusplus
extern "C" {
#endif

/* The struct is incomplete here, so callers hold a pointer and reach the contents through the
   functions below. */
typedef struct stack_st TOLVANE_STACK;

/* Both arguments point to element slots (to element pointers). */
typedef int (*TOLVANE_sk_compfunc)(const void* a, const void* b);
/* Gets the element pointer itself, not the address of its slot as a comparison function does. */
typedef void (*TOLVANE_sk_freefunc)(void* element);
typedef void* (*TOLVANE_sk_copyfunc)(const void* element);

TOLVANE_STACK* TOLVANE_sk_new_null(void);
TOLVANE_STACK* TOLVANE_sk_new(TOLVANE_sk_compfunc compare);
TOLVANE_STACK* TOLVANE_sk_new_reserve(TOLVANE_sk_compfunc compare, int n);
int TOLVANE_sk_reserve(TOLVANE_STACK* st, int n);
void TOLVANE_sk_free(TOLVANE_STACK* st);
void TOLVANE_sk_pop_free(TOLVANE_STACK* st, TOLVANE_sk_freefunc free_func);
void TOLVANE_sk_zero(TOLVANE_STACK* st);
int TOLVANE_sk_num(const TOLVANE_STACK* st);
void* TOLVANE_sk_value(const TOLVANE_STACK* st, int index);
void* TOLVANE_sk_set(TOLVANE_STACK* st, int index, const void* element);
int TOLVANE_sk_insert(TOLVANE_STACK* st, const void* element, int position);
int TOLVANE_sk_push(TOLVANE_STACK* st, const void* element);
int TOLVANE_sk_unshift(TOLVANE_STACK* st, const void* element);
void* TOLVANE_sk_pop(TOLVANE_STACK* st);
void* TOLVANE_sk_shift(TOLVANE_STACK* st);
void* TOLVANE_sk_delete(TOLVANE_STACK* st, int index);
void* TOLVANE_sk_delete_ptr(TOLVANE_STACK* st, const void* element);
/* Pass key as an element, not as a slot: the comparison function expects one more level of pointer
   than this parameter has. The stack is not const, so treat a lookup as a possible change to it. */
int TOLVANE_sk_find(TOLVANE_STACK* st, const void* key);
int TOLVANE_sk_find_ex(TOLVANE_STACK* st, const void* key);
void TOLVANE_sk_sort(TOLVANE_STACK* st);
int TOLVANE_sk_is_sorted(const TOLVANE_STACK* st);
TOLVANE_sk_compfunc TOLVANE_sk_set_cmp_func(TOLVANE_STACK* st, TOLVANE_sk_compfunc compare);
/* With no copy function to call, the new stack holds the same element pointers as st. Freeing both
   with TOLVANE_sk_pop_free would free those elements twice. */
TOLVANE_STACK* TOLVANE_sk_dup(const TOLVANE_STACK* st);
TOLVANE_STACK* TOLVANE_sk_deep_copy(const TOLVANE_STACK* st, TOLVANE_sk_copyfunc copy_func,
                                    TOLVANE_sk_freefunc free_func);

#ifdef __cplusplus
}
#endif

#endif
