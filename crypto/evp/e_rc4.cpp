// The RC4 records: the stream over the context's key length (16 bytes, or
// 5 for RC4-40, unless changed before keying).
#include "crypto/evp/e_record.h"
#include "tolvane/evp.h"
#include "tolvane/rc4.h"

namespace {

// Runs data through one RC4 state held in the context: keying builds it and each cipher call
// advances it, so consecutive calls continue a single keystream. RC4 XORs that keystream into the
// data, so encryption and decryption are the same operation and the direction is ignored.
RC4_KEY* rc4_state(EVP_CIPHER_CTX* ctx) { return static_cast<RC4_KEY*>(ctx->cipher_data); }

int rc4_init_key(EVP_CIPHER_CTX* ctx, const unsigned char* key, const unsigned char*, int) {
  RC4_set_key(rc4_state(ctx), EVP_CIPHER_CTX_key_length(ctx), key);
  return 1;
}

int rc4_cipher(EVP_CIPHER_CTX* ctx, unsigned char* out, const unsigned char* in, size_t len) {
  RC4(rc4_state(ctx), len, in, out);
  return 1;
}

// There are no ASN.1 or ctrl functions, as RC4 takes no IV and the key length is its one setting.
constexpr evp_record::record_functions rc4_functions = {rc4_init_key, nullptr, nullptr, nullptr,
                                                        sizeof(RC4_KEY)};
constexpr std::uint32_t flags = EVP_CIPH_STREAM_CIPHER | EVP_CIPH_VARIABLE_LENGTH;

constexpr EVP_CIPHER rc4 = evp_record::make({5, 1, 16, 0, flags}, rc4_functions, rc4_cipher);
constexpr EVP_CIPHER rc4_40 = evp_record::make({97, 1, 5, 0, flags}, rc4_functions, rc4_cipher);

}  // namespace

extern "C" const EVP_CIPHER* EVP_rc4(void) { return &rc4; }
extern "C" const EVP_CIPHER* EVP_rc4_40(void) { return &rc4_40; }
