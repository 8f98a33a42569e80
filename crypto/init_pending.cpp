// Entry points of the subsystems that are not built yet, each doing the
// least that library initialisation and clean-up rely on: with nothing
// registered there is nothing to set up or to free. Each one leaves this
// file when its subsystem lands (a duplicate symbol at link time says
// which).
#include "crypto/init_steps.h"

void tolv_store_cleanup_int() {}

