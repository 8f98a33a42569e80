// The interfaces "main" of the system libraries: their Data, and Obtain
// and Release, which only count.
#pragma once

#include <atomic>

#include "platform/exec.h"

namespace standin {

template <class Iface>
uint32 interface_obtain(Iface* self) {
  return std::atomic_ref(*interface_reference_count(&self->Data)).fetch_add(1) + 1;
}

template <class Iface>
uint32 interface_release(Iface* self) {
  return std::atomic_ref(*interface_reference_count(&self->Data)).fetch_sub(1) - 1;
}

// The InterfaceData of a system library's interface "main", version 1.
constexpr InterfaceData main_interface_data(Library* library) {
  return {.Link = {nullptr, nullptr, NT_INTERFACE, 0, "main"},
          .Reserved0 = 0,
          .LibBase = library,
          .RefCount = 0,
          .Version = 1,
          .Flags = 0,
          .CheckSum = 0,
          .PositiveSize = 0,
          .NegativeSize = 0,
          .IExecPrivate = nullptr,
          .EnvironmentVector = nullptr,
          .Reserved3 = 0,
          .Reserved4 = 0};
}

}  // namespace standin
