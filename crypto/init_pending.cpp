// Entry points of the subsystems that are not built yet, each doing the
// least that library initialisation and clean-up rely on: with nothing
// registered there is nothing to set up or to free. Each one leaves this
// file when its subsystem lands (a duplicate symbol at link time says
// which).
#include "crypto/init_steps.h"

// Engines: the engine list stays empty.
void engine_load_tolvane_int() {}
void engine_load_dynamic_int() {}
int ENGINE_register_all_complete() { return 1; }
void engine_cleanup_int() {}

void tolv_store_cleanup_int() {}
