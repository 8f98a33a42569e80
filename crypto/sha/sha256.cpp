/*
 * SHA-224 and SHA-256 share one context, one compression function and one code path. The init
 * functions load different starting words and record a digest length in md_len; from then on that
 * field is the only difference, and the final step reads it to decide how many words to write. The
 * SHA-224 update and final functions therefore just forward to the SHA-256 ones.
 */
#include "crypto/digest_oneshot.h"
#include "crypto/md32_common.h"
#include "crypto/sha/sha_local.h"
#include "frame/opener_data.h"

namespace {

OPENER_GLOBAL(unsigned char[SHA224_DIGEST_LENGTH], sha224_result);
OPENER_GLOBAL(unsigned char[SHA256_DIGEST_LENGTH], sha256_result);

constexpr std::uint32_t sha224_iv[8] = {0xc1059ed8, 0x367cd507, 0x3070dd17, 0xf70e5939,
                                        0xffc00b31, 0x68581511, 0x64f98fa7, 0xbefa4fa4};
constexpr std::uint32_t sha256_iv[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                        0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

// Clearing the whole context first also drops any count or buffered input from an earlier message.
void init_with(SHA256_CTX* c, const std::uint32_t (&iv)[8], std::uint32_t md_len) {
  *c = SHA256_CTX{};
  for (int i = 0; i < 8; ++i) c->h[i] = iv[i];
  c->md_len = md_len;
}

}  // namespace

extern "C" int SHA224_Init(SHA256_CTX* c) {
  init_with(c, sha224_iv, SHA224_DIGEST_LENGTH);
  return 1;
}

extern "C" int SHA256_Init(SHA256_CTX* c) {
  init_with(c, sha256_iv, SHA256_DIGEST_LENGTH);
  return 1;
}

extern "C" int SHA256_Update(SHA256_CTX* c, const void* data, size_t len) {
  return tolv::md32_update<SHA256_CTX, sha256_block_data_order>(c, data, len);
}

extern "C" int SHA256_Final(unsigned char* md, SHA256_CTX* c) {
  tolv::md32_finish<SHA256_CTX, sha256_block_data_order, tolv::md32_order::big>(c);
  // Lengths other than the two standard ones write whole words, up to 32.
  std::size_t words;
  switch (c->md_len) {
    case SHA224_DIGEST_LENGTH:
      words = 7;
      break;
    case SHA256_DIGEST_LENGTH:
      words = 8;
      break;
    default:
      // This test follows the finishing step, so a refused length leaves md unwritten but the
      // context already finished. An accepted odd length rounds down: 30 gives 7 words, 28 bytes.
      if (c->md_len > SHA256_DIGEST_LENGTH) return 0;
      words = c->md_len / 4;
  }
  tolv::md32_store_words<tolv::md32_order::big>(md, c->h, words);
  return 1;
}

extern "C" int SHA224_Update(SHA256_CTX* c, const void* data, size_t len) {
  return SHA256_Update(c, data, len);
}

extern "C" int SHA224_Final(unsigned char* md, SHA256_CTX* c) { return SHA256_Final(md, c); }

extern "C" void SHA256_Transform(SHA256_CTX* c, const unsigned char* block) {
  // Works on the chaining words alone, without buffering or padding.
  sha256_block_data_order(c->h, block, 1);
}

extern "C" unsigned char* SHA224(const unsigned char* data, size_t len, unsigned char* md) {
  return tolv::digest_oneshot<SHA256_CTX>(SHA224_Init, SHA224_Update, SHA224_Final, data, len,
                                          md, *sha224_result);
}

extern "C" unsigned char* SHA256(const unsigned char* data, size_t len, unsigned char* md) {
  return tolv::digest_oneshot<SHA256_CTX>(SHA256_Init, SHA256_Update, SHA256_Final, data, len,
                                          md, *sha256_result);
}
