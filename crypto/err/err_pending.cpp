// Error-text loaders of the libraries that are not built yet: each has no
// texts of its own to register so far (their library names come with the
// error library's table). Each one leaves this file when its library lands
// with its function and reason tables (a duplicate symbol at link time
// says which).
#include "tolvane/err.h"

extern "C" int ERR_load_OCSP_strings(void) { return 1; }
extern "C" int ERR_load_CMS_strings(void) { return 1; }
extern "C" int ERR_load_CT_strings(void) { return 1; }
