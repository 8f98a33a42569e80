// The per-opener set-up and clean-up, run on the opener's own data copy.
#pragma once

#include "frame/lib_base.h"

// Runs the clean-up itself when it fails.
bool opener_setup(LibBase* copy);
void opener_cleanup(LibBase* copy);
