// The ARIA records: the classic modes (ECB, CBC, CFB, CFB1, CFB8, OFB,
// CTR), whose direction the key schedule carries, and GCM and CCM over the
// shared authenticated-mode machinery.
#include "crypto/err/err_raise.h"
#include "crypto/evp/e_block128_modes.h"
#include "crypto/evp/e_ccm_record.h"
#include "crypto/evp/e_gcm_record.h"
#include "crypto/evp/e_record.h"
#include "crypto/aria/aria.h"
#include "tolvane/evp.h"

namespace {

constexpr const char* source_path = "crypto/evp/e_aria";

void aria_raise(int func, int reason) { err_raise(ERR_LIB_EVP, func, reason, source_path); }

// Adapts aria_encrypt to the untyped key pointer that the generic mode routines pass. It serves
// decryption as well: ARIA runs the same rounds both ways and only the round keys differ, so the
// schedule behind key decides the direction.
void aria_block(const unsigned char in[16], unsigned char out[16], const void* key) {
  aria_encrypt(in, out, static_cast<const ARIA_KEY*>(key));
}

// The context counts the key in bytes, the ARIA set-up in bits: 24 becomes 192.
int aria_key_bits(const EVP_CIPHER_CTX* ctx) { return EVP_CIPHER_CTX_key_length(ctx) * 8; }

using EVP_ARIA_KEY = block128_key<ARIA_KEY>;

// Fills cipher_data for the classic modes: the block128_modes functions read the schedule, block
// function and stream pointer from there on each data call, so this must succeed first. The IV
// argument is unnamed because nothing here uses it.
int aria_init_key(EVP_CIPHER_CTX* ctx, const unsigned char* key, const unsigned char*, int enc) {
  auto* dat = static_cast<EVP_ARIA_KEY*>(ctx->cipher_data);
  const std::uint32_t mode = EVP_CIPHER_CTX_mode(ctx);
  // ECB and CBC decryption need the inverse cipher. The feedback and counter modes XOR the data
  // with output of the forward cipher, so they take the encryption schedule even when enc is 0;
  // CTR decryption with a decryption schedule would produce a different keystream.
  const bool decrypting = (mode == EVP_CIPH_ECB_MODE || mode == EVP_CIPH_CBC_MODE) && !enc;
  const int status = decrypting ? aria_set_decrypt_key(key, aria_key_bits(ctx), &dat->ks)
                                : aria_set_encrypt_key(key, aria_key_bits(ctx), &dat->ks);
  if (status < 0) {
    aria_raise(EVP_F_ARIA_INIT_KEY, EVP_R_ARIA_KEY_SETUP_FAILED);
    return 0;
  }
  dat->block = aria_block;
  // With no whole-buffer routine, cbc falls back to CRYPTO_cbc128_encrypt or CRYPTO_cbc128_decrypt
  // with aria_block. It chooses by ctx->encrypt, which has to agree with the enc this schedule was
  // made for.
  dat->stream.cbc = nullptr;
  return 1;
}

// Plugs ARIA into gcm_record. GCM encrypts counter blocks in both directions, so set_key makes the
// encryption schedule without asking for the direction.
struct aria_gcm_traits {
  using schedule = ARIA_KEY;
  // aria_raise reads the namespace-scope constant of the same name, not this member, so a change
  // of path has to be made in both.
  static constexpr const char* source_path = "crypto/evp/e_aria";

  static bool set_key(const EVP_CIPHER_CTX* ctx, const unsigned char* key, schedule* ks,
                      block128_f* block, ctr128_f* ctr) {
    *block = aria_block;
    *ctr = nullptr;
    // Both pointers are already written at this point, so after false the caller holds a block
    // function without a usable schedule.
    if (aria_set_encrypt_key(key, aria_key_bits(ctx), ks) >= 0) return true;
    aria_raise(EVP_F_ARIA_GCM_INIT_KEY, EVP_R_ARIA_KEY_SETUP_FAILED);
    return false;
  }

  static void raise_ctrl(int reason) { aria_raise(EVP_F_ARIA_GCM_CTRL, reason); }
};

// Plugs ARIA into ccm_record, whose init_key hands the block function to CRYPTO_ccm128_init. CCM
// uses the forward cipher for its counter stream and its CBC-MAC alike, hence the encryption
// schedule in either direction.
struct aria_ccm_traits {
  using schedule = ARIA_KEY;

