// One collected extension slot of a received message: the 26 built-in
// slots, then one per registered custom extension.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ssl/packet_local.h"

struct raw_extension_st {
  PACKET data;
  int present;
  int parsed;
  std::uint16_t type;
  std::size_t received_order;
};
typedef struct raw_extension_st RAW_EXTENSION;

// The slots the session lookup parses ahead of the others, and the one the
// version choice reads.
inline constexpr std::size_t TLSEXT_IDX_supported_versions = 17;
inline constexpr std::size_t TLSEXT_IDX_psk_kex_modes = 18;
inline constexpr std::size_t TLSEXT_IDX_psk = 25;
