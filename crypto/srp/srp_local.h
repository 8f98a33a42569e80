// What the SRP modules share: the SRP base64 text form of numbers.
#pragma once

#include <cstddef>

// Decodes an SRP base64 text into at most capacity bytes; the number of
// bytes, or -1.
int srp_b64_decode(unsigned char* out, size_t capacity, const char* text);
// Writes the text of n bytes, terminated by a zero byte, into out (room for
// (n + 2) / 3 * 4 + 1 characters); 1, or 0.
int srp_b64_encode(char* out, const unsigned char* in, int n);
