// The two-key and three-key triple-DES records (encrypt-decrypt-encrypt):
// ECB, CBC, 64-bit CFB and OFB, and for three keys 1-bit and 8-bit CFB.
// Keys are taken as given: neither parity nor weak keys are checked.
#include <cstring>

#include "crypto/evp/e_block_family.h"
#include "crypto/evp/e_des_local.h"
#include "tolvane/des.h"
#include "tolvane/evp.h"
#include "tolvane/rand.h"

namespace {

// Supplies the triple-DES records for 16-byte and 24-byte keys. An init function expands the key
// into the three schedules of DES_EDE_KEY, and every cipher function then reads ks1, ks2 and ks3
// from there. For two keys ks3 is a copy of ks1, so des_ede_traits and the mode templates serve
// both key sizes unchanged. The 1-bit and 8-bit CFB functions call the DES primitive directly, and
// des3_ctrl makes random keys for both sizes.
struct des_ede_traits {
  using state = DES_EDE_KEY;
  static constexpr int block = 8;
  static void ecb(const unsigned char* in, unsigned char* out, state* s, int enc) {
    DES_ecb3_encrypt(as_const_cblock(in), as_cblock(out), &s->ks1, &s->ks2, &s->ks3, enc);
  }
  static void cbc(const unsigned char* in, unsigned char* out, long len, state* s,
                  unsigned char* iv, int enc) {
    DES_ede3_cbc_encrypt(in, out, len, &s->ks1, &s->ks2, &s->ks3, as_cblock(iv), enc);
  }
  static void cfb(const unsigned char* in, unsigned char* out, long len, state* s,
                  unsigned char* iv, int* num, int enc) {
    DES_ede3_cfb64_encrypt(in, out, len, &s->ks1, &s->ks2, &s->ks3, as_cblock(iv), num, enc);
  }
  static void ofb(const unsigned char* in, unsigned char* out, long len, state* s,
                  unsigned char* iv, int* num) {
    DES_ede3_ofb64_encrypt(in, out, len, &s->ks1, &s->ks2, &s->ks3, as_cblock(iv), num);
  }
};

// Part i starts at byte 8 * i, so part 2 is bytes 16 to 23 and exists only in a 24-byte key.
const_DES_cblock* key_part(const unsigned char* key, int i) { return as_const_cblock(key + 8 * i); }

// K1 and K2 from the key; K3 is K1.
int des_ede_init_key(EVP_CIPHER_CTX* ctx, const unsigned char* key, const unsigned char*, int) {
  auto* s = des_ede_state(ctx);
  DES_set_key_unchecked(key_part(key, 0), &s->ks1);
  DES_set_key_unchecked(key_part(key, 1), &s->ks2);
  // Copying the finished schedule saves a third key setup and keeps the 16-byte key from being
  // read past its end.
  std::memcpy(&s->ks3, &s->ks1, sizeof s->ks1);
  return 1;
}

int des_ede3_cfb8_cipher(EVP_CIPHER_CTX* ctx, unsigned char* out, const unsigned char* in,
                         size_t len) {
  auto* s = des_ede_state(ctx);
  block_family::in_pieces(len, [&](size_t at, size_t n) {
    // Units are 8 bits wide, and the feedback passes from piece to piece through ctx->iv.
    DES_ede3_cfb_encrypt(in + at, out + at, 8, static_cast<long>(n), &s->ks1, &s->ks2, &s->ks3,
                         as_cblock(ctx->iv), ctx->encrypt);
  });
  return 1;
}

int des_ede3_cfb1_cipher(EVP_CIPHER_CTX* ctx, unsigned char* out, const unsigned char* in,
                         size_t len) {
  auto* s = des_ede_state(ctx);
  des_cfb1_bits(ctx, out, in, len, [ctx, s](const unsigned char* c, unsigned char* d) {
    // One one-bit unit per call; ctx->iv must be kept between calls, as it holds the shift
    // register.
    DES_ede3_cfb_encrypt(c, d, 1, 1, &s->ks1, &s->ks2, &s->ks3, as_cblock(ctx->iv), ctx->encrypt);
  });
  return 1;
}

// EVP_CTRL_RAND_KEY: a random key of the context's length, odd parity in
// each of its DES keys.
int des3_ctrl(EVP_CIPHER_CTX* ctx, int type, int, void* ptr) {
  // Other controls get -1, which differs from the 0 returned when random bytes can't be had.
  if (type != EVP_CTRL_RAND_KEY) return -1;
  auto* key = static_cast<unsigned char*>(ptr);
  // The length comes from the context because the two-key and three-key records share this
  // function; ptr must have room for that many bytes.
  const int key_len = EVP_CIPHER_CTX_key_length(ctx);
  if (RAND_priv_bytes(key, key_len) <= 0) return 0;
  // With key_len 16 the test passes for parts 0 and 1 (8 and 16) and fails for part 2 (24), so
  // nothing is written past a two-key buffer.
  for (int part = 0; part < 3 && key_len >= 8 * (part + 1); ++part)
    DES_set_odd_parity(as_cblock(key + 8 * part));
  return 1;
}

// The two function sets differ only in the init function, which decides whether 16 or 24 key bytes
// are read. It must match the key length in the record.
constexpr evp_record::record_functions ede2 = {des_ede_init_key, nullptr, nullptr, des3_ctrl,
                                               sizeof(DES_EDE_KEY)};
constexpr evp_record::record_functions ede3 = {des_ede3_init_key, nullptr, nullptr, des3_ctrl,
                                               sizeof(DES_EDE_KEY)};

constexpr std::uint32_t flags = EVP_CIPH_RAND_KEY | EVP_CIPH_FLAG_DEFAULT_ASN1;
using traits = des_ede_traits;

constexpr EVP_CIPHER des_ede_ecb =
    evp_record::make({32, 8, 16, 0, EVP_CIPH_ECB_MODE | flags}, ede2, block_family::ecb<traits>);
constexpr EVP_CIPHER des_ede_cbc =
    evp_record::make({43, 8, 16, 8, EVP_CIPH_CBC_MODE | flags}, ede2, block_family::cbc<traits>);
// CFB and OFB work as stream modes, so the block size given is 1 although DES itself works on 8
// bytes.
constexpr EVP_CIPHER des_ede_cfb =
    evp_record::make({60, 1, 16, 8, EVP_CIPH_CFB_MODE | flags}, ede2, block_family::cfb<traits>);
constexpr EVP_CIPHER des_ede_ofb =
    evp_record::make({62, 1, 16, 8, EVP_CIPH_OFB_MODE | flags}, ede2, block_family::ofb<traits>);
constexpr EVP_CIPHER des_ede3_ecb =
    evp_record::make({33, 8, 24, 0, EVP_CIPH_ECB_MODE | flags}, ede3, block_family::ecb<traits>);
constexpr EVP_CIPHER des_ede3_cbc =
    evp_record::make({44, 8, 24, 8, EVP_CIPH_CBC_MODE | flags}, ede3, block_family::cbc<traits>);
constexpr EVP_CIPHER des_ede3_cfb =
    evp_record::make({61, 1, 24, 8, EVP_CIPH_CFB_MODE | flags}, ede3, block_family::cfb<traits>);
constexpr EVP_CIPHER des_ede3_ofb =
    evp_record::make({63, 1, 24, 8, EVP_CIPH_OFB_MODE | flags}, ede3, block_family::ofb<traits>);
// The 1-bit and 8-bit forms exist here for 24-byte keys only.
constexpr EVP_CIPHER des_ede3_cfb1 =
    evp_record::make({658, 1, 24, 8, EVP_CIPH_CFB_MODE | flags}, ede3, des_ede3_cfb1_cipher);
constexpr EVP_CIPHER des_ede3_cfb8 =
    evp_record::make({659, 1, 24, 8, EVP_CIPH_CFB_MODE | flags}, ede3, des_ede3_cfb8_cipher);

}  // namespace

