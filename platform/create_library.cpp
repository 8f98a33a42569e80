/*
 * Builds library bases from tag lists and keeps a table of them with their interfaces. A base lies
 * inside one allocated block, with the 68k jump table below it and its data and LibraryExtension
 * above; each interface is a block of its own. create_library checks the size, has make_library
 * build and register everything, and only then runs the init function. created_interface searches
 * the table by name and version, and exec_delete_library takes a base out of it before freeing the
 * memory. created_lock guards the table alone and is not held while init runs.
 */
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
// make_interface copies APTR entries straight over function pointers, which needs both to have one
// size.
static_assert(sizeof(APTR) == sizeof(&exec_create_library));

// Held for table lookups and changes only.
std::mutex created_lock;
std::unordered_map<Library*, std::vector<Interface*>> created_libraries;

// Turns one description into a zeroed, separately allocated interface; nullptr when the allocation
// fails. A missing vector table counts as one without entries.
Interface* make_interface(Library* base, const TagItem* description) {
  auto vector = reinterpret_cast<const APTR*>(get_tag_data(MIT_VectorTable, 0, description));
  std::size_t entries = 0;
  while (vector != nullptr && vector[entries] != VECTOR_END) {
    ++entries;
  }
  // The size as described, which PositiveSize reports; the allocation may be larger. With 2
  // entries, size covers the InterfaceData and 2 pointers, while room still covers a whole
  // Interface.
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
  // The pointer is kept, not the text, so the caller's string has to outlive the interface.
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

// The block holds the jump table, the base and its LibraryExtension.
void free_library(Library* base, const std::vector<Interface*>& interfaces) {
  // The interfaces are separate blocks, so each is freed by itself.
  for (Interface* iface : interfaces) {
    host_free(iface);
  }
  // The allocation began lib_NegSize bytes below the base, so that field must still hold what
  // make_library stored.
  host_free(reinterpret_cast<std::byte*>(base) - base->lib_NegSize);
}

// Relies on lib_PosSize as make_library rounded it, which also keeps the extension aligned.
LibraryExtension* extension_of(Library* base) {
  return reinterpret_cast<LibraryExtension*>(reinterpret_cast<std::byte*>(base) + base->lib_PosSize);
}

// For example, 18 in units of 16: (18 + 15) / 16 is 2, times 16 gives 32. A multiple of the unit
// stays as it is.
std::size_t round_up(std::size_t size, std::size_t unit) { return (size + unit - 1) / unit * unit; }

// The trap records of a 68k vector (ended by -1); none when a record lies
// beyond what a 68k jump can address, as a library file mapped above 4 GB
// on the 64-bit host does.
std::vector<uint32> trap_record_addresses(const TagItem* tags) {
  auto vector = reinterpret_cast<const APTR*>(get_tag_data(CLT_Vector68K, 0, tags));
  std::vector<uint32> addresses;
  for (std::size_t n = 0; vector != nullptr && vector[n] != VECTOR_END; ++n) {
    auto address = reinterpret_cast<std::uintptr_t>(vector[n]);
    if (address > UINT32_MAX) {
      // One address out of reach drops the whole table; the library is then made with a negative
      // size of 0.
      return {};
    }
    addresses.push_back(static_cast<uint32>(address));
  }
  return addresses;
}

// Shifts make the result the same on hosts of either byte order: 0x1234 in 2 bytes is stored as
// 0x12, then 0x34.
void put_big_endian(std::byte* at, uint32 value, int bytes) {
  for (int i = 0; i < bytes; ++i) {
    at[i] = static_cast<std::byte>(value >> (8 * (bytes - 1 - i)));
  }
}

// Entry n, at base - 6n, jumps to the trap record of vector element n-1.
void write_jump_table(Library* base, const std::vector<uint32>& records) {
  auto* base_bytes = reinterpret_cast<std::byte*>(base);
  for (std::size_t n = 1; n <= records.size(); ++n) {
    std::byte* entry = base_bytes - M68K_JUMP_ENTRY_SIZE * n;
    put_big_endian(entry, M68K_JMP_ABSOLUTE, 2);
    put_big_endian(entry + 2, records[n - 1], 4);
  }
}

// The base with its jump table and its interfaces, or nothing when an
// allocation fails or the jump table does not fit the base's negative size.
Library* make_library(std::size_t size, const TagItem* tags) {
  std::vector<uint32> records = trap_record_addresses(tags);
  // Rounded so that the base stays aligned within the block. Three entries of 6 bytes take 18,
  // which becomes 32 at an alignment of 16; the 14 spare bytes lie below the table.
  std::size_t negative = round_up(records.size() * M68K_JUMP_ENTRY_SIZE, alignof(std::max_align_t));
  std::size_t positive = round_up(size, alignof(LibraryExtension));
  // Both sizes are stored in 16-bit fields, and a cut value would mislead free_library and
  // extension_of.
  if (negative > UINT16_MAX || positive > UINT16_MAX) {
    return nullptr;
  }
  std::size_t total = negative + positive + sizeof(LibraryExtension);
  auto block = static_cast<std::byte*>(host_allocate(total));
  if (block == nullptr) {
    return nullptr;
  }
  // Also leaves the extension's manager and main null when no interface has that name.
  std::memset(block, 0, total);
  auto base = reinterpret_cast<Library*>(block + negative);
  base->lib_Node.ln_Type = NT_LIBRARY;
  base->lib_NegSize = static_cast<uint16>(negative);
  base->lib_PosSize = static_cast<uint16>(positive);
  write_jump_table(base, records);
  LibraryExtension* extension = extension_of(base);
  std::vector<Interface*> interfaces;
  auto descriptions = reinterpret_cast<const TagItem* const*>(get_tag_data(CLT_Interfaces, 0, tags));
  for (; descriptions != nullptr && *descriptions != nullptr; ++descriptions) {
    Interface* iface = make_interface(base, *descriptions);
    if (iface == nullptr) {
      // The base is neither in the table nor counted yet, so freeing the memory undoes everything.
      free_library(base, interfaces);
      return nullptr;
    }
    interfaces.push_back(iface);
    const char* name = iface->Data.Link.ln_Name;
    if (name != nullptr && std::strcmp(name, "__library") == 0) {
      extension->manager = iface;
    } else if (name != nullptr && std::strcmp(name, "main") == 0) {
      extension->main = iface;
    }
  }
  // Entered before create_library calls init, so that init can already look up interfaces or
  // delete the base.
  std::lock_guard guard(created_lock);
  created_libraries.emplace(base, std::move(interfaces));
  count_up(Held::library);
  return base;
}

}  // namespace

// Returns what init returns, which need not be the base; without an init function, the base
// itself. The size is checked before make_library rounds it, so the rounding cannot overflow.
Library* create_library(const TagItem* tags, BPTR seglist) {
  std::size_t size = get_tag_data(CLT_DataSize, 0, tags);
  if (size < sizeof(Library) || size > UINT16_MAX) {
    return nullptr;
  }
  Library* base = make_library(size, tags);
  if (base == nullptr) {
    return nullptr;
  }
  auto init = reinterpret_cast<LibraryInitFunc>(get_tag_data(CLT_InitFunc, 0, tags));
  // A failing init has deleted the base itself.
  return init != nullptr ? init(base, seglist, standin_exec()) : base;
}

// The first match in the order of the descriptions wins; an interface of the right name but a
// lower version is passed over. Interfaces without a name never match.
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
    // The entry leaves the table under the lock, before the memory is freed, so a lookup cannot
    // find a base that is being freed.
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
