// The method vector of the interface "main": Obtain, Release, no expunge
// and no clone entry, the 5380 operation slots, the end marker.
#pragma once

#include "platform/types.h"

inline constexpr int interface_slot_count = 5380;

extern const APTR main_vector[];
