// The constants and base-point tables, derived from the Ed448 base point
// by tools/gen-curve448-tables.
#include "crypto/ec/curve448/curve448.h"

#include "crypto/ec/curve448/curve448_tables.inc"
