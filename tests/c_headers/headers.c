/* Every public header, included from C, then the interface record. */
#include "interfaces/quorza_headers.inc"
#include "interfaces/quorza.h"

struct QuorzaIFace* c_application_interface;
