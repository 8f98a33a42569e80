// The run-time set-up of each opener: its memory pool, the DOS and locale
// libraries, the open-file list and the local time-zone offset.
#pragma once

#include "frame/opener_data.h"
#include "platform/exec.h"

namespace frame {

// Minutes to add to local time to get UTC; 0 when no source gives it.
extern opener_global<int32> timezone_offset;
// The run-time's list of open files (the DOS file code keeps it).
extern opener_global<List> open_files;
extern opener_global<SignalSemaphore> open_files_sem;

// Ends early without the DOS library; the caller judges what was obtained.
void runtime_setup();
// Releases what runtime_setup obtained except DOS, which the opener's own
// clean-up closes with the other libraries.
void runtime_cleanup();
bool runtime_pool_ready();

}  // namespace frame
