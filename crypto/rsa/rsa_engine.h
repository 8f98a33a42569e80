// The engine operations a key uses: a functional reference taken and
// released, the default engine for RSA keys and an engine's RSA method.
#pragma once

#include "tolvane/engine.h"
