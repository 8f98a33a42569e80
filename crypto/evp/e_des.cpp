// The single-DES records: ECB, CBC, 64-bit CFB and OFB, 1-bit and 8-bit
// CFB. Keys are taken as given: neither parity nor weak keys are checked.
#include "crypto/evp/e_block_family.h"
#include "crypto/evp/e_des_local.h"
#include "tolvane/des.h"
#include "tolvane/evp.h"
#include "tolvane/rand.h"

namespace {

// Supplies the single-DES records by plugging the DES primitives into shared mode templates.
// des_traits is the adapter: the block_family templates for ECB, CBC, CFB and OFB are instantiated
// with it, and it hands the key schedule, IV and position to the matching DES call. The 1-bit and
// 8-bit CFB modes bypass it with cipher functions of their own. des_init_key has to run before any
// of them, since they all read the schedule it fills.
struct des_traits {
  using state = DES_key_schedule;
  static constexpr int block = 8;
  static void ecb(const unsigned char* in, unsigned char* out, state* s, int enc) {
    DES_ecb_encrypt(as_const_cblock(in), as_cblock(out), s, enc);
  }
  static void cbc(const unsigned char* in, unsigned char* out, long len, state* s,
                  unsigned char* iv, int enc) {
    // DES_ncbc_encrypt, unlike DES_cbc_encrypt, writes the last ciphertext block back to the IV,
    // so a later call continues the chain.
    DES_ncbc_encrypt(in, out, len, s, as_cblock(iv), enc);
  }
  static void cfb(const unsigned char* in, unsigned char* out, long len, state* s,
                  unsigned char* iv, int* num, int enc) {
    // num holds the position inside the current 8-byte block, so a call may end mid-block and the
    // next one resume there.
    DES_cfb64_encrypt(in, out, len, s, as_cblock(iv), num, enc);
  }
  static void ofb(const unsigned char* in, unsigned char* out, long len, state* s,
                  unsigned char* iv, int* num) {
    DES_ofb64_encrypt(in, out, len, s, as_cblock(iv), num);
  }
};

DES_key_schedule* des_state(EVP_CIPHER_CTX* ctx) { return block_family::state_of<des_traits>(ctx); }

// The IV argument is unused here; the cipher functions read ctx->iv.
int des_init_key(EVP_CIPHER_CTX* ctx, const unsigned char* key, const unsigned char*, int) {
  DES_set_key_unchecked(as_const_cblock(key), des_state(ctx));
  return 1;
}

int des_cfb8_cipher(EVP_CIPHER_CTX* ctx, unsigned char* out, const unsigned char* in, size_t len) {
  block_family::in_pieces(len, [&](size_t at, size_t n) {
    // The 8 is the unit size in bits. ctx->iv carries the feedback from one piece to the next.
    DES_cfb_encrypt(in + at, out + at, 8, static_cast<long>(n), des_state(ctx), as_cblock(ctx->iv),
                    ctx->encrypt);
  });
  return 1;
}

int des_cfb1_cipher(EVP_CIPHER_CTX* ctx, unsigned char* out, const unsigned char* in, size_t len) {
  des_cfb1_bits(ctx, out, in, len, [ctx](const unsigned char* c, unsigned char* d) {
    // Each call handles a single one-bit unit, with the feedback kept in ctx->iv between calls.
    DES_cfb_encrypt(c, d, 1, 1, des_state(ctx), as_cblock(ctx->iv), ctx->encrypt);
  });
  return 1;
}

// EVP_CTRL_RAND_KEY: a random key with odd parity.
int des_ctrl(EVP_CIPHER_CTX*, int type, int, void* ptr) {
  // Returns -1 for a control it does not know, and 0 when no random bytes could be had.
  if (type != EVP_CTRL_RAND_KEY) return -1;
  auto* key = static_cast<DES_cblock*>(ptr);
  if (RAND_priv_bytes(*key, 8) <= 0) return 0;
  // Parity only touches the low bit of each byte, which DES ignores: 0x03 becomes 0x02 and the
  // cipher key stays fully random.
  DES_set_odd_parity(key);
  return 1;
}

constexpr evp_record::record_functions des_functions = {des_init_key, EVP_CIPHER_set_asn1_iv,
                                                        EVP_CIPHER_get_asn1_iv, des_ctrl,
                                                        sizeof(DES_key_schedule)};

constexpr std::uint32_t rand_key = EVP_CIPH_RAND_KEY;

constexpr EVP_CIPHER des_ecb = evp_record::make({29, 8, 8, 0, EVP_CIPH_ECB_MODE | rand_key},
                                                des_functions, block_family::ecb<des_traits>);
constexpr EVP_CIPHER des_cbc = evp_record::make({31, 8, 8, 8, EVP_CIPH_CBC_MODE | rand_key},
                                                des_functions, block_family::cbc<des_traits>);
constexpr EVP_CIPHER des_cfb = evp_record::make({30, 1, 8, 8, EVP_CIPH_CFB_MODE | rand_key},
                                                des_functions, block_family::cfb<des_traits>);
constexpr EVP_CIPHER des_ofb = evp_record::make({45, 1, 8, 8, EVP_CIPH_OFB_MODE | rand_key},
                                                des_functions, block_family::ofb<des_traits>);
constexpr EVP_CIPHER des_cfb1 =
    evp_record::make({656, 1, 8, 8, EVP_CIPH_CFB_MODE | rand_key}, des_functions, des_cfb1_cipher);
constexpr EVP_CIPHER des_cfb8 =
    evp_record::make({657, 1, 8, 8, EVP_CIPH_CFB_MODE | rand_key}, des_functions, des_cfb8_cipher);

}  // namespace

extern "C" const EVP_CIPHER* EVP_des_ecb(void) { return &des_ecb; }
extern "C" const EVP_CIPHER* EVP_des_cbc(void) { return &des_cbc; }
extern "C" const EVP_CIPHER* EVP_des_cfb(void) { return &des_cfb; }
extern "C" const EVP_CIPHER* EVP_des_ofb(void) { return &des_ofb; }
extern "C" const EVP_CIPHER* EVP_des_cfb1(void) { return &des_cfb1; }
extern "C" const EVP_CIPHER* EVP_des_cfb8(void) { return &des_cfb8; }
