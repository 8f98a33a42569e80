// What the response printer uses of response access, which is not linked
// yet: a weak reference that stays null until it lands (the printer tests
// it).
#pragma once

#include "tolvane/ocsp.h"

#define QZ_OCSP_LATER __attribute__((weak, visibility("hidden")))

extern "C" {
// The basic response inside a response's responseBytes.
OCSP_BASICRESP* OCSP_response_get1_basic(OCSP_RESPONSE* resp) QZ_OCSP_LATER;
}

#undef QZ_OCSP_LATER
