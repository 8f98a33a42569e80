// The CAST-128 records: ECB, CBC, 64-bit CFB and OFB over one schedule that
// serves both directions; the key length may be changed before keying.
#include "crypto/evp/e_block_family.h"
#include "tolvane/cast.h"
#include "tolvane/evp.h"

namespace {

using cast_traits =
    block_family::routines<CAST_KEY, block_family::whole_state<CAST_KEY>, CAST_ecb_encrypt,
                           CAST_cbc_encrypt, CAST_cfb64_encrypt, CAST_ofb64_encrypt>;

// Keys the schedule with as many bytes as the context's key length says, 16 unless it was changed
// beforehand. No direction is needed, since the ECB, CBC and CFB routines receive it with each
// call and OFB is the same both ways.
int cast_init_key(EVP_CIPHER_CTX* ctx, const unsigned char* key, const unsigned char*, int) {
  CAST_set_key(block_family::state_of<cast_traits>(ctx), EVP_CIPHER_CTX_key_length(ctx), key);
  return 1;
}

// cipher_data is the CAST_KEY itself, as whole_state assumes, so this size has to follow any
// change of the traits' state type.
constexpr evp_record::record_functions cast_functions = {
    cast_init_key, EVP_CIPHER_set_asn1_iv, EVP_CIPHER_get_asn1_iv, nullptr, sizeof(CAST_KEY)};

constexpr std::uint32_t variable = EVP_CIPH_VARIABLE_LENGTH;

constexpr EVP_CIPHER cast5_ecb = evp_record::make({109, 8, 16, 0, EVP_CIPH_ECB_MODE | variable},
                                                  cast_functions, block_family::ecb<cast_traits>);
constexpr EVP_CIPHER cast5_cbc = evp_record::make({108, 8, 16, 8, EVP_CIPH_CBC_MODE | variable},
                                                  cast_functions, block_family::cbc<cast_traits>);
// The 8-byte feedback position carries over in the context's num, so a message may be split at any
// byte, which is why the block size is given as 1.
constexpr EVP_CIPHER cast5_cfb = evp_record::make({110, 1, 16, 8, EVP_CIPH_CFB_MODE | variable},
                                                  cast_functions, block_family::cfb<cast_traits>);
constexpr EVP_CIPHER cast5_ofb = evp_record::make({111, 1, 16, 8, EVP_CIPH_OFB_MODE | variable},
                                                  cast_functions, block_family::ofb<cast_traits>);

}  // namespace

// Gives C linkage to a record that is otherwise private to its namespace.
extern "C" const EVP_CIPHER* EVP_cast5_ecb(void) { return &cast5_ecb; }
extern "C" const EVP_CIPHER* EVP_cast5_cbc(void) { return &cast5_cbc; }
extern "C" const EVP_CIPHER* EVP_cast5_cfb(void) { return &cast5_cfb; }
extern "C" const EVP_CIPHER* EVP_cast5_ofb(void) { return &cast5_ofb; }
