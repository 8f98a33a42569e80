// The Poly1305 arithmetic (RFC 8439) behind the Poly1305 context: init
// clamps r from key bytes 0-15 and clears the accumulator h; blocks
// absorbs len / 16 whole blocks, each with 2^128 added when padbit is 1,
// as h = (h + block) r mod 2^130 - 5; emit writes (h mod 2^130 - 5) + nonce
// modulo 2^128, little-endian. The state is an opaque area of
// poly1305_state_size bytes, aligned for doubles, that only the form which
// initialised it interprets.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr std::size_t poly1305_state_size = 192;

typedef void (*poly1305_blocks_f)(void* ctx, const unsigned char* in, size_t len,
                                  unsigned int padbit);
typedef void (*poly1305_emit_f)(void* ctx, unsigned char mac[16], const std::uint32_t nonce[4]);

// The pair that init chose for a state.
struct poly1305_funcs {
  poly1305_blocks_f blocks;
  poly1305_emit_f emit;
};

extern "C" {

// Initialises ctx with the form the capability word selects (floating
// point with PPC_FPU in builds with the PowerPC back ends, else integer),
// stores that form's blocks and emit into func, and returns 1.
int poly1305_init(void* ctx, const unsigned char key[16], poly1305_funcs* func);

// 32-bit integer limbs. With a null key only h is cleared. Always 0.
int poly1305_init_int(void* ctx, const unsigned char key[16]);
void poly1305_blocks_int(void* ctx, const unsigned char* in, size_t len, unsigned int padbit);
void poly1305_emit_int(void* ctx, unsigned char mac[16], const std::uint32_t nonce[4]);

// Double-precision limbs; the rounding mode is set toward zero for each
// call and restored before it returns.
int poly1305_init_fpu(void* ctx, const unsigned char key[16]);
void poly1305_blocks_fpu(void* ctx, const unsigned char* in, size_t len, unsigned int padbit);
void poly1305_emit_fpu(void* ctx, unsigned char mac[16], const std::uint32_t nonce[4]);
}
