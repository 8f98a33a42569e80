/* Every public header, included from C. */
#include "interfaces/quorza.h"
#include "interfaces/quorza_headers.inc"

struct QuorzaIFace* c_application_interface;
