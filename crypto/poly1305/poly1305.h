// The Poly1305 one-time authenticator (RFC 8439): a 32-byte key (r, s)
// and a 16-byte tag, over the block functions that poly1305_init chooses.
// Internal to the library.
#pragma once

#include <cstddef>
#include <cstdint>

#include "crypto/poly1305/poly1305_core.h"

struct poly1305_context {
  alignas(8) unsigned char opaque[poly1305_state_size];
  std::uint32_t nonce[4];  // s, key bytes 16..31 as little-endian words
  unsigned char data[16];  // partial input block
  std::size_t num;         // bytes held in data
  poly1305_funcs func;
};
typedef poly1305_context POLY1305;

extern "C" {
size_t Poly1305_ctx_size(void);
void Poly1305_Init(POLY1305* ctx, const unsigned char key[32]);
void Poly1305_Update(POLY1305* ctx, const unsigned char* inp, size_t len);
// Writes the tag and wipes the state: a key serves one message.
void Poly1305_Final(POLY1305* ctx, unsigned char mac[16]);
}
