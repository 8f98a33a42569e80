// The engine operations a key uses. The engine family is not part of the
// library yet: they are referenced weakly and bind once it is built. Until
// then there is no default engine, and a given engine cannot be initialised.
#pragma once

#include "tolvane/rsa.h"

#define QZ_RSA_WEAK __attribute__((weak, visibility("hidden")))

extern "C" {
int ENGINE_init(ENGINE* e) QZ_RSA_WEAK;
int ENGINE_finish(ENGINE* e) QZ_RSA_WEAK;
ENGINE* ENGINE_get_default_RSA(void) QZ_RSA_WEAK;
const RSA_METHOD* ENGINE_get_RSA(const ENGINE* e) QZ_RSA_WEAK;
}

inline int rsa_engine_init(ENGINE* e) { return ENGINE_init != nullptr ? ENGINE_init(e) : 0; }
inline void rsa_engine_finish(ENGINE* e) {
  if (e != nullptr && ENGINE_finish != nullptr) ENGINE_finish(e);
}
inline ENGINE* rsa_engine_default() {
  return ENGINE_get_default_RSA != nullptr ? ENGINE_get_default_RSA() : nullptr;
}
inline const RSA_METHOD* rsa_engine_method(const ENGINE* e) {
  return ENGINE_get_RSA != nullptr ? ENGINE_get_RSA(e) : nullptr;
}
