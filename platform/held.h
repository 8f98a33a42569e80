// What the stand-in holds on callers' behalf, and the host allocations
// behind it. Every such allocation passes the failure gate of
// standin_fail_allocation and is counted until it is freed.
#pragma once

#include <cstdint>
#include <cstddef>

namespace standin {

enum class Held {
  pool,
  semaphore,
  library,
  data_copy,
  loaded_file,
  elf_handle,
  socket,
  m68k_function,
  interface,  // obtained with GetInterface, not yet dropped
  file,       // DOS file handles not yet closed
  misuse,     // calls the platform would fault on: only ever counted up
};

void count_up(Held what);
void count_down(Held what);

// A block of its own (so that sanitizers see every overrun), aligned at
// least for any type; nullptr when the failure gate says so.
void* host_allocate(std::size_t size, std::size_t alignment = alignof(std::max_align_t));
// The same past the failure gate, for what a call that has passed the gate
// already allocates on its behalf (a pool's puddles).
void* host_allocate_ungated(std::size_t size, std::size_t alignment = alignof(std::max_align_t));
void host_free(void* block);

}  // namespace standin
