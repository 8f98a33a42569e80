// Helpers of the mode routines: big-endian fields, the word path for
// 4-byte aligned buffers, and the one way the modes call a cipher.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "frame/callback.h"
#include "tolvane/modes.h"

namespace modes {

inline std::uint32_t load_be32(const unsigned char* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

inline void store_be32(unsigned char* p, std::uint32_t v) {
  p[0] = static_cast<unsigned char>(v >> 24);
  p[1] = static_cast<unsigned char>(v >> 16);
  p[2] = static_cast<unsigned char>(v >> 8);
  p[3] = static_cast<unsigned char>(v);
}

inline std::uint64_t load_be64(const unsigned char* p) {
  return std::uint64_t{load_be32(p)} << 32 | load_be32(p + 4);
}

inline void store_be64(unsigned char* p, std::uint64_t v) {
  store_be32(p, static_cast<std::uint32_t>(v >> 32));
  store_be32(p + 4, static_cast<std::uint32_t>(v));
}

template <class... P>
inline bool aligned4(const P*... p) {
  return ((reinterpret_cast<std::uintptr_t>(p) % 4 == 0) && ...);
}

// out = a XOR b over one block as four words; the buffers are 4-byte
// aligned, out may be a or b.
inline void xor_block_words(unsigned char* out, const unsigned char* a, const unsigned char* b) {
  for (int i = 0; i < 16; i += 4) {
    std::uint32_t x, y;
    std::memcpy(&x, a + i, 4);
    std::memcpy(&y, b + i, 4);
    x ^= y;
    std::memcpy(out + i, &x, 4);
  }
}

inline void xor_block_bytes(unsigned char* out, const unsigned char* a, const unsigned char* b) {
  for (int i = 0; i < 16; ++i) out[i] = a[i] ^ b[i];
}

// The cipher may be an application's function.
inline void encrypt_block(block128_f block, const unsigned char* in, unsigned char* out,
                          const void* key) {
  frame::invoke_callback(block, in, out, key);
}

// The same as a call encrypt(in, out), for the mode loops that also serve
// the library's own ciphers with direct calls.
inline auto block_call(block128_f block, const void* key) {
  return [block, key](const unsigned char* in, unsigned char* out) {
    encrypt_block(block, in, out, key);
  };
}

}  // namespace modes
