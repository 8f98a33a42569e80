// The Camellia core below the public operations: it takes the grand-round
// count and the bare key table.
#pragma once

#include <cstdint>

namespace tolv::camellia {

// Writes the key table; 3 grand rounds for 128 bits, else 4 (any size but
// 128 and 192 is taken as 256).
int camellia_expand_key(int bits, const std::uint8_t* raw, std::uint32_t* table);
void camellia_encrypt_rounds(int grand_rounds, const std::uint8_t* in, const std::uint32_t* table,
                             std::uint8_t* out);
void camellia_decrypt_rounds(int grand_rounds, const std::uint8_t* in, const std::uint32_t* table,
                             std::uint8_t* out);

}  // namespace tolv::camellia
