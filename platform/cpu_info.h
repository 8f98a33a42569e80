// What GetCPUInfoTags reports of a PowerPC processor, read from what Linux
// tells a process about it: the capability bits (AT_HWCAP) and the
// processor's platform name (AT_PLATFORM; qemu-user gives none).
#pragma once

#include "platform/types.h"

namespace standin {

// The AT_HWCAP bits of the Linux PowerPC ABI that the answer uses.
constexpr unsigned long hwcap_altivec = 0x10000000;
constexpr unsigned long hwcap_fpu = 0x08000000;

struct CpuInfo {
  uint32 family;       // GCIT_Family
  uint32 vector_unit;  // GCIT_VectorUnit
};

// The family of the platform name; without a name it knows, the family
// the bits tell apart: no floating-point unit the e500 (8), AltiVec the
// 74xx (3), anything else unknown (0). The vector unit is AltiVec exactly
// when its bit is set.
CpuInfo cpu_info_from(unsigned long hwcap, const char* platform);

}  // namespace standin
