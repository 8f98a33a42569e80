// The cipher record accessors that the name registration walks. They are
// referenced weakly, so that the library links without the ones not built
// yet; the registration skips an accessor whose address is null. (The
// digest records are all built: tolvane/evp.h declares them.) Kept out of the public headers: a declaration there binds an
// interface slot, and a slot bound to an undefined weak symbol would call
// address 0.
#pragma once

#include "crypto/evp/evp_local.h"

// Hidden: a missing accessor is settled when the library file is linked,
// never by a symbol of another loaded object.
#define QZ_EVP_WEAK __attribute__((weak, visibility("hidden")))

extern "C" {
// C linkage and the exact spelling tie an entry to its definition. A misspelt name still links,
// because the reference is weak, but its address is null, so compare a new entry with the
// definition letter by letter. The test belongs on the function's address, before the call.
const EVP_CIPHER* EVP_des_cfb(void) QZ_EVP_WEAK;
// The number after cfb is the segment size in bits: cfb1 feeds back one bit at a time and cfb8 one
// byte. The plain cfb entries feed back a whole cipher block.
const EVP_CIPHER* EVP_des_cfb1(void) QZ_EVP_WEAK;
const EVP_CIPHER* EVP_des_cfb8(void) QZ_EVP_WEAK;
// The ede names are triple DES: ede takes two keys and ede3 takes three.
const EVP_CIPHER* EVP_des_ede_cfb(void) QZ_EVP_WEAK;
const EVP_CIPHER* EVP_des_ede3_cfb(void) QZ_EVP_WEAK;
const EVP_CIPHER* EVP_des_ede3_cfb1(void) QZ_EVP_WEAK;
const EVP_CIPHER* EVP_des_ede3_cfb8(void) QZ_EVP_WEAK;
const EVP_CIPHER* EVP_des_ofb(void) QZ_EVP_WEAK;
const EVP_CIPHER* EVP_des_ede_ofb(void) QZ_EVP_WEAK;
const EVP_CIPHER* EVP_des_ede3_ofb(void) QZ_EVP_WEAK;
// Defined in e_xcbc_d.cpp, the one DESX entry in this list.
const EVP_CIPHER* EVP_desx_cbc(void) QZ_EVP_WEAK;
const EVP_CIPHER* EVP_des_cbc(void) QZ_EVP_WEAK;
const EVP_CIPHER* EVP_des_ede_cbc(void) QZ_EVP_WEAK;
const EVP_CIPHER* EVP_des_ede3_cbc(void) QZ_EVP_WEAK;
const EVP_CIPHER* EVP_des_ecb(void) QZ_EVP_WEAK;
// In the OpenSSL interface the two triple DES names without a mode suffix are the ECB forms.
const EVP_CIPHER* EVP_des_ede(void) QZ_EVP_WEAK;
const EVP_CIPHER* EVP_des_ede3(void) QZ_EVP_WEAK;
// A record in wrap mode is refused by EVP_CipherInit_ex unless the context carries
// EVP_CIPHER_CTX_FLAG_WRAP_ALLOW.
const EVP_CIPHER* EVP_des_ede3_wrap(void) QZ_EVP_WEAK;
// RC4 is a stream cipher, so its names carry no block mode. The suffix 40 stands for a 40-bit key.
const EVP_CIPHER* EVP_rc4(void) QZ_EVP_WEAK;
const EVP_CIPHER* EVP_rc4_40(void) QZ_EVP_WEAK;
// Joins the cipher with an HMAC-MD5 in a single record.
const EVP_CIPHER* EVP_rc4_hmac_md5(void) QZ_EVP_WEAK;
const EVP_CIPHER* EVP_idea_ecb(void) QZ_EVP_WEAK;
const EVP_CIPHER* EVP_idea_cfb(void) QZ_EVP_WEAK;
const EVP_CIPHER* EVP_idea_ofb(void) QZ_EVP_WEAK;
const EVP_CIPHER* EVP_idea_cbc(void) QZ_EVP_WEAK;
const EVP_CIPHER* EVP_seed_ecb(void) QZ_EVP_WEAK;
const EVP_CIPHER* EVP_seed_cfb(void) QZ_EVP_WEAK;
const EVP_CIPHER* EVP_seed_ofb(void) QZ_EVP_WEAK;
const EVP_CIPHER* EVP_seed_cbc(void) QZ_EVP_WEAK;
// The five SM4 accessors are defined in e_sm4.cpp, and each returns the address of a constant
// record there.
const EVP_CIPHER* EVP_sm4_ecb(void) QZ_EVP_WEAK;
const EVP_CIPHER* EVP_sm4_cbc(void) QZ_EVP_WEAK;
const EVP_CIPHER* EVP_sm4_cfb(void) QZ_EVP_WEAK;
const EVP_CIPHER* EVP_sm4_ofb(void) QZ_EVP_WEAK;
const EVP_CIPHER* EVP_sm4_ctr(void) QZ_EVP_WEAK;
const EVP_CIPHER* EVP_rc2_ecb(void) QZ_EVP_WEAK;
const EVP_CIPHER* EVP_rc2_cfb(void) QZ_EVP_WEAK;
const EVP_CIPHER* EVP_rc2_ofb(void) QZ_EVP_WEAK;
const EVP_CIPHER* EVP_rc2_cbc(void) QZ_EVP_WEAK;
// These two differ from the plain RC2 CBC entry in key size, 40 and 64 bits, and exist in CBC mode
// alone.
const EVP_CIPHER* EVP_rc2_40_cbc(void) QZ_EVP_WEAK;
const EVP_CIPHER* EVP_rc2_64_cbc(void) QZ_EVP_WEAK;
const EVP_CIPHER* EVP_bf_ecb(void) QZ_EVP_WEAK;
const EVP_CIPHER* EVP_bf_cfb(void) QZ_EVP_WEAK;
const EVP_CIPHER* EVP_bf_ofb(void) QZ_EVP_WEAK;
const EVP_CIPHER* EVP_bf_cbc(void) QZ_EVP_WEAK;
const EVP_CIPHER* EVP_cast5_ecb(void) QZ_EVP_WEAK;
const EVP_CIPHER* EVP_cast5_cfb(void) QZ_EVP_WEAK;
const EVP_CIPHER* EVP_cast5_ofb(void) QZ_EVP_WEAK;
const EVP_CIPHER* EVP_cast5_cbc(void) QZ_EVP_WEAK;
const EVP_CIPHER* EVP_rc5_ecb(void) QZ_EVP_WEAK;
const EVP_CIPHER* EVP_rc5_cfb(void) QZ_EVP_WEAK;
const EVP_CIPHER* EVP_rc5_ofb(void) QZ_EVP_WEAK;
const EVP_CIPHER* EVP_rc5_cbc(void) QZ_EVP_WEAK;
// ARIA comes in three key sizes, and each size lists the same nine modes in the same order. A
// change to one group usually belongs in the other two as well.
const EVP_CIPHER* EVP_aria_128_ecb(void) QZ_EVP_WEAK;
const EVP_CIPHER* EVP_aria_128_cbc(void) QZ_EVP_WEAK;
const EVP_CIPHER* EVP_aria_128_cfb(void) QZ_EVP_WEAK;
const EVP_CIPHER* EVP_aria_128_cfb1(void) QZ_EVP_WEAK;
const EVP_CIPHER* EVP_aria_128_cfb8(void) QZ_EVP_WEAK;
const EVP_CIPHER* EVP_aria_128_ctr(void) QZ_EVP_WEAK;
const EVP_CIPHER* EVP_aria_128_ofb(void) QZ_EVP_WEAK;
const EVP_CIPHER* EVP_aria_128_gcm(void) QZ_EVP_WEAK;
// CCM needs the message length in advance, which is why the update functions in evp_enc.cpp let a
// zero length through to CCM records.
const EVP_CIPHER* EVP_aria_128_ccm(void) QZ_EVP_WEAK;
const EVP_CIPHER* EVP_aria_192_ecb(void) QZ_EVP_WEAK;
const EVP_CIPHER* EVP_aria_192_cbc(void) QZ_EVP_WEAK;
const EVP_CIPHER* EVP_aria_192_cfb(void) QZ_EVP_WEAK;
const EVP_CIPHER* EVP_aria_192_cfb1(void) QZ_EVP_WEAK;
const EVP_CIPHER* EVP_aria_192_cfb8(void) QZ_EVP_WEAK;
const EVP_CIPHER* EVP_aria_192_ctr(void) QZ_EVP_WEAK;
const EVP_CIPHER* EVP_aria_192_ofb(void) QZ_EVP_WEAK;
const EVP_CIPHER* EVP_aria_192_gcm(void) QZ_EVP_WEAK;
const EVP_CIPHER* EVP_aria_192_ccm(void) QZ_EVP_WEAK;
const EVP_CIPHER* EVP_aria_256_ecb(void) QZ_EVP_WEAK;
const EVP_CIPHER* EVP_aria_256_cbc(void) QZ_EVP_WEAK;
const EVP_CIPHER* EVP_aria_256_cfb(void) QZ_EVP_WEAK;
const EVP_CIPHER* EVP_aria_256_cfb1(void) QZ_EVP_WEAK;
const EVP_CIPHER* EVP_aria_256_cfb8(void) QZ_EVP_WEAK;
const EVP_CIPHER* EVP_aria_256_ctr(void) QZ_EVP_WEAK;
const EVP_CIPHER* EVP_aria_256_ofb(void) QZ_EVP_WEAK;
const EVP_CIPHER* EVP_aria_256_gcm(void) QZ_EVP_WEAK;
const EVP_CIPHER* EVP_aria_256_ccm(void) QZ_EVP_WEAK;
// Each Camellia key size has six modes here, without the GCM and CCM entries that ARIA has.
const EVP_CIPHER* EVP_camellia_128_ecb(void) QZ_EVP_WEAK;
const EVP_CIPHER* EVP_camellia_128_cbc(void) QZ_EVP_WEAK;
const EVP_CIPHER* EVP_camellia_128_cfb(void) QZ_EVP_WEAK;
const EVP_CIPHER* EVP_camellia_128_cfb1(void) QZ_EVP_WEAK;
const EVP_CIPHER* EVP_camellia_128_cfb8(void) QZ_EVP_WEAK;
const EVP_CIPHER* EVP_camellia_128_ofb(void) QZ_EVP_WEAK;
const EVP_CIPHER* EVP_camellia_192_ecb(void) QZ_EVP_WEAK;
const EVP_CIPHER* EVP_camellia_192_cbc(void) QZ_EVP_WEAK;
const EVP_CIPHER* EVP_camellia_192_cfb(void) QZ_EVP_WEAK;
const EVP_CIPHER* EVP_camellia_192_cfb1(void) QZ_EVP_WEAK;
const EVP_CIPHER* EVP_camellia_192_cfb8(void) QZ_EVP_WEAK;
const EVP_CIPHER* EVP_camellia_192_ofb(void) QZ_EVP_WEAK;
const EVP_CIPHER* EVP_camellia_256_ecb(void) QZ_EVP_WEAK;
const EVP_CIPHER* EVP_camellia_256_cbc(void) QZ_EVP_WEAK;
const EVP_CIPHER* EVP_camellia_256_cfb(void) QZ_EVP_WEAK;
const EVP_CIPHER* EVP_camellia_256_cfb1(void) QZ_EVP_WEAK;
const EVP_CIPHER* EVP_camellia_256_cfb8(void) QZ_EVP_WEAK;
const EVP_CIPHER* EVP_camellia_256_ofb(void) QZ_EVP_WEAK;
// The Camellia CTR entries stand apart from the groups by key size above, so look here before
// adding one there.
const EVP_CIPHER* EVP_camellia_128_ctr(void) QZ_EVP_WEAK;
const EVP_CIPHER* EVP_camellia_192_ctr(void) QZ_EVP_WEAK;
const EVP_CIPHER* EVP_camellia_256_ctr(void) QZ_EVP_WEAK;
}

#undef QZ_EVP_WEAK
