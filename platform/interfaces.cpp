// GetInterface and DropInterface for system libraries and created ones.
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/created_libraries.h"
#include "platform/exec_calls.h"
#include "platform/failures.h"
#include "platform/held.h"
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

// The references each interface has from GetInterface, counted here since
// not every interface counts its own.
std::mutex references_lock;
std::map<Interface*, std::size_t> references;

}  // namespace

Interface* exec_get_interface(ExecIFace*, Library* library, CONST_STRPTR name, uint32 version,
                              const TagItem*) {
  if (library == nullptr || name == nullptr || interface_fails(library->lib_Node.ln_Name, name)) {
    return nullptr;
  }
  Interface* iface = find_interface(library, name, version);
  if (iface != nullptr) {
    if (iface->Obtain != nullptr) iface->Obtain(iface);
    std::lock_guard guard(references_lock);
    ++references[iface];
    count_up(Held::interface);
  }
  return iface;
}

// Every GetInterface is matched by one DropInterface; a drop of an interface
// nobody holds would corrupt its count on the platform.
void exec_drop_interface(ExecIFace*, Interface* iface) {
  if (iface == nullptr) {
    return;
  }
  {
    std::lock_guard guard(references_lock);
    auto held = references.find(iface);
    if (held == references.end()) {
      std::fprintf(stderr, "DropInterface: interface \"%s\" at %p dropped more often than obtained\n",
                   iface->Data.Link.ln_Name != nullptr ? iface->Data.Link.ln_Name : "?",
                   static_cast<void*>(iface));
      count_up(Held::misuse);
      return;
    }
    if (--held->second == 0) references.erase(held);
    count_down(Held::interface);
  }
  if (iface->Release != nullptr) iface->Release(iface);
}

}  // namespace standin
