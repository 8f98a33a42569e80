// The Camellia records of the classic modes (ECB, CBC, CFB, CFB1, CFB8,
// OFB, CTR): one schedule serves both directions; the block function and
// the CBC routine are chosen at key set-up.
#include "crypto/err/err_raise.h"
#include "crypto/evp/e_block128_modes.h"
#include "crypto/evp/e_record.h"
#include "tolvane/camellia.h"
#include "tolvane/evp.h"

namespace {

using EVP_CAMELLIA_KEY = block128_key<CAMELLIA_KEY>;

void camellia_block_encrypt(const unsigned char in[16], unsigned char out[16], const void* key) {
  Camellia_encrypt(in, out, static_cast<const CAMELLIA_KEY*>(key));
}

// Runs on the same schedule as camellia_block_encrypt. The direction lies in which of the two
// functions is stored in block, so the key set-up is identical for both.
void camellia_block_decrypt(const unsigned char in[16], unsigned char out[16], const void* key) {
  Camellia_decrypt(in, out, static_cast<const CAMELLIA_KEY*>(key));
}

// Gives Camellia_cbc_encrypt the cbc128_f shape. It gets the direction from enc on each call and
// not from the stored block function, and it updates ivec, which is the context's iv, so that the
// next call continues the chain.
void camellia_cbc(const unsigned char* in, unsigned char* out, size_t len, const void* key,
                  unsigned char ivec[16], int enc) {
  Camellia_cbc_encrypt(in, out, len, static_cast<const CAMELLIA_KEY*>(key), ivec, enc);
}

// Makes the schedule first, then picks the routines that the block128_modes functions will call. A
// failed set-up returns 0 before block and stream are touched, so they keep whatever they held.
// The IV argument is not used here.
int camellia_init_key(EVP_CIPHER_CTX* ctx, const unsigned char* key, const unsigned char*,
                      int enc) {
  auto* dat = static_cast<EVP_CAMELLIA_KEY*>(ctx->cipher_data);
  const std::uint32_t mode = EVP_CIPHER_CTX_mode(ctx);
  // The context's length is in bytes and the set-up wants bits, so 32 is passed as 256. A negative
  // result means that the key was refused.
  if (Camellia_set_key(key, EVP_CIPHER_CTX_key_length(ctx) * 8, &dat->ks) < 0) {
    err_raise(ERR_LIB_EVP, EVP_F_CAMELLIA_INIT_KEY, EVP_R_CAMELLIA_KEY_SETUP_FAILED,
              "crypto/evp/e_camellia");
    return 0;
  }
  // Just ECB and CBC run the cipher backwards to decrypt. CFB, OFB and CTR XOR the data with
  // forward cipher output, so storing the decrypting function for them would break decryption.
  const bool decrypting = (mode == EVP_CIPH_ECB_MODE || mode == EVP_CIPH_CBC_MODE) && !enc;
  dat->block = decrypting ? camellia_block_decrypt : camellia_block_encrypt;
  // A non-null pointer makes cbc hand over the whole buffer and skip the block function. CBC
  // decryption therefore stores camellia_block_decrypt but goes through camellia_cbc; CTR
  // decryption stores camellia_block_encrypt and a null stream, and runs CRYPTO_ctr128_encrypt.
  dat->stream.cbc = mode == EVP_CIPH_CBC_MODE ? camellia_cbc : nullptr;
  return 1;
}

// One function set serves every record below, with no ASN.1 handlers and no ctrl. What differs
// between records is the data function, the sizes and the flags.
constexpr evp_record::record_functions camellia_functions = {camellia_init_key, nullptr, nullptr,
                                                             nullptr, sizeof(EVP_CAMELLIA_KEY)};

// The mode inside flags is what camellia_init_key later reads from the context, so it has to name
// the same mode as the cipher argument.
template <int (*cipher)(EVP_CIPHER_CTX*, unsigned char*, const unsigned char*, size_t)>
constexpr EVP_CIPHER classic(int nid, int block_size, int key_len, int iv_len,
                             std::uint32_t flags) {
  return evp_record::make({nid, block_size, key_len, iv_len, flags}, camellia_functions, cipher);
}

using state = EVP_CAMELLIA_KEY;
namespace modes = block128_modes;
// Set on the ECB, CBC, CFB and OFB records, while CFB1, CFB8 and CTR go without it.
constexpr std::uint32_t asn1 = EVP_CIPH_FLAG_DEFAULT_ASN1;

// The ecb function handles whole 16-byte blocks only: with 40 bytes it does those at offsets 0 and
// 16 and leaves the last 8 untouched.
constexpr EVP_CIPHER camellia_128_ecb =
    classic<modes::ecb<state>>(754, 16, 16, 0, EVP_CIPH_ECB_MODE | asn1);
constexpr EVP_CIPHER camellia_192_ecb =
    classic<modes::ecb<state>>(755, 16, 24, 0, EVP_CIPH_ECB_MODE | asn1);
constexpr EVP_CIPHER camellia_256_ecb =
    classic<modes::ecb<state>>(756, 16, 32, 0, EVP_CIPH_ECB_MODE | asn1);
constexpr EVP_CIPHER camellia_128_cbc =
    classic<modes::cbc<state>>(751, 16, 16, 16, EVP_CIPH_CBC_MODE | asn1);
constexpr EVP_CIPHER camellia_192_cbc =
    classic<modes::cbc<state>>(752, 16, 24, 16, EVP_CIPH_CBC_MODE | asn1);
constexpr EVP_CIPHER camellia_256_cbc =
    classic<modes::cbc<state>>(753, 16, 32, 16, EVP_CIPH_CBC_MODE | asn1);
constexpr EVP_CIPHER camellia_128_cfb =
    classic<modes::cfb<state>>(757, 1, 16, 16, EVP_CIPH_CFB_MODE | asn1);
constexpr EVP_CIPHER camellia_192_cfb =
    classic<modes::cfb<state>>(758, 1, 24, 16, EVP_CIPH_CFB_MODE | asn1);
constexpr EVP_CIPHER camellia_256_cfb =
    classic<modes::cfb<state>>(759, 1, 32, 16, EVP_CIPH_CFB_MODE | asn1);
constexpr EVP_CIPHER camellia_128_ofb =
    classic<modes::ofb<state>>(766, 1, 16, 16, EVP_CIPH_OFB_MODE | asn1);
constexpr EVP_CIPHER camellia_192_ofb =
    classic<modes::ofb<state>>(767, 1, 24, 16, EVP_CIPH_OFB_MODE | asn1);
constexpr EVP_CIPHER camellia_256_ofb =
    classic<modes::ofb<state>>(768, 1, 32, 16, EVP_CIPH_OFB_MODE | asn1);
// cfb1 counts len in bytes unless EVP_CIPH_FLAG_LENGTH_BITS is set, so 3 bytes are processed as 24
// bits.
constexpr EVP_CIPHER camellia_128_cfb1 =
    classic<modes::cfb1<state>>(760, 1, 16, 16, EVP_CIPH_CFB_MODE);
constexpr EVP_CIPHER camellia_192_cfb1 =
    classic<modes::cfb1<state>>(761, 1, 24, 16, EVP_CIPH_CFB_MODE);
constexpr EVP_CIPHER camellia_256_cfb1 =
    classic<modes::cfb1<state>>(762, 1, 32, 16, EVP_CIPH_CFB_MODE);
constexpr EVP_CIPHER camellia_128_cfb8 =
    classic<modes::cfb8<state>>(763, 1, 16, 16, EVP_CIPH_CFB_MODE);
constexpr EVP_CIPHER camellia_192_cfb8 =
    classic<modes::cfb8<state>>(764, 1, 24, 16, EVP_CIPH_CFB_MODE);
constexpr EVP_CIPHER camellia_256_cfb8 =
    classic<modes::cfb8<state>>(765, 1, 32, 16, EVP_CIPH_CFB_MODE);
// The identifiers step by four here (963, 967, 971), unlike the consecutive ones above, so they
// can't be derived by adding one.
constexpr EVP_CIPHER camellia_128_ctr =
    classic<modes::ctr<state>>(963, 1, 16, 16, EVP_CIPH_CTR_MODE);
constexpr EVP_CIPHER camellia_192_ctr =
    classic<modes::ctr<state>>(967, 1, 24, 16, EVP_CIPH_CTR_MODE);
constexpr EVP_CIPHER camellia_256_ctr =
    classic<modes::ctr<state>>(971, 1, 32, 16, EVP_CIPH_CTR_MODE);

}  // namespace

