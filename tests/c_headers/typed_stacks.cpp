// The typed stacks' forms from C++, the same source as from C.
#include "typed_stacks.c"
