// The AES records of the classic modes (ECB, CBC, CFB, CFB1, CFB8, OFB,
// CTR) over the implementation the capability word selects at key set-up,
// and the family's error raise.
#include <cstring>

#include "crypto/aes/aes_block.h"
#include "crypto/err/err_raise.h"
#include "crypto/evp/e_block128_modes.h"
#include "crypto/evp/e_aes_local.h"
#include "tolvane/err.h"
#include "tolvane/evp.h"

// Builds the constant cipher records of the classic AES modes and hands out a pointer to each
// through its EVP_aes function. The records share aes_init_key, which expands the key and stores
// the chosen functions in the EVP_AES_KEY state; the cipher functions read them from there, so key
// set-up must come first. ECB prefers the multi-block form, CFB, CFB8 and OFB choose between AES's
// own routines and the generic ones, and CBC, CFB1 and CTR go straight to the generic templates.
void aes_raise(int func, int reason) { err_raise(ERR_LIB_EVP, func, reason, "crypto/evp/e_aes"); }


namespace {

// Masks out the other flag bits, so a mode compares equal with or without the asn1 flag.
std::uint32_t mode_of(const EVP_CIPHER_CTX* ctx) { return ctx->cipher->flags & EVP_CIPH_MODE; }

// Runs only with a key: these records do not ask to be called without one.
int aes_init_key(EVP_CIPHER_CTX* ctx, const unsigned char* key, const unsigned char*, int enc) {
  auto* dat = aes_state<EVP_AES_KEY>(ctx);
  const std::uint32_t mode = mode_of(ctx);
  const aes_backend& impl = aes_select_backend();
  int status;
  // Only ECB and CBC run the inverse cipher to decrypt. CFB, OFB and CTR XOR the data with
  // encrypted blocks, so they need the encryption schedule in both directions.
  if ((mode == EVP_CIPH_ECB_MODE || mode == EVP_CIPH_CBC_MODE) && !enc) {
    status = impl.set_decrypt_key(key, aes_key_bits(ctx), &dat->ks.ks);
    dat->block = impl.decrypt;
    dat->blocks = impl.decrypt_blocks;
  } else {
    status = impl.set_encrypt_key(key, aes_key_bits(ctx), &dat->ks.ks);
    dat->block = impl.encrypt;
    dat->blocks = impl.encrypt_blocks;
  }
  if (mode == EVP_CIPH_CTR_MODE) {
    dat->stream.ctr = impl.ctr32;
  } else {
    // Modes other than CBC store null, so only a CBC record carries the implementation's cbc
    // routine.
    dat->stream.cbc = mode == EVP_CIPH_CBC_MODE ? impl.cbc : nullptr;
  }
  // The status is tested after the pointers are stored, so a failed set-up still leaves them
  // changed; the caller learns of it from the 0 and the raised error.
  if (status < 0) {
    aes_raise(EVP_F_AES_INIT_KEY, EVP_R_AES_KEY_SETUP_FAILED);
    return 0;
  }
  return 1;
}

// Whole blocks in one call where the implementation has a multi-block form
// (always one of the library's own, so called directly).
int aes_ecb(EVP_CIPHER_CTX* ctx, unsigned char* out, const unsigned char* in, size_t len) {
  const auto* dat = aes_state<EVP_AES_KEY>(ctx);
  if (dat->blocks == nullptr) return block128_modes::ecb<EVP_AES_KEY>(ctx, out, in, len);
  // The argument order is in before out, the reverse of this function's. The division drops an
  // incomplete block: 40 bytes run as 2 blocks and the last 8 are left alone.
  dat->blocks(in, out, len / 16, static_cast<const void*>(&dat->ks));
  return 1;
}

// Takes an unused direction argument so that OFB fits the own parameter of aes_feedback; OFB is
// the same XOR both ways.
void aes_ofb(const unsigned char* in, unsigned char* out, size_t len, const AES_KEY* key,
             unsigned char* ivec, int* num, int) {
  AES_ofb128_encrypt(in, out, len, key, ivec, num);
}

// The portable AES runs CFB and OFB through AES's own routines, which call
// its block function directly; another implementation goes through the
// generic mode routines.
template <int (*generic)(EVP_CIPHER_CTX*, unsigned char*, const unsigned char*, size_t),
          void (*own)(const unsigned char*, unsigned char*, size_t, const AES_KEY*,
                      unsigned char*, int*, int)>
int aes_feedback(EVP_CIPHER_CTX* ctx, unsigned char* out, const unsigned char* in, size_t len) {
  const auto* dat = aes_state<EVP_AES_KEY>(ctx);
  if (dat->block != aes::encrypt_block) return generic(ctx, out, in, len);
  // ctx->iv and ctx->num are passed to be updated, which lets a CFB or OFB message continue in the
  // next call at the byte where this one stopped.
  own(in, out, len, &dat->ks.ks, ctx->iv, &ctx->num, ctx->encrypt);
  return 1;
}

constexpr auto aes_cfb = aes_feedback<block128_modes::cfb<EVP_AES_KEY>, AES_cfb128_encrypt>;
constexpr auto aes_cfb8 = aes_feedback<block128_modes::cfb8<EVP_AES_KEY>, AES_cfb8_encrypt>;
constexpr auto aes_ofb128 = aes_feedback<block128_modes::ofb<EVP_AES_KEY>, aes_ofb>;

constexpr std::uint32_t asn1 = EVP_CIPH_FLAG_DEFAULT_ASN1;

template <int (*cipher)(EVP_CIPHER_CTX*, unsigned char*, const unsigned char*, size_t)>
constexpr EVP_CIPHER classic(int nid, int block_size, int key_len, int iv_len,
                             std::uint32_t flags) {
  // The null entries mean no cleanup and no ctrl function; the last argument is the size of the
  // state that aes_init_key fills.
  return aes_record(nid, block_size, key_len, iv_len, flags,
                    {aes_init_key, cipher, nullptr, nullptr}, sizeof(EVP_AES_KEY));
}

// Key lengths are in bytes, so 16 becomes 128 bits in aes_key_bits. ECB chains nothing and has an
// IV length of 0.
constexpr EVP_CIPHER aes_128_ecb =
    classic<aes_ecb>(418, 16, 16, 0, EVP_CIPH_ECB_MODE | asn1);
constexpr EVP_CIPHER aes_192_ecb =
    classic<aes_ecb>(422, 16, 24, 0, EVP_CIPH_ECB_MODE | asn1);
constexpr EVP_CIPHER aes_256_ecb =
    classic<aes_ecb>(426, 16, 32, 0, EVP_CIPH_ECB_MODE | asn1);
constexpr EVP_CIPHER aes_128_cbc =
    classic<block128_modes::cbc<EVP_AES_KEY>>(419, 16, 16, 16, EVP_CIPH_CBC_MODE | asn1);
constexpr EVP_CIPHER aes_192_cbc =
    classic<block128_modes::cbc<EVP_AES_KEY>>(423, 16, 24, 16, EVP_CIPH_CBC_MODE | asn1);
constexpr EVP_CIPHER aes_256_cbc =
    classic<block128_modes::cbc<EVP_AES_KEY>>(427, 16, 32, 16, EVP_CIPH_CBC_MODE | asn1);
// A block size of 1 marks a mode that takes any number of bytes, unlike the 16 of ECB and CBC.
constexpr EVP_CIPHER aes_128_ofb =
    classic<aes_ofb128>(420, 1, 16, 16, EVP_CIPH_OFB_MODE | asn1);
constexpr EVP_CIPHER aes_192_ofb =
    classic<aes_ofb128>(424, 1, 24, 16, EVP_CIPH_OFB_MODE | asn1);
constexpr EVP_CIPHER aes_256_ofb =
    classic<aes_ofb128>(428, 1, 32, 16, EVP_CIPH_OFB_MODE | asn1);
constexpr EVP_CIPHER aes_128_cfb =
    classic<aes_cfb>(421, 1, 16, 16, EVP_CIPH_CFB_MODE | asn1);
constexpr EVP_CIPHER aes_192_cfb =
    classic<aes_cfb>(425, 1, 24, 16, EVP_CIPH_CFB_MODE | asn1);
constexpr EVP_CIPHER aes_256_cfb =
    classic<aes_cfb>(429, 1, 32, 16, EVP_CIPH_CFB_MODE | asn1);
// CFB1 names the generic routine directly, whichever implementation is chosen. From here on the
// records carry no asn1 flag.
constexpr EVP_CIPHER aes_128_cfb1 =
    classic<block128_modes::cfb1<EVP_AES_KEY>>(650, 1, 16, 16, EVP_CIPH_CFB_MODE);
constexpr EVP_CIPHER aes_192_cfb1 =
    classic<block128_modes::cfb1<EVP_AES_KEY>>(651, 1, 24, 16, EVP_CIPH_CFB_MODE);
constexpr EVP_CIPHER aes_256_cfb1 =
    classic<block128_modes::cfb1<EVP_AES_KEY>>(652, 1, 32, 16, EVP_CIPH_CFB_MODE);
constexpr EVP_CIPHER aes_128_cfb8 =
    classic<aes_cfb8>(653, 1, 16, 16, EVP_CIPH_CFB_MODE);
constexpr EVP_CIPHER aes_192_cfb8 =
    classic<aes_cfb8>(654, 1, 24, 16, EVP_CIPH_CFB_MODE);
constexpr EVP_CIPHER aes_256_cfb8 =
    classic<aes_cfb8>(655, 1, 32, 16, EVP_CIPH_CFB_MODE);
constexpr EVP_CIPHER aes_128_ctr =
    classic<block128_modes::ctr<EVP_AES_KEY>>(904, 1, 16, 16, EVP_CIPH_CTR_MODE);
constexpr EVP_CIPHER aes_192_ctr =
    classic<block128_modes::ctr<EVP_AES_KEY>>(905, 1, 24, 16, EVP_CIPH_CTR_MODE);
constexpr EVP_CIPHER aes_256_ctr =
    classic<block128_modes::ctr<EVP_AES_KEY>>(906, 1, 32, 16, EVP_CIPH_CTR_MODE);

}  // namespace

