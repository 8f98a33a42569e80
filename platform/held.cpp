/*
 * Keeps running totals of what is currently held, which standin_counts reports to tests. Memory
 * blocks are counted in allocation_count by the allocators and host_free, the other kinds through
 * count_up and count_down. host_allocate first asks allocation_fails and so can be made to fail,
 * while host_allocate_ungated skips that question and does not use up the countdown.
 */
#include <cstdint>
#include "platform/held.h"

#include <array>
#include <atomic>
#include <cstdlib>

#include "platform/failures.h"
#include "platform/standin.h"
#include "platform/system_libraries.h"

namespace standin {
namespace {

// misuse has to stay the last enumerator: a kind added after it would index past the array.
constexpr std::size_t held_kinds = static_cast<std::size_t>(Held::misuse) + 1;
std::array<std::atomic<std::size_t>, held_kinds> held_counts{};
std::atomic<std::size_t> allocation_count{0};

std::size_t held(Held what) { return held_counts[static_cast<std::size_t>(what)].load(); }

}  // namespace

void count_up(Held what) { ++held_counts[static_cast<std::size_t>(what)]; }
void count_down(Held what) { --held_counts[static_cast<std::size_t>(what)]; }

void* host_allocate(std::size_t size, std::size_t alignment) {
  if (allocation_fails()) {
    return nullptr;
  }
  return host_allocate_ungated(size, alignment);
}

void* host_allocate_ungated(std::size_t size, std::size_t alignment) {
  void* block = nullptr;
  if (alignment <= alignof(std::max_align_t)) {
    // Size 0 becomes 1, so that null means failure and nothing else.
    block = std::malloc(size == 0 ? 1 : size);
  } else if (posix_memalign(&block, alignment, size == 0 ? 1 : size) != 0) {
    block = nullptr;
  }
  if (block != nullptr) {
    ++allocation_count;
  }
  return block;
}

void host_free(void* block) {
  if (block != nullptr) {
    // Only blocks from the two allocators belong here; any other would throw off the count, which
    // is unsigned and wraps below zero.
    --allocation_count;
    std::free(block);
  }
}

}  // namespace standin

StandinCounts standin_counts() {
  using standin::Held;
  using standin::held;
  // The counters are loaded one after another, so they form a consistent picture only while no
  // other thread changes them.
  return {
      .allocations = standin::allocation_count.load(),
      .pools = held(Held::pool),
      .semaphores = held(Held::semaphore),
      .libraries = held(Held::library),
      .data_copies = held(Held::data_copy),
      .loaded_files = held(Held::loaded_file),
      .open_libraries = standin::system_libraries_open(),
      .elf_handles = held(Held::elf_handle),
      .sockets = held(Held::socket),
      .m68k_functions = held(Held::m68k_function),
      .interfaces = held(Held::interface),
      .files = held(Held::file),
      .misuses = held(Held::misuse),
  };
}
