/*
 * Reports the library's version number and, by selector, texts about its build and directories; an
 * unknown selector gets a readable text and not null.
 */
#include "tolvane/crypto.h"

// QZ_COMPILER_FLAGS: the build's compiler line, given by the build.
extern "C" unsigned long TOLVANE_version_num(void) { return TOLVANE_VERSION_NUMBER; }

extern "C" const char* TOLVANE_version(int selector) {
  switch (selector) {
    case TOLVANE_VERSION:
      return TOLVANE_VERSION_TEXT;
    case TOLVANE_CFLAGS:
      // The macro must expand to a string literal, since the two are joined at compile time.
      return "compiler: " QZ_COMPILER_FLAGS;
    case TOLVANE_BUILT_ON:
      return "built on: Wed Aug 25 13:15:03 2021 UTC";
    case TOLVANE_PLATFORM:
      return "platform: amiga-os4";
    case TOLVANE_DIR:
      return "TOLVANEDIR: \"Quorza:\"";
    case TOLVANE_ENGINES_DIR:
      return "ENGINESDIR: \"Quorza:engines\"";
    default:
      return "not available";
  }
}
