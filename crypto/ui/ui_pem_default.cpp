// Until the PEM library is built in, the default pass-phrase callback
// gives no pass phrase: a wrapper method made without a callback fails
// its read ("reading strings"). The PEM library's definition replaces
// this one at link time.
#include "crypto/ui/ui_pem_callback.h"

extern "C" __attribute__((weak)) int PEM_def_callback(char*, int, int, void*) { return 0; }