// Defined outside the unnamed namespace because the key wrap record uses it as its init function
// too. It reads 24 bytes of key and ignores the IV.
int des_ede3_init_key(EVP_CIPHER_CTX* ctx, const unsigned char* key, const unsigned char*, int) {
  auto* s = des_ede_state(ctx);
  DES_set_key_unchecked(key_part(key, 0), &s->ks1);
  DES_set_key_unchecked(key_part(key, 1), &s->ks2);
  DES_set_key_unchecked(key_part(key, 2), &s->ks3);
  return 1;
}

// The name without a mode gives the same ECB record as EVP_des_ede_ecb, so the two pointers
// compare equal.
extern "C" const EVP_CIPHER* EVP_des_ede(void) { return &des_ede_ecb; }
extern "C" const EVP_CIPHER* EVP_des_ede_ecb(void) { return &des_ede_ecb; }
extern "C" const EVP_CIPHER* EVP_des_ede_cbc(void) { return &des_ede_cbc; }
extern "C" const EVP_CIPHER* EVP_des_ede_cfb(void) { return &des_ede_cfb; }
extern "C" const EVP_CIPHER* EVP_des_ede_ofb(void) { return &des_ede_ofb; }
// As with two keys, the name without a mode means ECB.
extern "C" const EVP_CIPHER* EVP_des_ede3(void) { return &des_ede3_ecb; }
extern "C" const EVP_CIPHER* EVP_des_ede3_ecb(void) { return &des_ede3_ecb; }
extern "C" const EVP_CIPHER* EVP_des_ede3_cbc(void) { return &des_ede3_cbc; }
extern "C" const EVP_CIPHER* EVP_des_ede3_cfb(void) { return &des_ede3_cfb; }
extern "C" const EVP_CIPHER* EVP_des_ede3_ofb(void) { return &des_ede3_ofb; }
extern "C" const EVP_CIPHER* EVP_des_ede3_cfb1(void) { return &des_ede3_cfb1; }
extern "C" const EVP_CIPHER* EVP_des_ede3_cfb8(void) { return &des_ede3_cfb8; }
