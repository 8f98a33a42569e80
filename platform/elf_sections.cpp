/*
 * Finds a section by name by reading the headers straight from a file on disk. find_elf_section
 * goes from the ELF header to the section headers, then to the string table with their names, and
 * returns the first match. Each stage uses offsets from the one before, so a failed open, a short
 * read or a foreign format ends the search with no result.
 */
#include <cstdint>
#include "platform/elf_sections.h"

#include <link.h>

#include <bit>
#include <cstring>
#include <fstream>
#include <vector>

namespace standin {
namespace {

constexpr unsigned char native_class = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;
constexpr unsigned char native_data = std::endian::native == std::endian::big ? ELFDATA2MSB : ELFDATA2LSB;

bool read_at(std::ifstream& file, std::uint64_t offset, void* out, std::size_t size) {
  file.seekg(static_cast<std::streamoff>(offset));
  return static_cast<bool>(file.read(static_cast<char*>(out), static_cast<std::streamsize>(size)));
}

bool is_native_elf(const ElfW(Ehdr)& header) {
  return std::memcmp(header.e_ident, ELFMAG, SELFMAG) == 0 && header.e_ident[EI_CLASS] == native_class &&
         header.e_ident[EI_DATA] == native_data && header.e_shentsize == sizeof(ElfW(Shdr));
}

}  // namespace

std::optional<ElfSection> find_elf_section(const char* host_path, std::string_view name) {
  std::ifstream file(host_path, std::ios::binary);
  ElfW(Ehdr) header;
  // The index check keeps the lookup of the names section inside the table; a file with e_shnum 0
  // is refused by it too.
  if (!file || !read_at(file, 0, &header, sizeof header) || !is_native_elf(header) ||
      header.e_shstrndx >= header.e_shnum) {
    return std::nullopt;
  }
  std::vector<ElfW(Shdr)> sections(header.e_shnum);
  if (!read_at(file, header.e_shoff, sections.data(), sections.size() * sizeof(ElfW(Shdr)))) {
    return std::nullopt;
  }
  const ElfW(Shdr)& names_section = sections[header.e_shstrndx];
  // The extra zero byte ends the last name even if the table does not, so the comparison below
  // stops inside the buffer.
  std::vector<char> names(names_section.sh_size + 1, '\0');
  if (!read_at(file, names_section.sh_offset, names.data(), names_section.sh_size)) {
    return std::nullopt;
  }
  for (const ElfW(Shdr)& section : sections) {
    if (section.sh_name < names_section.sh_size && name == names.data() + section.sh_name) {
      return ElfSection{section.sh_addr, section.sh_size, section.sh_addralign};
    }
  }
  return std::nullopt;
}

}  // namespace standin
