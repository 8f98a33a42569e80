// The engine operations a key uses: a functional reference taken and
// released, the default engine for RSA keys and an engine's RSA method.
// Until engines are built, the placeholders of crypto/init_pending.cpp
// answer that there is no engine.
#pragma once

#include "crypto/evp/evp_engine.h"
#include "tolvane/rsa.h"

extern "C" {
ENGINE* ENGINE_get_default_RSA(void);
const RSA_METHOD* ENGINE_get_RSA(const ENGINE* e);
}
