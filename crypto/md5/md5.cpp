/*
 * Computes MD5 as an init, update, final sequence over a caller-held MD5_CTX. The md32 templates
 * buffer the input and pad it, and md5_block_data_order does the compression.
 */
#include "crypto/md5/md5_local.h"
#include "crypto/digest_oneshot.h"
#include "crypto/md32_common.h"
#include "frame/opener_data.h"
#include "tolvane/md5.h"

namespace {

OPENER_GLOBAL(unsigned char[MD5_DIGEST_LENGTH], md5_result);

constexpr std::uint32_t md5_iv[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};

}  // namespace

extern "C" int MD5_Init(MD5_CTX* c) {
  *c = MD5_CTX{};
  for (int i = 0; i < 4; ++i) c->h[i] = md5_iv[i];
  return 1;
}

extern "C" int MD5_Update(MD5_CTX* c, const void* data, size_t len) {
  return tolv::md32_update<MD5_CTX, md5_block_data_order>(c, data, len);
}

// Writes the four chaining words in little-endian order. The buffer is wiped and num is zeroed,
// but h and the bit count keep their final values, so MD5_Init must run before the context takes
// another message.
extern "C" int MD5_Final(unsigned char* md, MD5_CTX* c) {
  return tolv::md32_final<MD5_CTX, md5_block_data_order, tolv::md32_order::little, 4>(md, c);
}

extern "C" void MD5_Transform(MD5_CTX* c, const unsigned char* block) {
  md5_block_data_order(c->h, block, 1);
}

extern "C" unsigned char* MD5(const unsigned char* data, size_t len, unsigned char* md) {
  return tolv::digest_oneshot<MD5_CTX>(MD5_Init, MD5_Update, MD5_Final, data, len, md,
                                        *md5_result);
}
