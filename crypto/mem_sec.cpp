// The secure-heap interface, served by the plain heap: no block is secure.
#include "tolvane/crypto.h"

// Goes through the same hooks as other allocations, so a block from here may also be released with
// CRYPTO_free.
extern "C" void* CRYPTO_secure_malloc(size_t size, const char* file, int line) {
  return CRYPTO_malloc(size, file, line);
}

extern "C" void* CRYPTO_secure_zalloc(size_t size, const char* file, int line) {
  return CRYPTO_zalloc(size, file, line);
}

extern "C" void CRYPTO_secure_free(void* block, const char* file, int line) {
  CRYPTO_free(block, file, line);
}

// The wipe of size bytes still takes place before the release.
extern "C" void CRYPTO_secure_clear_free(void* block, size_t size, const char* file, int line) {
  CRYPTO_clear_free(block, size, file, line);
}

// Zero reports that no secure heap was set up, and the queries below agree: no pointer counts as
// secure, and used and actual sizes read 0.
extern "C" int CRYPTO_secure_malloc_init(size_t, int) { return 0; }
extern "C" int CRYPTO_secure_malloc_done(void) { return 0; }
extern "C" int CRYPTO_secure_malloc_initialized(void) { return 0; }
extern "C" int CRYPTO_secure_allocated(const void*) { return 0; }
extern "C" size_t CRYPTO_secure_used(void) { return 0; }
extern "C" size_t CRYPTO_secure_actual_size(void*) { return 0; }
