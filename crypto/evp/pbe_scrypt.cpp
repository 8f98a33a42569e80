// scrypt (RFC 7914): PBKDF2-HMAC-SHA256 around ROMix over Salsa20/8 block
// mixing, with the memory it needs bounded before anything is allocated.
#include <climits>
#include <cstring>

#include "crypto/err/err_raise.h"
#include "tolvane/crypto.h"
#include "tolvane/err.h"
#include "tolvane/evp.h"

namespace {

// Derives a key from a password in three stages: a one-iteration PBKDF2 expands password and salt
// into p blocks, ro_mix scrambles each block in place, and a second PBKDF2 takes the mixed blocks
// as its salt to give the key. The parameters and the memory total are checked first, so a call
// with a null key is a check of the parameters alone. A single allocation holds the blocks and the
// working areas, which ro_mix reuses from one block to the next.
constexpr const char source_path[] = "crypto/evp/pbe_scrypt";

// Largest p * r. It is tested by division, so the product cannot wrap before it is known to be
// small.
constexpr uint64_t scrypt_pr_max = (uint64_t{1} << 30) - 1;
constexpr uint64_t scrypt_default_maxmem = 32 * 1024 * 1024;
// Keeps the total below 2^32, so its cast to size_t loses nothing even where size_t has 32 bits.
constexpr uint64_t scrypt_maxmem_cap = 0xFFFFFFFF;

void raise(int reason) { err_raise(ERR_LIB_EVP, EVP_F_EVP_PBE_SCRYPT, reason, source_path); }

constexpr uint32_t rotl(uint32_t a, int b) { return (a << b) | (a >> (32 - b)); }

// Each pass does a column round and a row round, so counting down from 8 by 2 gives four passes,
// eight rounds.
void salsa208(uint32_t inout[16]) {
  uint32_t x[16];
  std::memcpy(x, inout, sizeof x);
  for (int i = 8; i > 0; i -= 2) {
    x[4] ^= rotl(x[0] + x[12], 7);
    x[8] ^= rotl(x[4] + x[0], 9);
    x[12] ^= rotl(x[8] + x[4], 13);
    x[0] ^= rotl(x[12] + x[8], 18);
    x[9] ^= rotl(x[5] + x[1], 7);
    x[13] ^= rotl(x[9] + x[5], 9);
    x[1] ^= rotl(x[13] + x[9], 13);
    x[5] ^= rotl(x[1] + x[13], 18);
    x[14] ^= rotl(x[10] + x[6], 7);
    x[2] ^= rotl(x[14] + x[10], 9);
    x[6] ^= rotl(x[2] + x[14], 13);
    x[10] ^= rotl(x[6] + x[2], 18);
    x[3] ^= rotl(x[15] + x[11], 7);
    x[7] ^= rotl(x[3] + x[15], 9);
    x[11] ^= rotl(x[7] + x[3], 13);
    x[15] ^= rotl(x[11] + x[7], 18);
    x[1] ^= rotl(x[0] + x[3], 7);
    x[2] ^= rotl(x[1] + x[0], 9);
    x[3] ^= rotl(x[2] + x[1], 13);
    x[0] ^= rotl(x[3] + x[2], 18);
    x[6] ^= rotl(x[5] + x[4], 7);
    x[7] ^= rotl(x[6] + x[5], 9);
    x[4] ^= rotl(x[7] + x[6], 13);
    x[5] ^= rotl(x[4] + x[7], 18);
    x[11] ^= rotl(x[10] + x[9], 7);
    x[8] ^= rotl(x[11] + x[10], 9);
    x[9] ^= rotl(x[8] + x[11], 13);
    x[10] ^= rotl(x[9] + x[8], 18);
    x[12] ^= rotl(x[15] + x[14], 7);
    x[13] ^= rotl(x[12] + x[15], 9);
    x[14] ^= rotl(x[13] + x[12], 13);
    x[15] ^= rotl(x[14] + x[13], 18);
  }
  // Adding the input back keeps the result from being undone by running the rounds backwards.
  for (int i = 0; i < 16; ++i) inout[i] += x[i];
  TOLVANE_cleanse(x, sizeof x);
}

// out = BlockMix(in) over 2r sub-blocks of 16 words.
void block_mix(uint32_t* out, const uint32_t* in, uint64_t r) {
  uint32_t x[16];
  // The chain starts from the last sub-block, word 240 when r = 8.
  std::memcpy(x, in + (r * 2 - 1) * 16, sizeof x);
  for (uint64_t i = 0; i < r * 2; ++i) {
    for (int j = 0; j < 16; ++j) x[j] ^= in[i * 16 + j];
    salsa208(x);
    // Even sub-blocks fill the front half and odd ones the back half: with r = 8, i = 5 lands at 2
    // + 8 = 10. Output is written before later input is read, so out and in must not overlap.
    std::memcpy(out + (i / 2 + (i & 1) * r) * 16, x, sizeof x);
  }
  TOLVANE_cleanse(x, sizeof x);
}

// ROMix of one 128r-byte block of B, in place; x, t and v are the working
// areas of 32r, 32r and 32rN words.
void ro_mix(unsigned char* b, uint64_t r, uint64_t n, uint32_t* x, uint32_t* t, uint32_t* v) {
  const uint64_t words = 32 * r;
  for (uint64_t i = 0; i < words; ++i) {
    const unsigned char* p = b + 4 * i;
    v[i] = uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
  }
  // Each table entry is the mix of the one before, so the table has to be filled in order.
  for (uint64_t i = 1; i < n; ++i) block_mix(v + i * words, v + (i - 1) * words, r);
  block_mix(x, v + (n - 1) * words, r);
  for (uint64_t i = 0; i < n; ++i) {
    // The index is the first word of the last sub-block. One 32-bit word is enough, as the memory
    // cap keeps N below 2^25.
    const uint32_t* vj = v + words * (x[16 * (2 * r - 1)] % n);
    for (uint64_t k = 0; k < words; ++k) t[k] = x[k] ^ vj[k];
    block_mix(x, t, r);
  }
  for (uint64_t i = 0; i < words; ++i) {
    unsigned char* p = b + 4 * i;
    p[0] = static_cast<unsigned char>(x[i]);
    p[1] = static_cast<unsigned char>(x[i] >> 8);
    p[2] = static_cast<unsigned char>(x[i] >> 16);
    p[3] = static_cast<unsigned char>(x[i] >> 24);
  }
}

}  // namespace

