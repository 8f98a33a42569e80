// The Blowfish records: ECB, CBC, 64-bit CFB and OFB over one schedule that
// serves both directions; the key length may be changed before keying.
#include "crypto/evp/e_block_family.h"
#include "tolvane/blowfish.h"
#include "tolvane/evp.h"

namespace {

using bf_traits = block_family::routines<BF_KEY, block_family::whole_state<BF_KEY>, BF_ecb_encrypt,
                                         BF_cbc_encrypt, BF_cfb64_encrypt, BF_ofb64_encrypt>;

// The direction is ignored because the Blowfish mode routines take it on each call, or, for OFB,
// need none. The length comes from the context, so a changed key length has to be set before this
// runs.
int bf_init_key(EVP_CIPHER_CTX* ctx, const unsigned char* key, const unsigned char*, int) {
  BF_set_key(block_family::state_of<bf_traits>(ctx), EVP_CIPHER_CTX_key_length(ctx), key);
  return 1;
}

// whole_state treats cipher_data as the bare BF_KEY, so the size here and that accessor must
// change together if the state ever gains a field.
constexpr evp_record::record_functions bf_functions = {
    bf_init_key, EVP_CIPHER_set_asn1_iv, EVP_CIPHER_get_asn1_iv, nullptr, sizeof(BF_KEY)};

constexpr std::uint32_t variable = EVP_CIPH_VARIABLE_LENGTH;

constexpr EVP_CIPHER bf_ecb = evp_record::make({92, 8, 16, 0, EVP_CIPH_ECB_MODE | variable},
                                               bf_functions, block_family::ecb<bf_traits>);
constexpr EVP_CIPHER bf_cbc = evp_record::make({91, 8, 16, 8, EVP_CIPH_CBC_MODE | variable},
                                               bf_functions, block_family::cbc<bf_traits>);
// CFB and OFB declare block size 1 for calls of any length; the IV stays 8 bytes, the real
// Blowfish block.
constexpr EVP_CIPHER bf_cfb = evp_record::make({93, 1, 16, 8, EVP_CIPH_CFB_MODE | variable},
                                               bf_functions, block_family::cfb<bf_traits>);
constexpr EVP_CIPHER bf_ofb = evp_record::make({94, 1, 16, 8, EVP_CIPH_OFB_MODE | variable},
                                               bf_functions, block_family::ofb<bf_traits>);

}  // namespace

extern "C" const EVP_CIPHER* EVP_bf_ecb(void) { return &bf_ecb; }
extern "C" const EVP_CIPHER* EVP_bf_cbc(void) { return &bf_cbc; }
extern "C" const EVP_CIPHER* EVP_bf_cfb(void) { return &bf_cfb; }
extern "C" const EVP_CIPHER* EVP_bf_ofb(void) { return &bf_ofb; }
