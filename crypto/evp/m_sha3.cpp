// The SHA-3 and SHAKE records: the sponge takes its rate from the record's
// block size and its default output length from the record's size.
#include "crypto/evp/evp_local.h"
#include "crypto/sha/keccak1600.h"

namespace {

constexpr unsigned long absent = EVP_MD_FLAG_DIGALGID_ABSENT;
constexpr int state_size = static_cast<int>(sizeof(KECCAK1600_CTX));

constexpr EVP_MD sha3_record(int type, int pkey_type, int md_size, int rate) {
  return {type,       pkey_type, md_size, absent, sha3_init,  sha3_update,
          sha3_final, nullptr,   nullptr, rate,   state_size, nullptr};
}

constexpr EVP_MD shake_record(int type, int md_size, int rate) {
  return {type,    0,       md_size, EVP_MD_FLAG_XOF, shake_init, sha3_update, sha3_final,
          nullptr, nullptr, rate,    state_size,      shake_ctrl};
}

// pkey_type: id-rsassa-pkcs1-v1_5-with-sha3-*.
constexpr EVP_MD sha3_224_md = sha3_record(1096 /* SHA3-224 */, 1116, 28, 144);
constexpr EVP_MD sha3_256_md = sha3_record(1097 /* SHA3-256 */, 1117, 32, 136);
constexpr EVP_MD sha3_384_md = sha3_record(1098 /* SHA3-384 */, 1118, 48, 104);
constexpr EVP_MD sha3_512_md = sha3_record(1099 /* SHA3-512 */, 1119, 64, 72);
constexpr EVP_MD shake128_md = shake_record(1100 /* SHAKE128 */, 16, 168);
constexpr EVP_MD shake256_md = shake_record(1101 /* SHAKE256 */, 32, 136);

}  // namespace

extern "C" const EVP_MD* EVP_sha3_224(void) { return &sha3_224_md; }
extern "C" const EVP_MD* EVP_sha3_256(void) { return &sha3_256_md; }
extern "C" const EVP_MD* EVP_sha3_384(void) { return &sha3_384_md; }
extern "C" const EVP_MD* EVP_sha3_512(void) { return &sha3_512_md; }
extern "C" const EVP_MD* EVP_shake128(void) { return &shake128_md; }
extern "C" const EVP_MD* EVP_shake256(void) { return &shake256_md; }
