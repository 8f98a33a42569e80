// What the random API asks of the engine family. Until that family is part
// of the library, crypto/init_pending.cpp answers as an empty engine list
// does.
#pragma once

#include "tolvane/rand.h"

struct engine_st;

extern "C" {
struct engine_st* ENGINE_get_default_RAND(void);
const RAND_METHOD* ENGINE_get_RAND(const struct engine_st* e);
int ENGINE_init(struct engine_st* e);
int ENGINE_finish(struct engine_st* e);
}
