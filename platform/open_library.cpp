// OpenLibrary, CloseLibrary and RemLibrary: system libraries are counted,
// library files are loaded and asked through their manager interface.
#include "platform/disk_libraries.h"
#include "platform/exec_calls.h"
#include "platform/failures.h"
#include "platform/lists.h"
#include "platform/system_libraries.h"

namespace standin {

// System libraries take precedence by name: when one is found but does not open at this version,
// the result is null and no disk library is tried.
Library* exec_open_library(ExecIFace*, CONST_STRPTR name, uint32 version) {
  if (name == nullptr || library_fails(name)) {
    return nullptr;
  }
  if (SystemLibrary* library = find_system_library(name)) {
    return open_system_library(library, version) ? &library->library : nullptr;
  }
  return open_disk_library(name, version);
}

void exec_close_library(ExecIFace*, Library* library) {
  if (library == nullptr) {
    return;
  }
  // The record itself decides the path, so closing needs no name.
  if (SystemLibrary* system_library = system_library_of(library)) {
    close_system_library(system_library);
  } else {
    close_disk_library(library);
  }
}

// A system library is left alone, as is null; only disk libraries can be expunged.
void exec_rem_library(ExecIFace*, Library* library) {
  if (library != nullptr && system_library_of(library) == nullptr) {
    expunge_disk_library(library);
  }
}

// The node must be linked into a list, since both neighbours are written without a null check.
void exec_remove(ExecIFace*, Node* node) { remove_node(node); }

}  // namespace standin
