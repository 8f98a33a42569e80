// Section headers of an ELF file of the target's own class and byte order,
// read from the file itself (they are not loaded into memory).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace standin {

struct ElfSection {
  std::uintptr_t address;  // as linked: add the load bias
  std::size_t size;
  std::size_t alignment;
};

std::optional<ElfSection> find_elf_section(const char* host_path, std::string_view name);

}  // namespace standin
