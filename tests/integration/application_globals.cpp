// What an application of the library defines for its call forms.
#include "proto/quorza.h"

struct Library* QuorzaBase = nullptr;
struct QuorzaIFace* IQuorza = nullptr;