extern "C" int EVP_PBE_scrypt(const char* pass, size_t passlen, const unsigned char* salt, size_t saltlen,
                              uint64_t N, uint64_t r, uint64_t p, uint64_t maxmem, unsigned char* key,
                              size_t keylen) {
  // N must be a power of two: 16 & 15 is 0, but 12 & 11 is 8 and is refused.
  if (r == 0 || p == 0 || N < 2 || (N & (N - 1)) != 0) return 0;
  // The memory bound, checked in an order in which nothing overflows.
  if (p > scrypt_pr_max / r || (16 * r < 64 && N >= (uint64_t{1} << (16 * r)))) {
    // With r = 1, N must stay below 2^16; from r = 4 on the shift would be too wide for 64 bits,
    // so that test is skipped.
    raise(EVP_R_MEMORY_LIMIT_EXCEEDED);
    return 0;
  }
  // Cannot wrap, as p * r is below 2^30 here. The INT_MAX limit comes from PBKDF2 taking its
  // lengths as int.
  uint64_t blen = p * 128 * r;
  if (blen > INT_MAX || N + 2 > (UINT64_MAX / 128) / r) {
    raise(EVP_R_MEMORY_LIMIT_EXCEEDED);
    return 0;
  }
  // N entries for v and one each for t and x. N = 16384, r = 8, p = 1 gives 16779264 bytes plus
  // 1024 for the block, within the default limit.
  uint64_t vlen = 128 * r * (N + 2);
  if (maxmem == 0) maxmem = scrypt_default_maxmem;
  if (maxmem > scrypt_maxmem_cap) maxmem = scrypt_maxmem_cap;
  if (blen > UINT64_MAX - vlen || blen + vlen > maxmem) {
    raise(EVP_R_MEMORY_LIMIT_EXCEEDED);
    return 0;
  }
  if (key == nullptr) return 1;
  const size_t total = static_cast<size_t>(blen + vlen);
  auto* b = static_cast<unsigned char*>(CRYPTO_malloc(total, source_path, __LINE__));
  if (b == nullptr) {
    raise(ERR_R_MALLOC_FAILURE);
    return 0;
  }
  // blen is a multiple of 128, so the words after it are as well aligned as the allocation.
  auto* x = reinterpret_cast<uint32_t*>(b + blen);
  uint32_t* t = x + 32 * r;
  uint32_t* v = t + 32 * r;
  // Lengths are compared before they are narrowed to int, and ok carries a failure down to the one
  // release below.
  bool ok = passlen <= INT_MAX && saltlen <= INT_MAX && keylen <= INT_MAX &&
            PKCS5_PBKDF2_HMAC(pass, static_cast<int>(passlen), salt, static_cast<int>(saltlen), 1, EVP_sha256(),
                              static_cast<int>(blen), b);
  for (uint64_t i = 0; ok && i < p; ++i) ro_mix(b + 128 * r * i, r, N, x, t, v);
  ok = ok && PKCS5_PBKDF2_HMAC(pass, static_cast<int>(passlen), b, static_cast<int>(blen), 1, EVP_sha256(),
                               static_cast<int>(keylen), key);
  if (!ok) raise(EVP_R_PBKDF2_ERROR);
  CRYPTO_clear_free(b, total, source_path, __LINE__);
  return ok ? 1 : 0;
}
