// The engine family's answers while no engine can exist: no default random
// engine, no engine to initialise, and nothing to finish.
#include "tolvane/rand.h"
#include "crypto/rand/rand_engine.h"

#define QZ_ENGINE_DEFAULT __attribute__((weak, visibility("hidden")))

extern "C" {
QZ_ENGINE_DEFAULT struct engine_st* ENGINE_get_default_RAND(void) { return nullptr; }
QZ_ENGINE_DEFAULT const RAND_METHOD* ENGINE_get_RAND(const struct engine_st*) { return nullptr; }
QZ_ENGINE_DEFAULT int ENGINE_init(struct engine_st*) { return 0; }
QZ_ENGINE_DEFAULT int ENGINE_finish(struct engine_st*) { return 1; }
}
