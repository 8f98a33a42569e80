// The DESX-CBC record: DES in CBC with an input and an output whitening
// key (key bytes 8-15 and 16-23).
#include <cstring>

#include "crypto/evp/e_block_family.h"
#include "crypto/evp/e_des_local.h"
#include "tolvane/des.h"
#include "tolvane/evp.h"

namespace {

// Lives in ctx->cipher_data. One key set-up fills the three parts, and they serve both directions.
struct DESX_CBC_KEY {
  DES_key_schedule ks;
  DES_cblock inw;
  DES_cblock outw;
};

DESX_CBC_KEY* desx_state(EVP_CIPHER_CTX* ctx) {
  return static_cast<DESX_CBC_KEY*>(ctx->cipher_data);
}

// Reads 24 bytes from key, of which the first 8 make the DES schedule. The unchecked call tests
// neither parity nor weak keys, so such keys are accepted.
int desx_cbc_init_key(EVP_CIPHER_CTX* ctx, const unsigned char* key, const unsigned char*, int) {
  auto* s = desx_state(ctx);
  DES_set_key_unchecked(as_const_cblock(key), &s->ks);
  std::memcpy(s->inw, key + 8, 8);
  std::memcpy(s->outw, key + 16, 8);
  return 1;
}

int desx_cbc_cipher(EVP_CIPHER_CTX* ctx, unsigned char* out, const unsigned char* in, size_t len) {
  auto* s = desx_state(ctx);
  // Pieces keep n within what the cast to long can hold. The same ctx->iv goes into each call,
  // which carries the CBC chain from one piece to the next.
  block_family::in_pieces(len, [&](size_t at, size_t n) {
    DES_xcbc_encrypt(in + at, out + at, static_cast<long>(n), &s->ks, as_cblock(ctx->iv), &s->inw,
                     &s->outw, ctx->encrypt);
  });
  return 1;
}

// The key length 24 is the sum of the three 8-byte parts that desx_cbc_init_key reads.
constexpr EVP_CIPHER desx_cbc =
    evp_record::make({80, 8, 24, 8, EVP_CIPH_CBC_MODE},
                     {desx_cbc_init_key, EVP_CIPHER_set_asn1_iv, EVP_CIPHER_get_asn1_iv, nullptr,
                      sizeof(DESX_CBC_KEY)},
                     desx_cbc_cipher);

}  // namespace

extern "C" const EVP_CIPHER* EVP_desx_cbc(void) { return &desx_cbc; }
