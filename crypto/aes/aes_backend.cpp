/*
 * Binds two AES implementations to one table of function pointers and picks a table at run time.
 * Callers take a table from aes_select_backend, set up the key through it, then call the block,
 * CBC or counter entries of that same table. Both tables are constants with static lifetime, so
 * the returned reference stays valid.
 */
#include "crypto/aes/aes_backend.h"

#include "crypto/aes/aes_block.h"
#include "crypto/ppc_arch.h"
#ifdef QZ_PPC_ASM
#include "crypto/aes/vpaes.h"
#endif

namespace {

constexpr aes_backend portable = {
    "portable",
    AES_set_encrypt_key,
    AES_set_decrypt_key,
    aes::encrypt_block,
    aes::decrypt_block,
    [](const unsigned char* in, unsigned char* out, size_t len, const void* key,
       unsigned char ivec[16],
       int enc) { AES_cbc_encrypt(in, out, len, static_cast<const AES_KEY*>(key), ivec, enc); },
    aes::encrypt_blocks,
    aes::decrypt_blocks,
    aes::ctr32_encrypt_blocks,
};

#ifdef QZ_PPC_ASM
// Captureless lambdas convert to plain function pointers; here they cast the untyped key back to
// the AES_KEY that the vpaes routines take.
constexpr aes_backend vector_permutation = {
    "vpaes",
    vpaes_set_encrypt_key,
    vpaes_set_decrypt_key,
    [](const unsigned char in[16], unsigned char out[16], const void* key) {
      vpaes_encrypt(in, out, static_cast<const AES_KEY*>(key));
    },
    [](const unsigned char in[16], unsigned char out[16], const void* key) {
      vpaes_decrypt(in, out, static_cast<const AES_KEY*>(key));
    },
    [](const unsigned char* in, unsigned char* out, size_t len, const void* key,
       unsigned char ivec[16],
       int enc) { vpaes_cbc_encrypt(in, out, len, static_cast<const AES_KEY*>(key), ivec, enc); },
    [](const unsigned char* in, unsigned char* out, size_t blocks, const void* key) {
      vpaes_encrypt_blocks(in, out, blocks, static_cast<const AES_KEY*>(key));
    },
    [](const unsigned char* in, unsigned char* out, size_t blocks, const void* key) {
      vpaes_decrypt_blocks(in, out, blocks, static_cast<const AES_KEY*>(key));
    },
    [](const unsigned char* in, unsigned char* out, size_t blocks, const void* key,
       const unsigned char ivec[16]) {
      vpaes_ctr32_encrypt_blocks(in, out, blocks, static_cast<const AES_KEY*>(key), ivec);
    },
};
#endif

}  // namespace

const aes_backend& aes_select_backend() {
#ifdef QZ_PPC_ASM
  // The capability word is read on each call, so keep the returned table with its key schedule
  // instead of selecting again.
  if (*TOLVANE_ppccap_P & PPC_ALTIVEC) return vector_permutation;
#endif
  return portable;
}
