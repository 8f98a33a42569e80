// There is no system log on this platform: no sink to hand out.
#include "tolvane/bio.h"

extern "C" const BIO_METHOD* BIO_s_log(void) { return nullptr; }
