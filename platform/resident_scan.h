// Finding a library file's resident tag as the system does: by its match
// word in the loaded file's memory, not by a symbol.
#pragma once

#include <link.h>

#include "platform/exec.h"

namespace standin {

// The first resident tag in the readable segments of the loaded object:
// a 2-byte aligned RTC_MATCHWORD whose rt_MatchTag holds its own address.
const Resident* find_resident(const link_map* object);

}  // namespace standin
