// Per-opener globals.
//
// Every mutable global of the library lives in the section "amiga_data",
// the library's data segment. Each opener works on its own copy of that
// segment (made by elf.library at open); the master base works on the
// segment itself. The calling task's current copy is kept as the distance
// from the segment to the copy, set by the interface stubs on entry and
// restored on return, so that a global is reached as its own address plus
// that distance. A base value (an interface's environment pointer) is a
// copy's address plus the offset elf.library reports with the copy; the
// master's base value is the segment plus the same offset.
//
// Declare a global with OPENER_GLOBAL(type, name, initial value); the type
// must be trivially copyable, and its initial value must not hold the
// address of another global (the copy would still point at the original).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>

extern "C" {
// Bounds of the data segment, made by the linker.
extern std::byte __start_amiga_data[] __attribute__((visibility("hidden")));
extern std::byte __stop_amiga_data[] __attribute__((visibility("hidden")));
}

namespace frame {

// Distance in bytes from the data segment to the calling task's current copy.
extern constinit thread_local std::ptrdiff_t opener_data_distance
    __attribute__((tls_model("initial-exec")));

// The offset elf.library reports from a data copy's start to its base
// value; one value for the loaded file, recorded with every copy made.
extern constinit std::atomic<std::uint32_t> opener_data_base_offset;

template <class T>
class opener_global {
  static_assert(std::is_trivially_copyable_v<T>, "per-opener globals are copied bytewise");

 public:
  constexpr opener_global() : initial_{} {}
  constexpr explicit opener_global(const T& initial) : initial_(initial) {}
  opener_global(const opener_global&) = delete;
  opener_global& operator=(const opener_global&) = delete;

  T& get() const noexcept {
    auto address = reinterpret_cast<std::uintptr_t>(&initial_) + opener_data_distance;
    return *reinterpret_cast<T*>(address);
  }
  T& operator*() const noexcept { return get(); }
  auto operator->() const noexcept {
    if constexpr (std::is_pointer_v<T>) {
      return get();
    } else {
      return &get();
    }
  }

 private:
  mutable T initial_;
};

// The data segment itself (the master's data), for copying.
std::span<std::byte> opener_data_segment();

// The base value of the master's data.
inline const void* master_data_base() {
  return __start_amiga_data + opener_data_base_offset.load(std::memory_order_relaxed);
}

// Makes the data copy with this base value current for the calling task for
// the lifetime of the scope.
class opener_data_scope {
 public:
  explicit opener_data_scope(const void* base) noexcept : saved_(opener_data_distance) {
    opener_data_distance =
        reinterpret_cast<std::intptr_t>(base) - reinterpret_cast<std::intptr_t>(master_data_base());
  }
  ~opener_data_scope() { opener_data_distance = saved_; }
  opener_data_scope(const opener_data_scope&) = delete;
  opener_data_scope& operator=(const opener_data_scope&) = delete;

 private:
  std::ptrdiff_t saved_;
};

}  // namespace frame

#define OPENER_GLOBAL(type, name, ...) \
  __attribute__((section("amiga_data"))) constinit ::frame::opener_global<type> name{__VA_ARGS__}
