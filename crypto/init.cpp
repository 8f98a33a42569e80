#include "tolvane/crypto.h"

// Library-wide clean-up at the opener's last close. Nothing is initialised
// on demand yet, so there is nothing to release.
extern "C" void TOLVANE_cleanup(void) {}
