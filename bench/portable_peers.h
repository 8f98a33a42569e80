// The peers on their portable paths, for a run with --portable: nettle
// chooses its path once, when it is loaded, from NETTLE_FAT_OVERRIDE, so
// the program starts itself again with NETTLE_FAT_OVERRIDE=none; Botan's
// x86 feature bits are cleared before Botan's first use.
#pragma once

#include <botan/cpuid.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace bench {

inline void clear_botan_features() {
  using C = Botan::CPUID;
  for (auto bit :
       {C::CPUID_SSE2_BIT, C::CPUID_SSSE3_BIT, C::CPUID_SSE41_BIT, C::CPUID_SSE42_BIT,
        C::CPUID_AVX2_BIT, C::CPUID_AVX512F_BIT, C::CPUID_AVX512DQ_BIT, C::CPUID_AVX512BW_BIT,
        C::CPUID_AVX512_ICL_BIT, C::CPUID_AESNI_BIT, C::CPUID_CLMUL_BIT, C::CPUID_SHA_BIT,
        C::CPUID_BMI1_BIT, C::CPUID_BMI2_BIT, C::CPUID_ADX_BIT})
    C::clear_cpuid_bit(bit);
}

// With --portable among the arguments: in the first process, starts the
// program again with NETTLE_FAT_OVERRIDE=none (and does not return); in
// the second, takes the argument out, clears Botan's bits and returns true.
inline bool portable_run(int& argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--portable") != 0) continue;
    const char* override = std::getenv("NETTLE_FAT_OVERRIDE");
    if (override == nullptr || std::strcmp(override, "none") != 0) {
      setenv("NETTLE_FAT_OVERRIDE", "none", 1);
      execv("/proc/self/exe", argv);
      std::perror("starting the portable run");
      std::exit(1);
    }
    for (int j = i; j < argc; ++j) argv[j] = argv[j + 1];
    --argc;
    clear_botan_features();
    return true;
  }
  return false;
}

}  // namespace bench
