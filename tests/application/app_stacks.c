/* The application's typed-stack round: with __USE_INLINE__ the sk_TYPE_*
   forms call the stack operations through the interface. The compare and
   free functions are the application's own. */
#include <string.h>

#define __USE_INLINE__
#include "proto/quorza.h"

int typed_stack_round(void);

static int by_name(const CONF_VALUE* const* a, const CONF_VALUE* const* b) {
  return strcmp((*a)->name, (*b)->name);
}

static void free_value(CONF_VALUE* value) { X509V3_conf_free(value); }

/* 1 when a list parsed by the library takes a moved entry, sorts by the
   application's compare function and finds by it. */
int typed_stack_round(void) {
  STACK_OF(CONF_VALUE)* values = X509V3_parse_list("b:2,c:3");
  STACK_OF(CONF_VALUE)* more = X509V3_parse_list("a:1");
  CONF_VALUE* moved = sk_CONF_VALUE_pop(more);
  char wanted[] = "c";
  CONF_VALUE key;
  int ok = values != NULL && moved != NULL && sk_CONF_VALUE_num(more) == 0;
  sk_CONF_VALUE_free(more);
  ok = ok && sk_CONF_VALUE_push(values, moved) == 3;
  sk_CONF_VALUE_set_cmp_func(values, by_name);
  sk_CONF_VALUE_sort(values);
  key.section = NULL;
  key.name = wanted;
  key.value = NULL;
  ok = ok && sk_CONF_VALUE_is_sorted(values) == 1 && sk_CONF_VALUE_find(values, &key) == 2;
  ok = ok && strcmp(sk_CONF_VALUE_value(values, 0)->value, "1") == 0;
  sk_CONF_VALUE_pop_free(values, free_value);
  return ok;
}
