#include <cstdint>
#include "platform/resident_scan.h"

#include <cstddef>
#include <cstring>
#include <span>
#include <vector>

namespace standin {
namespace {

struct ScanTarget {
  const link_map* object;
  std::vector<std::span<const unsigned char>> segments;
};

int collect_segments(dl_phdr_info* info, std::size_t, void* data) {
  auto target = static_cast<ScanTarget*>(data);
  if (info->dlpi_addr != target->object->l_addr ||
      std::strcmp(info->dlpi_name, target->object->l_name) != 0) {
    return 0;
  }
  for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& header = info->dlpi_phdr[i];
    if (header.p_type == PT_LOAD && (header.p_flags & PF_R) != 0) {
      auto start = reinterpret_cast<const unsigned char*>(info->dlpi_addr + header.p_vaddr);
      target->segments.emplace_back(start, header.p_memsz);
    }
  }
  return 1;
}

// The scan reads all of the file's memory, also the padding that a
// sanitizer keeps poisoned, so it is not instrumented; it copies bytewise
// because the tag's fields are not aligned.
__attribute__((no_sanitize("address"))) bool is_resident_at(const unsigned char* place) {
  unsigned char bytes[offsetof(Resident, rt_MatchTag) + sizeof(const Resident*)];
  for (std::size_t i = 0; i < sizeof(uint16); ++i) {
    bytes[i] = place[i];
  }
  uint16 word;
  std::memcpy(&word, bytes, sizeof word);
  if (word != RTC_MATCHWORD) {
    return false;
  }
  for (std::size_t i = sizeof(uint16); i < sizeof bytes; ++i) {
    bytes[i] = place[i];
  }
  const Resident* match_tag;
  std::memcpy(&match_tag, bytes + offsetof(Resident, rt_MatchTag), sizeof match_tag);
  return match_tag == reinterpret_cast<const Resident*>(place);
}

}  // namespace

const Resident* find_resident(const link_map* object) {
  ScanTarget target{object, {}};
  dl_iterate_phdr(collect_segments, &target);
  for (std::span<const unsigned char> segment : target.segments) {
    auto start = reinterpret_cast<std::uintptr_t>(segment.data());
    std::size_t first = start % 2;
    for (std::size_t at = first; at + sizeof(Resident) <= segment.size(); at += 2) {
      if (is_resident_at(segment.data() + at)) {
        return reinterpret_cast<const Resident*>(segment.data() + at);
      }
    }
  }
  return nullptr;
}

}  // namespace standin
