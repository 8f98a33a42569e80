// Every public header, included from C++, then the interface record and the
// call forms.
#include "interfaces/quorza_headers.inc"
#include "interfaces/quorza.h"
#define __USE_INLINE__
#include "proto/quorza.h"

QuorzaIFace* cxx_application_interface;
