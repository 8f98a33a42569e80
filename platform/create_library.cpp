#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/created_libraries.h"
#include "platform/exec_calls.h"
#include "platform/held.h"
#include "platform/standin.h"
#include "platform/tag_walk.h"

namespace standin {
namespace {

// The vector of an interface record follows its InterfaceData directly.
static_assert(offsetof(Interface, Obtain) == sizeof(InterfaceData));
static_assert(sizeof(APTR) == sizeof(&exec_create_library));

std::mutex created_lock;
std::unordered_map<Library*, std::vector<Interface*>> created_libraries;

Interface* make_interface(Library* base, const TagItem* description) {
  auto vector = reinterpret_cast<const APTR*>(get_tag_data(MIT_VectorTable, 0, description));
  std::size_t entries = 0;
  while (vector != nullptr && vector[entries] != VECTOR_END) {
    ++entries;
  }
  std::size_t size = sizeof(InterfaceData) + entries * sizeof(APTR);
  // A vector too short for the four standard entries is read as if they were 0.
  std::size_t room = size < sizeof(Interface) ? sizeof(Interface) : size;
  auto iface = static_cast<Interface*>(host_allocate(room));
  if (iface == nullptr) {
    return nullptr;
  }
  std::memset(iface, 0, room);
  InterfaceData& data = iface->Data;
  data.Link.ln_Type = NT_INTERFACE;
  data.Link.ln_Name = reinterpret_cast<const char*>(get_tag_data(MIT_Name, 0, description));
  data.LibBase = base;
  data.Version = static_cast<uint32>(get_tag_data(MIT_Version, 0, description));
  data.PositiveSize = static_cast<uint32>(size);
  if (entries != 0) {
    std::memcpy(reinterpret_cast<std::byte*>(iface) + sizeof(InterfaceData), vector,
                entries * sizeof(APTR));
  }
  return iface;
}

void free_library(Library* base, const std::vector<Interface*>& interfaces) {
  for (Interface* iface : interfaces) {
    host_free(iface);
  }
  host_free(base);
}

// The base and its interfaces, or nothing when an allocation fails.
Library* make_library(std::size_t size, const TagItem* const* descriptions) {
  auto base = static_cast<Library*>(host_allocate(size));
  if (base == nullptr) {
    return nullptr;
  }
  std::memset(base, 0, size);
  base->lib_Node.ln_Type = NT_LIBRARY;
  base->lib_PosSize = static_cast<uint16>(size);
  std::vector<Interface*> interfaces;
  for (; descriptions != nullptr && *descriptions != nullptr; ++descriptions) {
    Interface* iface = make_interface(base, *descriptions);
    if (iface == nullptr) {
      free_library(base, interfaces);
      return nullptr;
    }
    interfaces.push_back(iface);
  }
  std::lock_guard guard(created_lock);
  created_libraries.emplace(base, std::move(interfaces));
  count_up(Held::library);
  return base;
}

}  // namespace

Library* create_library(const TagItem* tags, BPTR seglist) {
  std::size_t size = get_tag_data(CLT_DataSize, 0, tags);
  if (size < sizeof(Library) || size > UINT16_MAX) {
    return nullptr;
  }
  auto descriptions = reinterpret_cast<const TagItem* const*>(get_tag_data(CLT_Interfaces, 0, tags));
  Library* base = make_library(size, descriptions);
  if (base == nullptr) {
    return nullptr;
  }
  auto init = reinterpret_cast<LibraryInitFunc>(get_tag_data(CLT_InitFunc, 0, tags));
  // A failing init has deleted the base itself.
  return init != nullptr ? init(base, seglist, standin_exec()) : base;
}

Interface* created_interface(Library* base, const char* name, uint32 version) {
  std::lock_guard guard(created_lock);
  auto found = created_libraries.find(base);
  if (found == created_libraries.end()) {
    return nullptr;
  }
  for (Interface* iface : found->second) {
    const char* iface_name = iface->Data.Link.ln_Name;
    if (iface_name != nullptr && std::strcmp(iface_name, name) == 0 && iface->Data.Version >= version) {
      return iface;
    }
  }
  return nullptr;
}

Library* exec_create_library(ExecIFace*, const TagItem* tags) { return create_library(tags, 0); }

void exec_delete_library(ExecIFace*, Library* library) {
  std::vector<Interface*> interfaces;
  {
    std::lock_guard guard(created_lock);
    auto found = created_libraries.find(library);
    if (found == created_libraries.end()) {
      std::fprintf(stderr, "DeleteLibrary: %p was not made by CreateLibrary\n", static_cast<void*>(library));
      std::abort();
    }
    interfaces = std::move(found->second);
    created_libraries.erase(found);
  }
  free_library(library, interfaces);
  count_down(Held::library);
}

}  // namespace standin
