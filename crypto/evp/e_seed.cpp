// The SEED records: ECB, CBC, 128-bit CFB and OFB over the family's own
// mode routines; one schedule serves both directions.
#include "crypto/evp/e_block_family.h"
#include "tolvane/evp.h"
#include "tolvane/seed.h"

namespace {

using seed_traits =
    block_family::routines<SEED_KEY_SCHEDULE, block_family::whole_state<SEED_KEY_SCHEDULE>,
                           SEED_ecb_encrypt, SEED_cbc_encrypt, SEED_cfb128_encrypt,
                           SEED_ofb128_encrypt, SEED_BLOCK_SIZE>;

// Neither the IV nor the direction is read here. SEED_set_key is given no length, so key must hold
// the full 16 bytes.
int seed_init_key(EVP_CIPHER_CTX* ctx, const unsigned char* key, const unsigned char*, int) {
  SEED_set_key(key, block_family::state_of<seed_traits>(ctx));
  return 1;
}

// The context size must match the schedule type named in seed_traits, since state_of hands out the
// context's data as that type.
constexpr evp_record::record_functions seed_functions = {seed_init_key, nullptr, nullptr, nullptr,
                                                         sizeof(SEED_KEY_SCHEDULE)};
// The records have null ASN.1 functions; this flag has the EVP layer store and load the IV in its
// default form instead.
constexpr std::uint32_t asn1 = EVP_CIPH_FLAG_DEFAULT_ASN1;

constexpr EVP_CIPHER seed_ecb = evp_record::make({776, 16, 16, 0, EVP_CIPH_ECB_MODE | asn1},
                                                 seed_functions, block_family::ecb<seed_traits>);
constexpr EVP_CIPHER seed_cbc = evp_record::make({777, 16, 16, 16, EVP_CIPH_CBC_MODE | asn1},
                                                 seed_functions, block_family::cbc<seed_traits>);
// As a stream mode this has block size 1, so 5 bytes in give 5 bytes out, though the IV still
// fills a 16-byte block.
constexpr EVP_CIPHER seed_cfb = evp_record::make({779, 1, 16, 16, EVP_CIPH_CFB_MODE | asn1},
                                                 seed_functions, block_family::cfb<seed_traits>);
constexpr EVP_CIPHER seed_ofb = evp_record::make({778, 1, 16, 16, EVP_CIPH_OFB_MODE | asn1},
                                                 seed_functions, block_family::ofb<seed_traits>);

}  // namespace

// The getters return addresses of static constant records, which stay valid for the whole program
// and must not be freed.
extern "C" const EVP_CIPHER* EVP_seed_ecb(void) { return &seed_ecb; }
extern "C" const EVP_CIPHER* EVP_seed_cbc(void) { return &seed_cbc; }
extern "C" const EVP_CIPHER* EVP_seed_cfb(void) { return &seed_cfb; }
extern "C" const EVP_CIPHER* EVP_seed_ofb(void) { return &seed_ofb; }