  static bool set_key(const EVP_CIPHER_CTX* ctx, const unsigned char* key, schedule* ks,
                      block128_f* block) {
    *block = aria_block;
    if (aria_set_encrypt_key(key, aria_key_bits(ctx), ks) >= 0) return true;
    aria_raise(EVP_F_ARIA_CCM_INIT_KEY, EVP_R_ARIA_KEY_SETUP_FAILED);
    return false;
  }
};

using aria_gcm = gcm_record<aria_gcm_traits>;
using aria_ccm = ccm_record<aria_ccm_traits>;

// The ECB, CBC, CFB and OFB records name the ASN.1 IV handlers directly. CFB1 and CFB8 leave those
// slots null and carry the asn1 flag instead, and CTR has neither.
constexpr evp_record::record_functions with_iv_handlers = {
    aria_init_key, EVP_CIPHER_set_asn1_iv, EVP_CIPHER_get_asn1_iv, nullptr, sizeof(EVP_ARIA_KEY)};
constexpr evp_record::record_functions without_handlers = {aria_init_key, nullptr, nullptr, nullptr,
                                                           sizeof(EVP_ARIA_KEY)};

using state = EVP_ARIA_KEY;
namespace modes = block128_modes;
constexpr std::uint32_t asn1 = EVP_CIPH_FLAG_DEFAULT_ASN1;

// Binds a data function to a record at compile time. The mode in flags must match the cipher
// argument, because aria_init_key picks the schedule from that mode: a CTR function under the ECB
// flag would get a decryption schedule when enc is 0.
template <int (*cipher)(EVP_CIPHER_CTX*, unsigned char*, const unsigned char*, size_t)>
constexpr EVP_CIPHER classic(int nid, int block_size, int key_len, int iv_len, std::uint32_t flags,
                             const evp_record::record_functions& functions = without_handlers) {
  return evp_record::make({nid, block_size, key_len, iv_len, flags}, functions, cipher);
}

// The identifiers go by key size in the order ECB, CBC, CFB, OFB, CTR: 1065 to 1069 for 128 bits,
// then from 1070 for 192 and from 1075 for 256.
constexpr EVP_CIPHER aria_128_ecb =
    classic<modes::ecb<state>>(1065, 16, 16, 0, EVP_CIPH_ECB_MODE, with_iv_handlers);
constexpr EVP_CIPHER aria_192_ecb =
    classic<modes::ecb<state>>(1070, 16, 24, 0, EVP_CIPH_ECB_MODE, with_iv_handlers);
constexpr EVP_CIPHER aria_256_ecb =
    classic<modes::ecb<state>>(1075, 16, 32, 0, EVP_CIPH_ECB_MODE, with_iv_handlers);
constexpr EVP_CIPHER aria_128_cbc =
    classic<modes::cbc<state>>(1066, 16, 16, 16, EVP_CIPH_CBC_MODE, with_iv_handlers);
constexpr EVP_CIPHER aria_192_cbc =
    classic<modes::cbc<state>>(1071, 16, 24, 16, EVP_CIPH_CBC_MODE, with_iv_handlers);
constexpr EVP_CIPHER aria_256_cbc =
    classic<modes::cbc<state>>(1076, 16, 32, 16, EVP_CIPH_CBC_MODE, with_iv_handlers);
// Block size 1 lets a call have any length, though the cipher still works on 16 bytes; the
// position within a block is kept in the context's num.
constexpr EVP_CIPHER aria_128_cfb =
    classic<modes::cfb<state>>(1067, 1, 16, 16, EVP_CIPH_CFB_MODE, with_iv_handlers);
constexpr EVP_CIPHER aria_192_cfb =
    classic<modes::cfb<state>>(1072, 1, 24, 16, EVP_CIPH_CFB_MODE, with_iv_handlers);
constexpr EVP_CIPHER aria_256_cfb =
    classic<modes::cfb<state>>(1077, 1, 32, 16, EVP_CIPH_CFB_MODE, with_iv_handlers);
constexpr EVP_CIPHER aria_128_ofb =
    classic<modes::ofb<state>>(1068, 1, 16, 16, EVP_CIPH_OFB_MODE, with_iv_handlers);
constexpr EVP_CIPHER aria_192_ofb =
    classic<modes::ofb<state>>(1073, 1, 24, 16, EVP_CIPH_OFB_MODE, with_iv_handlers);
constexpr EVP_CIPHER aria_256_ofb =
    classic<modes::ofb<state>>(1078, 1, 32, 16, EVP_CIPH_OFB_MODE, with_iv_handlers);
constexpr EVP_CIPHER aria_128_ctr = classic<modes::ctr<state>>(1069, 1, 16, 16, EVP_CIPH_CTR_MODE);
constexpr EVP_CIPHER aria_192_ctr = classic<modes::ctr<state>>(1074, 1, 24, 16, EVP_CIPH_CTR_MODE);
constexpr EVP_CIPHER aria_256_ctr = classic<modes::ctr<state>>(1079, 1, 32, 16, EVP_CIPH_CTR_MODE);
constexpr EVP_CIPHER aria_128_cfb1 =
    classic<modes::cfb1<state>>(1080, 1, 16, 16, EVP_CIPH_CFB_MODE | asn1);
constexpr EVP_CIPHER aria_192_cfb1 =
    classic<modes::cfb1<state>>(1081, 1, 24, 16, EVP_CIPH_CFB_MODE | asn1);
constexpr EVP_CIPHER aria_256_cfb1 =
    classic<modes::cfb1<state>>(1082, 1, 32, 16, EVP_CIPH_CFB_MODE | asn1);
constexpr EVP_CIPHER aria_128_cfb8 =
    classic<modes::cfb8<state>>(1083, 1, 16, 16, EVP_CIPH_CFB_MODE | asn1);
constexpr EVP_CIPHER aria_192_cfb8 =
    classic<modes::cfb8<state>>(1084, 1, 24, 16, EVP_CIPH_CFB_MODE | asn1);
constexpr EVP_CIPHER aria_256_cfb8 =
    classic<modes::cfb8<state>>(1085, 1, 32, 16, EVP_CIPH_CFB_MODE | asn1);
constexpr EVP_CIPHER aria_128_gcm = aria_gcm::record(1123, 16);
constexpr EVP_CIPHER aria_192_gcm = aria_gcm::record(1124, 24);
constexpr EVP_CIPHER aria_256_gcm = aria_gcm::record(1125, 32);
constexpr EVP_CIPHER aria_128_ccm = aria_ccm::record(1120, 16);
constexpr EVP_CIPHER aria_192_ccm = aria_ccm::record(1121, 24);
constexpr EVP_CIPHER aria_256_ccm = aria_ccm::record(1122, 32);

}  // namespace

