#include "frame/opener_data.h"

namespace frame {

// The two writable globals outside the data segment: which copy the calling
// task works on, and how base values relate to copies.
constinit thread_local std::ptrdiff_t opener_data_distance __attribute__((tls_model("initial-exec"))) = 0;
constinit std::atomic<std::uint32_t> opener_data_base_offset{0};

// Keeps the section in every link, also before any global is declared.
OPENER_GLOBAL(std::uint32_t, opener_data_anchor, 0);

std::span<std::byte> opener_data_segment() {
  return {__start_amiga_data, static_cast<std::size_t>(__stop_amiga_data - __start_amiga_data)};
}

}  // namespace frame
