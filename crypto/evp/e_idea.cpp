// The IDEA records: ECB, CBC, 64-bit CFB and OFB. Decryption in ECB and CBC
// runs on the decryption schedule; CFB and OFB only ever encrypt.
#include "crypto/evp/e_block_family.h"
#include "tolvane/crypto.h"
#include "tolvane/evp.h"
#include "tolvane/idea.h"

namespace {

// The schedule carries the direction.
void idea_ecb_block(const unsigned char* in, unsigned char* out, IDEA_KEY_SCHEDULE* ks, int) {
  // The unnamed int fills the direction slot of the ECB routine type; this same call decrypts when
  // ks was made by IDEA_set_decrypt_key.
  IDEA_ecb_encrypt(in, out, ks);
}

using idea_traits =
    block_family::routines<IDEA_KEY_SCHEDULE, block_family::whole_state<IDEA_KEY_SCHEDULE>,
                           idea_ecb_block, IDEA_cbc_encrypt, IDEA_cfb64_encrypt,
                           IDEA_ofb64_encrypt>;

int idea_init_key(EVP_CIPHER_CTX* ctx, const unsigned char* key, const unsigned char*, int enc) {
  auto* ks = block_family::state_of<idea_traits>(ctx);
  const std::uint32_t mode = EVP_CIPHER_CTX_mode(ctx);
  // CFB and OFB XOR the data with encrypted blocks in both directions, so a decryption schedule
  // would give the wrong keystream. Decrypting in OFB, with enc 0, therefore still takes this
  // branch.
  if (enc || mode == EVP_CIPH_CFB_MODE || mode == EVP_CIPH_OFB_MODE) {
    IDEA_set_encrypt_key(key, ks);
    return 1;
  }
  // The decryption schedule is derived from an encryption one, so a temporary is built first and
  // only the derived schedule reaches the context.
  IDEA_KEY_SCHEDULE encryption;
  IDEA_set_encrypt_key(key, &encryption);
  IDEA_set_decrypt_key(&encryption, ks);
  // The temporary holds key material on the stack, so it is wiped before the return.
  TOLVANE_cleanse(&encryption, sizeof encryption);
  return 1;
}

constexpr evp_record::record_functions idea_functions = {idea_init_key, EVP_CIPHER_set_asn1_iv,
                                                         EVP_CIPHER_get_asn1_iv, nullptr,
                                                         sizeof(IDEA_KEY_SCHEDULE)};

constexpr EVP_CIPHER idea_ecb = evp_record::make({36, 8, 16, 0, EVP_CIPH_ECB_MODE}, idea_functions,
                                                 block_family::ecb<idea_traits>);
constexpr EVP_CIPHER idea_cbc = evp_record::make({34, 8, 16, 8, EVP_CIPH_CBC_MODE}, idea_functions,
                                                 block_family::cbc<idea_traits>);
// Block size 1 lets the CFB and OFB records take input of any length, without padding to a full
// 8-byte block.
constexpr EVP_CIPHER idea_cfb = evp_record::make({35, 1, 16, 8, EVP_CIPH_CFB_MODE}, idea_functions,
                                                 block_family::cfb<idea_traits>);
constexpr EVP_CIPHER idea_ofb = evp_record::make({46, 1, 16, 8, EVP_CIPH_OFB_MODE}, idea_functions,
                                                 block_family::ofb<idea_traits>);

}  // namespace

extern "C" const EVP_CIPHER* EVP_idea_ecb(void) { return &idea_ecb; }
extern "C" const EVP_CIPHER* EVP_idea_cbc(void) { return &idea_cbc; }
extern "C" const EVP_CIPHER* EVP_idea_cfb(void) { return &idea_cfb; }
extern "C" const EVP_CIPHER* EVP_idea_ofb(void) { return &idea_ofb; }
