// The SM4 records (ECB, CBC, CFB, OFB, CTR) over the generic mode
// routines: one schedule serves both directions, the block function is
// chosen at key set-up.
#include "crypto/evp/e_block128_modes.h"
#include "crypto/evp/e_record.h"
#include "tolvane/evp.h"
#include "crypto/sm4/sm4.h"

namespace {

using EVP_SM4_KEY = block128_key<SM4_KEY>;

// Gives SM4_encrypt the untyped key parameter that the mode routines call through. The cast checks
// nothing, so key must point at an SM4_KEY, as dat->ks is.
void sm4_block_encrypt(const unsigned char in[16], unsigned char out[16], const void* key) {
  SM4_encrypt(in, out, static_cast<const SM4_KEY*>(key));
}

// The inverse of sm4_block_encrypt on the same schedule. sm4_init_key picks it just for ECB and
// CBC decryption.
void sm4_block_decrypt(const unsigned char in[16], unsigned char out[16], const void* key) {
  SM4_decrypt(in, out, static_cast<const SM4_KEY*>(key));
}

// The IV parameter is unnamed because EVP_CipherInit_ex has already copied the IV into the context
// by mode before it calls this. The key is read without a test, so it must not be null.
int sm4_init_key(EVP_CIPHER_CTX* ctx, const unsigned char* key, const unsigned char*, int enc) {
  auto* dat = static_cast<EVP_SM4_KEY*>(ctx->cipher_data);
  const std::uint32_t mode = EVP_CIPHER_CTX_mode(ctx);
  SM4_set_key(key, &dat->ks);
  // CFB, OFB and CTR run the cipher forwards in both directions, since they XOR its output with
  // the data. CTR with enc 0 therefore still gets sm4_block_encrypt, while CBC with enc 0 gets
  // sm4_block_decrypt.
  const bool decrypting = (mode == EVP_CIPH_ECB_MODE || mode == EVP_CIPH_CBC_MODE) && !enc;
  dat->block = decrypting ? sm4_block_decrypt : sm4_block_encrypt;
  dat->stream.cbc = nullptr;
  return 1;
}

// The size must be that of the type sm4_init_key casts cipher_data to, and of the state the mode
// functions are instantiated with.
constexpr evp_record::record_functions sm4_functions = {sm4_init_key, nullptr, nullptr, nullptr,
                                                        sizeof(EVP_SM4_KEY)};
using state = EVP_SM4_KEY;
namespace modes = block128_modes;
constexpr std::uint32_t asn1 = EVP_CIPH_FLAG_DEFAULT_ASN1;

constexpr EVP_CIPHER sm4_ecb =
    evp_record::make({1133, 16, 16, 0, EVP_CIPH_ECB_MODE | asn1}, sm4_functions, modes::ecb<state>);
constexpr EVP_CIPHER sm4_cbc = evp_record::make({1134, 16, 16, 16, EVP_CIPH_CBC_MODE | asn1},
                                                sm4_functions, modes::cbc<state>);
// Block size 1 makes the update code pass data straight through: 5 bytes in give 5 bytes out, with
// nothing carried or padded.
constexpr EVP_CIPHER sm4_cfb =
    evp_record::make({1137, 1, 16, 16, EVP_CIPH_CFB_MODE | asn1}, sm4_functions, modes::cfb<state>);
constexpr EVP_CIPHER sm4_ofb =
    evp_record::make({1135, 1, 16, 16, EVP_CIPH_OFB_MODE | asn1}, sm4_functions, modes::ofb<state>);
constexpr EVP_CIPHER sm4_ctr =
    evp_record::make({1139, 1, 16, 16, EVP_CIPH_CTR_MODE}, sm4_functions, modes::ctr<state>);

}  // namespace

extern "C" const EVP_CIPHER* EVP_sm4_ecb(void) { return &sm4_ecb; }
extern "C" const EVP_CIPHER* EVP_sm4_cbc(void) { return &sm4_cbc; }
extern "C" const EVP_CIPHER* EVP_sm4_cfb(void) { return &sm4_cfb; }
extern "C" const EVP_CIPHER* EVP_sm4_ofb(void) { return &sm4_ofb; }
extern "C" const EVP_CIPHER* EVP_sm4_ctr(void) { return &sm4_ctr; }
