// The Poly1305 forms and a one-shot MAC over them, as the Poly1305
// context drives them: whole blocks with the pad bit, a last partial block
// padded with 0x01 and zeros, then emit with s as the nonce words.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "crypto/poly1305/poly1305_core.h"

namespace poly_test {

using bytes = std::vector<unsigned char>;

struct form {
  const char* name;
  int (*init)(void*, const unsigned char*);
  poly1305_funcs funcs;
};

inline const form integer{"int", poly1305_init_int, {poly1305_blocks_int, poly1305_emit_int}};
inline const form floating{"fpu", poly1305_init_fpu, {poly1305_blocks_fpu, poly1305_emit_fpu}};
inline const form all_forms[] = {integer, floating};

struct alignas(8) state {
  unsigned char bytes[poly1305_state_size];
};

inline void nonce_words(const unsigned char* s, std::uint32_t nonce[4]) {
  for (int i = 0; i < 4; ++i) {
    nonce[i] = std::uint32_t{s[4 * i]} | std::uint32_t{s[4 * i + 1]} << 8 |
               std::uint32_t{s[4 * i + 2]} << 16 | std::uint32_t{s[4 * i + 3]} << 24;
  }
}

// Absorbs message (whole blocks, then a padded tail) into an initialised
// state.
inline void absorb(const poly1305_funcs& f, void* st, const unsigned char* message, size_t len) {
  const size_t whole = len & ~size_t{15};
  if (whole != 0) f.blocks(st, message, whole, 1);
  if (len != whole) {
    unsigned char last[16] = {};
    std::memcpy(last, message + whole, len - whole);
    last[len - whole] = 1;
    f.blocks(st, last, 16, 0);
  }
}

inline bytes mac(const form& f, const bytes& key, const unsigned char* message, size_t len) {
  state st;
  f.init(st.bytes, key.data());
  absorb(f.funcs, st.bytes, message, len);
  std::uint32_t nonce[4];
  nonce_words(key.data() + 16, nonce);
  bytes tag(16);
  f.funcs.emit(st.bytes, tag.data(), nonce);
  return tag;
}

inline bytes mac(const form& f, const bytes& key, const bytes& message) {
  return mac(f, key, message.data(), message.size());
}

}  // namespace poly_test
