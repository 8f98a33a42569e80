// plain.library: a shared object that is no library file. Its match word
// is followed by an address other than its own, so it is no resident tag.
#include "platform/exec.h"

namespace {

struct __attribute__((packed)) Decoy {
  uint16 match_word;
  const void* match_tag;
};

int elsewhere;
[[gnu::used]] constinit const Decoy decoy{RTC_MATCHWORD, &elsewhere};

}  // namespace