// The records are constants with static storage: the pointers stay valid for the whole run and
// must not be freed.
extern "C" const EVP_CIPHER* EVP_aes_128_ecb(void) { return &aes_128_ecb; }
extern "C" const EVP_CIPHER* EVP_aes_192_ecb(void) { return &aes_192_ecb; }
extern "C" const EVP_CIPHER* EVP_aes_256_ecb(void) { return &aes_256_ecb; }
extern "C" const EVP_CIPHER* EVP_aes_128_cbc(void) { return &aes_128_cbc; }
extern "C" const EVP_CIPHER* EVP_aes_192_cbc(void) { return &aes_192_cbc; }
extern "C" const EVP_CIPHER* EVP_aes_256_cbc(void) { return &aes_256_cbc; }
extern "C" const EVP_CIPHER* EVP_aes_128_ofb(void) { return &aes_128_ofb; }
extern "C" const EVP_CIPHER* EVP_aes_192_ofb(void) { return &aes_192_ofb; }
extern "C" const EVP_CIPHER* EVP_aes_256_ofb(void) { return &aes_256_ofb; }
extern "C" const EVP_CIPHER* EVP_aes_128_cfb(void) { return &aes_128_cfb; }
extern "C" const EVP_CIPHER* EVP_aes_192_cfb(void) { return &aes_192_cfb; }
extern "C" const EVP_CIPHER* EVP_aes_256_cfb(void) { return &aes_256_cfb; }
extern "C" const EVP_CIPHER* EVP_aes_128_cfb1(void) { return &aes_128_cfb1; }
extern "C" const EVP_CIPHER* EVP_aes_192_cfb1(void) { return &aes_192_cfb1; }
extern "C" const EVP_CIPHER* EVP_aes_256_cfb1(void) { return &aes_256_cfb1; }
extern "C" const EVP_CIPHER* EVP_aes_128_cfb8(void) { return &aes_128_cfb8; }
extern "C" const EVP_CIPHER* EVP_aes_192_cfb8(void) { return &aes_192_cfb8; }
extern "C" const EVP_CIPHER* EVP_aes_256_cfb8(void) { return &aes_256_cfb8; }
extern "C" const EVP_CIPHER* EVP_aes_128_ctr(void) { return &aes_128_ctr; }
extern "C" const EVP_CIPHER* EVP_aes_192_ctr(void) { return &aes_192_ctr; }
extern "C" const EVP_CIPHER* EVP_aes_256_ctr(void) { return &aes_256_ctr; }
