// Opening a platform library together with its interface "main".
#pragma once

#include "frame/globals.h"

namespace frame {

// Opens the library and obtains its interface "main" version 1. Both stay
// NULL unless both are obtained.
template <class IFace>
bool open_platform_library(const char* name, uint32 version, Library*& base, IFace*& iface) {
  ExecIFace* exec = *IExec;
  base = exec->OpenLibrary(exec, name, version);
  if (base == nullptr) return false;
  iface = reinterpret_cast<IFace*>(exec->GetInterface(exec, base, "main", 1, nullptr));
  if (iface == nullptr) {
    exec->CloseLibrary(exec, base);
    base = nullptr;
    return false;
  }
  return true;
}

// Drops the interface and closes the library, each only if present, and
// clears both.
template <class IFace>
void close_platform_library(Library*& base, IFace*& iface) {
  ExecIFace* exec = *IExec;
  if (iface != nullptr) exec->DropInterface(exec, reinterpret_cast<Interface*>(iface));
  if (base != nullptr) exec->CloseLibrary(exec, base);
  iface = nullptr;
  base = nullptr;
}

}  // namespace frame
