// The AES key-wrap records (RFC 3394, and RFC 5649 with padding when the
// IV length is 4), always over the portable AES. A context takes them only
// with EVP_CIPHER_CTX_FLAG_WRAP_ALLOW.
#include <cstring>

#include "crypto/aes/aes_block.h"
#include "crypto/evp/e_aes_local.h"
#include "tolvane/evp.h"

namespace {

// Wraps or unwraps one whole key per call, with no buffering between calls. aes_wrap_init_key
// expands the key for the context's direction and notes whether a caller's IV or the default
// applies; aes_wrap_cipher checks the sizes and passes the data to the CRYPTO_128 routine for that
// direction and padding. One pair of functions serves all six records, told apart by key length
// and by an IV length of 8 or 4.
struct EVP_AES_WRAP_CTX {
  aes_schedule ks;
  unsigned char* iv;  // the context's iv, or none for the default
};

EVP_AES_WRAP_CTX* wrap_state(EVP_CIPHER_CTX* ctx) { return aes_state<EVP_AES_WRAP_CTX>(ctx); }

int aes_wrap_init_key(EVP_CIPHER_CTX* ctx, const unsigned char* key, const unsigned char* iv,
                      int enc) {
  auto* w = wrap_state(ctx);
  if (key == nullptr && iv == nullptr) return 1;
  if (key != nullptr) {
    if (enc) {
      AES_set_encrypt_key(key, aes_key_bits(ctx), &w->ks.ks);
    } else {
      AES_set_decrypt_key(key, aes_key_bits(ctx), &w->ks.ks);
    }
    // A key without an IV goes back to the default, so a custom IV has to come with the key or
    // after it.
    if (iv == nullptr) w->iv = nullptr;
  }
  if (iv != nullptr) {
    std::memcpy(ctx->iv, iv, static_cast<size_t>(EVP_CIPHER_CTX_iv_length(ctx)));
    w->iv = ctx->iv;
  }
  return 1;
}

int aes_wrap_cipher(EVP_CIPHER_CTX* ctx, unsigned char* out, const unsigned char* in,
                    size_t inlen) {
  auto* w = wrap_state(ctx);
  const bool pad = EVP_CIPHER_CTX_iv_length(ctx) == 4;
  // The closing call has nothing left to do, as each call is complete in itself.
  if (in == nullptr) return 0;
  if (inlen == 0) return -1;
  // Wrapped data is at least two 8-byte units: the integrity block and one unit of key.
  if (!ctx->encrypt && (inlen < 16 || inlen % 8 != 0)) return -1;
  if (!pad && inlen % 8 != 0) return -1;
  if (is_partially_overlapping(out, in, static_cast<int>(inlen))) {
    aes_raise(EVP_F_AES_WRAP_CIPHER, EVP_R_PARTIALLY_OVERLAPPING_BUFFERS);
    return -1;
  }
  // Without out only a size is reported. With padding, an unwrap may yield fewer bytes than this
  // bound.
  if (out == nullptr) {
    if (!ctx->encrypt) return static_cast<int>(inlen - 8);
    // With padding, 20 bytes round up to 24 and gain 8, giving 32; without padding, 24 bytes also
    // give 32.
    return static_cast<int>(pad ? (inlen + 7) / 8 * 8 + 8 : inlen + 8);
  }
  size_t written;
  if (pad) {
    written = ctx->encrypt
                  ? CRYPTO_128_wrap_pad(&w->ks, w->iv, out, in, inlen, aes::encrypt_block)
                  : CRYPTO_128_unwrap_pad(&w->ks, w->iv, out, in, inlen, aes::decrypt_block);
  } else {
    written = ctx->encrypt ? CRYPTO_128_wrap(&w->ks, w->iv, out, in, inlen, aes::encrypt_block)
                           : CRYPTO_128_unwrap(&w->ks, w->iv, out, in, inlen, aes::decrypt_block);
  }
  // The wrap routines report failure as a length of 0, which becomes -1 here.
  return written != 0 ? static_cast<int>(written) : -1;
}

constexpr std::uint32_t wrap_flags = EVP_CIPH_WRAP_MODE | EVP_CIPH_CUSTOM_IV |
                                     EVP_CIPH_ALWAYS_CALL_INIT | EVP_CIPH_FLAG_DEFAULT_ASN1 |
                                     EVP_CIPH_FLAG_CUSTOM_CIPHER;

constexpr aes_record_functions wrap_functions = {aes_wrap_init_key, aes_wrap_cipher, nullptr,
                                                 nullptr};

constexpr EVP_CIPHER aes_128_wrap =
    aes_record(788, 8, 16, 8, wrap_flags, wrap_functions, sizeof(EVP_AES_WRAP_CTX));
constexpr EVP_CIPHER aes_192_wrap =
    aes_record(789, 8, 24, 8, wrap_flags, wrap_functions, sizeof(EVP_AES_WRAP_CTX));
constexpr EVP_CIPHER aes_256_wrap =
    aes_record(790, 8, 32, 8, wrap_flags, wrap_functions, sizeof(EVP_AES_WRAP_CTX));
// The IV length of 4 is what makes aes_wrap_cipher choose the padded routines.
constexpr EVP_CIPHER aes_128_wrap_pad =
    aes_record(897, 8, 16, 4, wrap_flags, wrap_functions, sizeof(EVP_AES_WRAP_CTX));
constexpr EVP_CIPHER aes_192_wrap_pad =
    aes_record(900, 8, 24, 4, wrap_flags, wrap_functions, sizeof(EVP_AES_WRAP_CTX));
constexpr EVP_CIPHER aes_256_wrap_pad =
    aes_record(903, 8, 32, 4, wrap_flags, wrap_functions, sizeof(EVP_AES_WRAP_CTX));

}  // namespace

extern "C" const EVP_CIPHER* EVP_aes_128_wrap(void) { return &aes_128_wrap; }
extern "C" const EVP_CIPHER* EVP_aes_192_wrap(void) { return &aes_192_wrap; }
extern "C" const EVP_CIPHER* EVP_aes_256_wrap(void) { return &aes_256_wrap; }
extern "C" const EVP_CIPHER* EVP_aes_128_wrap_pad(void) { return &aes_128_wrap_pad; }
extern "C" const EVP_CIPHER* EVP_aes_192_wrap_pad(void) { return &aes_192_wrap_pad; }
extern "C" const EVP_CIPHER* EVP_aes_256_wrap_pad(void) { return &aes_256_wrap_pad; }
