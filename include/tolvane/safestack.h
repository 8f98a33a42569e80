/* Typed stacks: STACK_OF(TYPE) is the library's stack (TOLVANE_STACK) with
 * its element type attached, so that the compiler checks what goes in and
 * what comes out.
 *
 * A header that owns an element type writes DEFINE_STACK_OF(TYPE) after
 * the type's typedef (DEFINE_SPECIAL_STACK_OF(NAME, TYPE) when the stack's
 * name is not the element type's). That declares STACK_OF(TYPE), the
 * function types sk_TYPE_compfunc, sk_TYPE_freefunc and sk_TYPE_copyfunc,
 * and the conversions the sk_TYPE_* forms use. The forms themselves
 * (sk_TYPE_num, sk_TYPE_push, ...) are macros over the untyped operations,
 * written for every defined type into tolvane/typed_stacks.h at build time:
 * as macros they expand where they are used, so in an application with
 * __USE_INLINE__ they call through the interface like every other
 * operation name. */
#ifndef TOLVANE_SAFESTACK_H
#define TOLVANE_SAFESTACK_H

#include "tolvane/stack.h"

#define STACK_OF(type) struct stack_st_##type

/* The compare function gets the addresses of two element slots, as the
 * untyped one does. The function pointer conversions pass through the
 * generic function type, which every compiler accepts without a warning. */
#define DEFINE_SPECIAL_STACK_OF(name, type)                                                      \
  STACK_OF(name);                                                                                \
  typedef int (*sk_##name##_compfunc)(const type* const* a, const type* const* b);              \
  typedef void (*sk_##name##_freefunc)(type* a);                                                 \
  typedef type* (*sk_##name##_copyfunc)(const type* a);                                          \
  static inline TOLVANE_STACK* tolvane_sk_##name##_untyped(STACK_OF(name)* st) {                 \
    return (TOLVANE_STACK*)st;                                                                   \
  }                                                                                              \
  static inline const TOLVANE_STACK* tolvane_sk_##name##_const_untyped(const STACK_OF(name)* st) { \
    return (const TOLVANE_STACK*)st;                                                             \
  }                                                                                              \
  static inline STACK_OF(name)* tolvane_sk_##name##_typed(TOLVANE_STACK* st) {                   \
    return (STACK_OF(name)*)st;                                                                  \
  }                                                                                              \
  static inline const void* tolvane_sk_##name##_element(const type* element) { return element; } \
  static inline TOLVANE_sk_compfunc tolvane_sk_##name##_compfunc(sk_##name##_compfunc compare) { \
    return (TOLVANE_sk_compfunc)(void (*)(void))compare;                                         \
  }                                                                                              \
  static inline sk_##name##_compfunc tolvane_sk_##name##_typed_compfunc(TOLVANE_sk_compfunc compare) { \
    return (sk_##name##_compfunc)(void (*)(void))compare;                                        \
  }                                                                                              \
  static inline TOLVANE_sk_freefunc tolvane_sk_##name##_freefunc(sk_##name##_freefunc free_func) { \
    return (TOLVANE_sk_freefunc)(void (*)(void))free_func;                                       \
  }                                                                                              \
  static inline TOLVANE_sk_copyfunc tolvane_sk_##name##_copyfunc(sk_##name##_copyfunc copy_func) { \
    return (TOLVANE_sk_copyfunc)(void (*)(void))copy_func;                                       \
  }                                                                                              \
  typedef int tolvane_sk_##name##_defined

#define DEFINE_STACK_OF(type) DEFINE_SPECIAL_STACK_OF(type, type)

/* Stacks of NUL-terminated texts (e-mail address and URI lists). */
typedef char* TOLVANE_STRING;
DEFINE_SPECIAL_STACK_OF(TOLVANE_STRING, char);

#include "tolvane/typed_stacks.h"

#endif
