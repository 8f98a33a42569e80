// The AES-CCM records over the implementation the capability word selects
// at key set-up.
#include "crypto/evp/e_aes_local.h"
#include "crypto/evp/e_ccm_record.h"
#include "tolvane/evp.h"

namespace {

// Supplies ccm_record with the AES key schedule and its set-up, and builds from it the three
// constant records, which differ in nid and key length.
struct aes_ccm_traits {
  using schedule = aes_schedule;

  static bool set_key(const EVP_CIPHER_CTX* ctx, const unsigned char* key, schedule* ks,
                      block128_f* block) {
    const aes_backend& impl = aes_select_backend();
    // CCM runs the forward cipher for both its MAC and its keystream, so decryption uses the
    // encryption schedule too.
    impl.set_encrypt_key(key, aes_key_bits(ctx), &ks->ks);
    *block = impl.encrypt;
    return true;
  }
};

using aes_ccm = ccm_record<aes_ccm_traits>;

constexpr EVP_CIPHER aes_128_ccm = aes_ccm::record(896, 16);
constexpr EVP_CIPHER aes_192_ccm = aes_ccm::record(899, 24);
constexpr EVP_CIPHER aes_256_ccm = aes_ccm::record(902, 32);

}  // namespace

extern "C" const EVP_CIPHER* EVP_aes_128_ccm(void) { return &aes_128_ccm; }
extern "C" const EVP_CIPHER* EVP_aes_192_ccm(void) { return &aes_192_ccm; }
extern "C" const EVP_CIPHER* EVP_aes_256_ccm(void) { return &aes_256_ccm; }
