// The AES-GCM records over the implementation the capability word selects
// at key set-up.
#include "crypto/evp/e_aes_local.h"
#include "crypto/evp/e_gcm_record.h"
#include "tolvane/evp.h"

namespace {

// Supplies gcm_record with what is particular to AES, namely the key schedule, its set-up and the
// error raise, and builds from it three constant records for 16, 24 and 32-byte keys.
struct aes_gcm_traits {
  using schedule = aes_schedule;
  static constexpr const char* source_path = "crypto/evp/e_aes_gcm";

  static bool set_key(const EVP_CIPHER_CTX* ctx, const unsigned char* key, schedule* ks,
                      block128_f* block, ctr128_f* ctr) {
    const aes_backend& impl = aes_select_backend();
    // GCM encrypts counter blocks in both directions, so no decryption schedule is made; ctr takes
    // the implementation's ctr32 beside the single-block function.
    impl.set_encrypt_key(key, aes_key_bits(ctx), &ks->ks);
    *block = impl.encrypt;
    *ctr = impl.ctr32;
    return true;
  }

  static void raise_ctrl(int reason) { aes_raise(EVP_F_AES_GCM_CTRL, reason); }
};

using aes_gcm = gcm_record<aes_gcm_traits>;

constexpr EVP_CIPHER aes_128_gcm = aes_gcm::record(895, 16);
constexpr EVP_CIPHER aes_192_gcm = aes_gcm::record(898, 24);
constexpr EVP_CIPHER aes_256_gcm = aes_gcm::record(901, 32);

}  // namespace

extern "C" const EVP_CIPHER* EVP_aes_128_gcm(void) { return &aes_128_gcm; }
extern "C" const EVP_CIPHER* EVP_aes_192_gcm(void) { return &aes_192_gcm; }
extern "C" const EVP_CIPHER* EVP_aes_256_gcm(void) { return &aes_256_gcm; }
