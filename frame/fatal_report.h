// The fatal-error requester of the frame.
#pragma once

// Shows the formatted message (at most 511 characters) with "Abort".
extern "C" void TOLVANE_show_fatal(const char* format, ...);
