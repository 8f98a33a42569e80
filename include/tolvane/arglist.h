/* The argument list of the variadic operations: the platform's native
   variable-argument list, or a pointer to a linear array of words as wide
   as a pointer. On the 32-bit platform a 64-bit integer or a double takes
   two words, high word first; on a 64-bit host every value takes one. */
#ifndef TOLVANE_ARGLIST_H
#define TOLVANE_ARGLIST_H

#include <stdarg.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define ARGLIST_NATIVE 0u
#define ARGLIST_ARRAY 1u

typedef struct ArgListRecord {
  union {
    va_list native;
    const uintptr_t* array;
  } list;
  uint32_t mode; /* ARGLIST_NATIVE; any other value reads the array form */
} ArgListRecord;

#ifdef __cplusplus
}
#endif

#endif
