// What the formatting engine needs from the rest of the library, for the
// fuzz target: plain allocation, a sink that takes every write, and an
// error queue that forgets.
#include <cstdlib>

#include "tolvane/bio.h"
#include "tolvane/err.h"

extern "C" void* CRYPTO_malloc(size_t size, const char*, int) { return std::malloc(size); }
extern "C" void* CRYPTO_realloc(void* block, size_t size, const char*, int) { return std::realloc(block, size); }
extern "C" void CRYPTO_free(void* block, const char*, int) { std::free(block); }
extern "C" void ERR_put_error(int, int, int, const char*, int) {}
extern "C" int BIO_write(BIO*, const void*, int dlen) { return dlen; }
