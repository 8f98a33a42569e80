// The crypto code's internal-error report.
#include "frame/fatal_report.h"
#include "tolvane/fatal.h"

#include "frame/arglist_operations.h"
#include "frame/runtime_report.h"

extern "C" void TOLVANE_show_fatal(const char* format, ...) {
  char message[512];
  ArgListRecord args{};
  args.mode = ARGLIST_NATIVE;
  va_start(args.list.native, format);
  // A longer message is cut; the buffer ends with a NUL either way.
  BIO_vsnprintf_arglist(message, sizeof(message), format, &args);
  va_end(args.list.native);
  show_internal_error(message, "Abort");
}

extern "C" void TOLVANE_die(const char* message, const char* file, int line) {
  TOLVANE_show_fatal("%s:%d: Tolvane internal error: %s\n", file, line, message);
  runtime_abort();
}

extern "C" int TOLVANE_always_zero(void) { return 0; }