// Each getter returns the address of a constant with static lifetime, so callers share one record
// and must not free it.
extern "C" const EVP_CIPHER* EVP_camellia_128_ecb(void) { return &camellia_128_ecb; }
extern "C" const EVP_CIPHER* EVP_camellia_192_ecb(void) { return &camellia_192_ecb; }
extern "C" const EVP_CIPHER* EVP_camellia_256_ecb(void) { return &camellia_256_ecb; }
extern "C" const EVP_CIPHER* EVP_camellia_128_cbc(void) { return &camellia_128_cbc; }
extern "C" const EVP_CIPHER* EVP_camellia_192_cbc(void) { return &camellia_192_cbc; }
extern "C" const EVP_CIPHER* EVP_camellia_256_cbc(void) { return &camellia_256_cbc; }
extern "C" const EVP_CIPHER* EVP_camellia_128_cfb(void) { return &camellia_128_cfb; }
extern "C" const EVP_CIPHER* EVP_camellia_192_cfb(void) { return &camellia_192_cfb; }
extern "C" const EVP_CIPHER* EVP_camellia_256_cfb(void) { return &camellia_256_cfb; }
extern "C" const EVP_CIPHER* EVP_camellia_128_ofb(void) { return &camellia_128_ofb; }
extern "C" const EVP_CIPHER* EVP_camellia_192_ofb(void) { return &camellia_192_ofb; }
extern "C" const EVP_CIPHER* EVP_camellia_256_ofb(void) { return &camellia_256_ofb; }
extern "C" const EVP_CIPHER* EVP_camellia_128_cfb1(void) { return &camellia_128_cfb1; }
extern "C" const EVP_CIPHER* EVP_camellia_192_cfb1(void) { return &camellia_192_cfb1; }
extern "C" const EVP_CIPHER* EVP_camellia_256_cfb1(void) { return &camellia_256_cfb1; }
extern "C" const EVP_CIPHER* EVP_camellia_128_cfb8(void) { return &camellia_128_cfb8; }
extern "C" const EVP_CIPHER* EVP_camellia_192_cfb8(void) { return &camellia_192_cfb8; }
extern "C" const EVP_CIPHER* EVP_camellia_256_cfb8(void) { return &camellia_256_cfb8; }
extern "C" const EVP_CIPHER* EVP_camellia_128_ctr(void) { return &camellia_128_ctr; }
extern "C" const EVP_CIPHER* EVP_camellia_192_ctr(void) { return &camellia_192_ctr; }
extern "C" const EVP_CIPHER* EVP_camellia_256_ctr(void) { return &camellia_256_ctr; }
