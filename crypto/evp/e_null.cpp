// The null cipher: output is the input.
#include <cstring>

#include "crypto/evp/e_record.h"
#include "tolvane/evp.h"

namespace {

// Copies input to output unchanged, with no key, IV or per-context state, so keying has nothing to
// do and succeeds at once.
int null_init_key(EVP_CIPHER_CTX*, const unsigned char*, const unsigned char*, int) { return 1; }

int null_cipher(EVP_CIPHER_CTX*, unsigned char* out, const unsigned char* in, size_t len) {
  // An in-place call needs no copy, and an empty one may carry null pointers, which memcpy must
  // not receive.
  if (in != out && len != 0) std::memcpy(out, in, len);
  return 1;
}

constexpr EVP_CIPHER enc_null =
    evp_record::make({0, 1, 0, 0, EVP_CIPH_STREAM_CIPHER},
                     {null_init_key, nullptr, nullptr, nullptr, 0}, null_cipher);

}  // namespace

extern "C" const EVP_CIPHER* EVP_enc_null(void) { return &enc_null; }
