// The ChaCha20 keystream (RFC 8439): XORs the keystream of consecutive
// 64-byte blocks, starting at block counter counter[0], into out. key is
// the 32-byte key as eight little-endian words, counter the block counter
// and the three nonce words. counter is not written, and counter[0] must
// not wrap within one call: it has no carry into the nonce words. in and
// out may be the same buffer, at any alignment.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

// Chooses the form by the capability word.
void ChaCha20_ctr32(unsigned char* out, const unsigned char* in, size_t len,
                    const std::uint32_t key[8], const std::uint32_t counter[4]);

using chacha20_ctr32_fn = void (*)(unsigned char* out, const unsigned char* in, size_t len,
                                   const std::uint32_t key[8], const std::uint32_t counter[4]);

// The form ChaCha20_ctr32 runs with the capability word as it is now.
chacha20_ctr32_fn chacha20_select_backend();

// Integer registers only, one block at a time.
void ChaCha20_ctr32_int(unsigned char* out, const unsigned char* in, size_t len,
                        const std::uint32_t key[8], const std::uint32_t counter[4]);

// AltiVec, four blocks per 256-byte step; shorter inputs and the remainder
// go through the integer form. Built with the PowerPC back ends only.
void ChaCha20_ctr32_vmx(unsigned char* out, const unsigned char* in, size_t len,
                        const std::uint32_t key[8], const std::uint32_t counter[4]);
}
