// The C error number that stands for a DOS error (IoErr) in system errors.
#pragma once

#include "platform/types.h"

int tolv_errno_from_dos(int32 error);
