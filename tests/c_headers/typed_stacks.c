/* The typed stacks' forms as an application writes them with
   __USE_INLINE__: the element, compare and free function types are checked,
   and the untyped operations are called through the interface. Compiled as
   C here and as C++ by typed_stacks.cpp. */
#include <string.h>

#define __USE_INLINE__
#include "proto/quorza.h"

static int by_name(const CONF_VALUE* const* a, const CONF_VALUE* const* b) {
  return strcmp((*a)->name, (*b)->name);
}

static void free_value(CONF_VALUE* value) { X509V3_conf_free(value); }

int typed_stack_calls(CONF_VALUE* entry);

int typed_stack_calls(CONF_VALUE* entry) {
  STACK_OF(CONF_VALUE)* values = sk_CONF_VALUE_new(by_name);
  const STACK_OF(CONF_VALUE)* view = values;
  int ok = sk_CONF_VALUE_push(values, entry) == 1;
  sk_CONF_VALUE_sort(values);
  ok &= sk_CONF_VALUE_find(values, entry) == 0;
  ok &= sk_CONF_VALUE_num(view) == 1 && sk_CONF_VALUE_value(view, 0)->name == entry->name;
  sk_CONF_VALUE_pop_free(values, free_value);
  return ok;
}
