// A misuse of the stand-in that cannot go on (a test's fault, or code the
// stand-in does not emulate): the message goes to the error stream, then
// the program aborts.
#pragma once

namespace standin {

[[noreturn]] void fatal(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace standin
