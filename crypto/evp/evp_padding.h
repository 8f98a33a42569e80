// The check of the block padding that decryption strips: the last byte n
// must be 1 to the block size and the last n bytes must all be n. Every
// byte of the block is looked at, whatever it holds, in time that depends
// only on the block size, so that a failure says nothing about where the
// padding went wrong.
#pragma once

// All bits set when the padding of the block of b bytes (1 to 32) is good,
// 0 otherwise.
unsigned evp_padding_good(const unsigned char* block, unsigned b);
