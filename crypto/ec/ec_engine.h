// What EC keys use of the engine tables. Engines are not part of the
// library yet: the operations are referenced weakly, so that keys bind to
// engines once they are built; until then no default engine exists and a
// given engine cannot be initialised ("ENGINE lib").
#pragma once

#include "tolvane/ec.h"

extern "C" {
int ENGINE_init(ENGINE* e) __attribute__((weak, visibility("hidden")));
int ENGINE_finish(ENGINE* e) __attribute__((weak, visibility("hidden")));
ENGINE* ENGINE_get_default_EC(void) __attribute__((weak, visibility("hidden")));
const EC_KEY_METHOD* ENGINE_get_EC(const ENGINE* e) __attribute__((weak, visibility("hidden")));
}

inline int ec_engine_init(ENGINE* e) { return ENGINE_init != nullptr && ENGINE_init(e); }
inline void ec_engine_finish(ENGINE* e) {
  if (e != nullptr && ENGINE_finish != nullptr) ENGINE_finish(e);
}
inline ENGINE* ec_engine_default() {
  return ENGINE_get_default_EC != nullptr ? ENGINE_get_default_EC() : nullptr;
}
inline const EC_KEY_METHOD* ec_engine_method(const ENGINE* e) {
  return ENGINE_get_EC != nullptr ? ENGINE_get_EC(e) : nullptr;
}
