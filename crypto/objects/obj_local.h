// The built-in object table and its indexes, shared by the object files.
#pragma once

#include "tolvane/objects.h"

namespace obj_table {

#include "crypto/objects/obj_dat.inc"

}  // namespace obj_table
