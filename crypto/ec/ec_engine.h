// What EC keys use of the engine tables. Until engines are part of the
// library, crypto/init_pending.cpp answers: no default engine exists and a
// given engine cannot be initialised ("ENGINE lib").
#pragma once

#include "tolvane/ec.h"

extern "C" {
int ENGINE_init(ENGINE* e);
int ENGINE_finish(ENGINE* e);
ENGINE* ENGINE_get_default_EC(void);
const EC_KEY_METHOD* ENGINE_get_EC(const ENGINE* e);
}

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
