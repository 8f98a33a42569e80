// What EC keys use of the engine tables.
#pragma once

#include "tolvane/engine.h"

inline int ec_engine_init(ENGINE* e) { return ENGINE_init(e); }
inline void ec_engine_finish(ENGINE* e) {
  if (e != nullptr) ENGINE_finish(e);
}
inline ENGINE* ec_engine_default() {
  return ENGINE_get_default_EC();
}
inline const EC_KEY_METHOD* ec_engine_method(const ENGINE* e) {
  return ENGINE_get_EC(e);
}
