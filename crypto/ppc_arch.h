// The per-opener CPU capability word read by the dispatchers.
#pragma once

#include <cstdint>

#include "frame/opener_data.h"

constexpr std::uint32_t PPC_FPU64 = 0x1;
constexpr std::uint32_t PPC_ALTIVEC = 0x2;
constexpr std::uint32_t PPC_CRYPTO207 = 0x4;
constexpr std::uint32_t PPC_FPU = 0x8;

extern frame::opener_global<std::uint32_t> TOLVANE_ppccap_P;

// Fills the capability word from the system's CPU information.
void TOLVANE_cpuid_setup();
