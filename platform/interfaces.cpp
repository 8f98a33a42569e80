// GetInterface and DropInterface for system libraries and created ones.
#include <cstring>

#include "platform/created_libraries.h"
#include "platform/exec_calls.h"
#include "platform/failures.h"
#include "platform/system_libraries.h"

namespace standin {
namespace {

Interface* find_interface(Library* library, const char* name, uint32 version) {
  if (SystemLibrary* system_library = system_library_of(library)) {
    InterfaceData* main = system_library->main;
    bool fits = std::strcmp(name, "main") == 0 && main->Version >= version;
    return fits ? reinterpret_cast<Interface*>(main) : nullptr;
  }
  return created_interface(library, name, version);
}

}  // namespace

Interface* exec_get_interface(ExecIFace*, Library* library, CONST_STRPTR name, uint32 version,
                              const TagItem*) {
  if (library == nullptr || name == nullptr || interface_fails(library->lib_Node.ln_Name, name)) {
    return nullptr;
  }
  Interface* iface = find_interface(library, name, version);
  if (iface != nullptr && iface->Obtain != nullptr) {
    iface->Obtain(iface);
  }
  return iface;
}

void exec_drop_interface(ExecIFace*, Interface* iface) {
  if (iface != nullptr && iface->Release != nullptr) {
    iface->Release(iface);
  }
}

}  // namespace standin