// The records have internal linkage, so other code reaches them through these getters. The address
// returned is that of a static constant: it stays valid and must not be freed.
extern "C" const EVP_CIPHER* EVP_aria_128_ecb(void) { return &aria_128_ecb; }
extern "C" const EVP_CIPHER* EVP_aria_192_ecb(void) { return &aria_192_ecb; }
extern "C" const EVP_CIPHER* EVP_aria_256_ecb(void) { return &aria_256_ecb; }
extern "C" const EVP_CIPHER* EVP_aria_128_cbc(void) { return &aria_128_cbc; }
extern "C" const EVP_CIPHER* EVP_aria_192_cbc(void) { return &aria_192_cbc; }
extern "C" const EVP_CIPHER* EVP_aria_256_cbc(void) { return &aria_256_cbc; }
extern "C" const EVP_CIPHER* EVP_aria_128_cfb(void) { return &aria_128_cfb; }
extern "C" const EVP_CIPHER* EVP_aria_192_cfb(void) { return &aria_192_cfb; }
extern "C" const EVP_CIPHER* EVP_aria_256_cfb(void) { return &aria_256_cfb; }
extern "C" const EVP_CIPHER* EVP_aria_128_ofb(void) { return &aria_128_ofb; }
extern "C" const EVP_CIPHER* EVP_aria_192_ofb(void) { return &aria_192_ofb; }
extern "C" const EVP_CIPHER* EVP_aria_256_ofb(void) { return &aria_256_ofb; }
extern "C" const EVP_CIPHER* EVP_aria_128_ctr(void) { return &aria_128_ctr; }
extern "C" const EVP_CIPHER* EVP_aria_192_ctr(void) { return &aria_192_ctr; }
extern "C" const EVP_CIPHER* EVP_aria_256_ctr(void) { return &aria_256_ctr; }
extern "C" const EVP_CIPHER* EVP_aria_128_cfb1(void) { return &aria_128_cfb1; }
extern "C" const EVP_CIPHER* EVP_aria_192_cfb1(void) { return &aria_192_cfb1; }
extern "C" const EVP_CIPHER* EVP_aria_256_cfb1(void) { return &aria_256_cfb1; }
extern "C" const EVP_CIPHER* EVP_aria_128_cfb8(void) { return &aria_128_cfb8; }
extern "C" const EVP_CIPHER* EVP_aria_192_cfb8(void) { return &aria_192_cfb8; }
extern "C" const EVP_CIPHER* EVP_aria_256_cfb8(void) { return &aria_256_cfb8; }
extern "C" const EVP_CIPHER* EVP_aria_128_gcm(void) { return &aria_128_gcm; }
extern "C" const EVP_CIPHER* EVP_aria_192_gcm(void) { return &aria_192_gcm; }
extern "C" const EVP_CIPHER* EVP_aria_256_gcm(void) { return &aria_256_gcm; }
extern "C" const EVP_CIPHER* EVP_aria_128_ccm(void) { return &aria_128_ccm; }
extern "C" const EVP_CIPHER* EVP_aria_192_ccm(void) { return &aria_192_ccm; }
extern "C" const EVP_CIPHER* EVP_aria_256_ccm(void) { return &aria_256_ccm; }
