// The run-time's error output and abort, shown in requesters: a shared
// library has no console.
#pragma once

#include <cstdio>

// The requester with "Ok": formats with the C library's rules (at most 511
// characters) and returns the length of the message.
int runtime_error_requester(std::FILE* stream, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
// The text and a line end; NULL writes nothing.
void runtime_error_output(const char* text);
// "abort() called", then the calling task sleeps for good.
[[noreturn]] void runtime_abort();

// Shows the message verbatim under the internal-error title with one button.
void show_internal_error(const char* message, const char* button);
