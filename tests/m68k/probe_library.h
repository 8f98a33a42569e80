// A library base made by the stand-in's CreateLibrary from the library's
// own 68k vector, with a manager and a main interface of the test's: every
// main slot s holds slot_marker<s>, which notes s; Open and Close note their
// calls.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <utility>

#include "interfaces/quorza.h"
#include "m68k/register_frame.h"
#include "m68k/trap_record.h"
#include "platform/standin.h"

namespace qz_test {

// The slot whose marker ran last; a test sets it to -1 before a call, so that -1 afterwards means
// no main slot was reached.
inline int probe_slot = -1;
inline std::uint32_t open_version = 0;
inline int close_calls = 0;

// Each slot number gets an instantiation, and so a function that knows its own number without
// being passed it. The result differs by slot too: slot 5 returns 0x10005.
template <std::size_t S>
std::uint32_t slot_marker(QuorzaIFace*) {
  probe_slot = static_cast<int>(S);
  return static_cast<std::uint32_t>(0x10000 + S);
}

// Four null entries stand before the slots, so slot s is at index 4 + s, and VECTOR_END follows
// the last slot.
template <std::size_t... S>
constexpr std::array<APTR, 4 + sizeof...(S) + 1> probe_vector(std::index_sequence<S...>) {
  return {nullptr, nullptr, nullptr, nullptr, reinterpret_cast<APTR>(&slot_marker<S>)..., VECTOR_END};
}

// The result is a made-up address for comparing only; nothing may follow it as a library.
inline Library* open_probe(LibraryManagerInterface*, uint32 version) {
  open_version = version;
  return reinterpret_cast<Library*>(static_cast<std::uintptr_t>(0x4000));
}
inline BPTR close_probe(LibraryManagerInterface*) {
  ++close_calls;
  return 0x5000;
}

class probe_library {
 public:
  // The vectors are filled first, then the tag lists that hold their addresses, then the
  // null-ended list of those tag lists, which CreateLibrary receives. GetInterface comes last,
  // since it needs the base.
  probe_library() : main_vector_(probe_vector(std::make_index_sequence<QUORZA_SLOT_COUNT>{})) {
    manager_vector_ = {nullptr, nullptr, nullptr, nullptr, reinterpret_cast<APTR>(&open_probe),
                       reinterpret_cast<APTR>(&close_probe), nullptr, nullptr, VECTOR_END};
    manager_tags_ = {{{MIT_Name, reinterpret_cast<std::uintptr_t>("__library")},
                      {MIT_VectorTable, reinterpret_cast<std::uintptr_t>(manager_vector_.data())},
                      {MIT_Version, 1},
                      {TAG_DONE, 0}}};
    main_tags_ = {{{MIT_Name, reinterpret_cast<std::uintptr_t>("main")},
                   {MIT_VectorTable, reinterpret_cast<std::uintptr_t>(main_vector_.data())},
                   {MIT_Version, 1},
                   {TAG_DONE, 0}}};
    descriptions_ = {manager_tags_.data(), main_tags_.data(), nullptr};
    const TagItem tags[] = {{CLT_DataSize, sizeof(Library)},
                            {CLT_Interfaces, reinterpret_cast<std::uintptr_t>(descriptions_.data())},
                            {CLT_Vector68K, reinterpret_cast<std::uintptr_t>(m68k::m68k_vector_table)},
                            {TAG_DONE, 0}};
    base_ = exec()->CreateLibrary(exec(), tags);
    main_ = reinterpret_cast<QuorzaIFace*>(exec()->GetInterface(exec(), base_, "main", 1, nullptr));
  }
  ~probe_library() {
    // The interface was obtained from base_, so it is dropped while that library still exists.
    exec()->DropInterface(exec(), reinterpret_cast<Interface*>(main_));
    exec()->DeleteLibrary(exec(), base_);
  }
  // The tag lists hold addresses of this object's own arrays, and the destructor deletes the
  // library. A copy would point into the first object and delete the same library again.
  probe_library(const probe_library&) = delete;
  probe_library& operator=(const probe_library&) = delete;

  Library* base() const { return base_; }
  QuorzaIFace* main() const { return main_; }

  // A frame of a 68k caller of this base: a6 set, every other register 0.
  m68k::M68kRegisterFrame frame() const {
    m68k::M68kRegisterFrame f{};
    // a6 takes the low 32 bits of the address, which is the whole base only where pointers are 32
    // bits wide; the tests that call stubs skip elsewhere.
    f.a[6] = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(base_));
    return f;
  }

 private:
  static ExecIFace* exec() { return standin_exec(); }

  std::array<APTR, 4 + QUORZA_SLOT_COUNT + 1> main_vector_;
  std::array<APTR, 9> manager_vector_{};
  std::array<TagItem, 4> manager_tags_{};
  std::array<TagItem, 4> main_tags_{};
  std::array<const TagItem*, 3> descriptions_{};
  Library* base_ = nullptr;
  QuorzaIFace* main_ = nullptr;
};

}  // namespace qz_test
