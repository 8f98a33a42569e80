/*
 * Computes MD4 as an init, update, final sequence over a caller-held MD4_CTX, with buffering and
 * padding from the md32 templates and compression from md4_block_data_order. MD4_Init comes first,
 * because the update relies on the bit count and buffer fill it clears.
 */
#include "crypto/md4/md4_local.h"
#include "crypto/digest_oneshot.h"
#include "crypto/md32_common.h"
#include "frame/opener_data.h"
#include "tolvane/md4.h"

namespace {

OPENER_GLOBAL(unsigned char[MD4_DIGEST_LENGTH], md4_result);

constexpr std::uint32_t md4_iv[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};

}  // namespace

extern "C" int MD4_Init(MD4_CTX* c) {
  *c = MD4_CTX{};
  for (int i = 0; i < 4; ++i) c->h[i] = md4_iv[i];
  return 1;
}

extern "C" int MD4_Update(MD4_CTX* c, const void* data, size_t len) {
  return tolv::md32_update<MD4_CTX, md4_block_data_order>(c, data, len);
}

extern "C" int MD4_Final(unsigned char* md, MD4_CTX* c) {
  return tolv::md32_final<MD4_CTX, md4_block_data_order, tolv::md32_order::little, 4>(md, c);
}

// Compresses one 64-byte block straight into h. The bit count and buffer are untouched, so a later
// MD4_Final does not count these bytes.
extern "C" void MD4_Transform(MD4_CTX* c, const unsigned char* block) {
  md4_block_data_order(c->h, block, 1);
}

extern "C" unsigned char* MD4(const unsigned char* data, size_t len, unsigned char* md) {
  return tolv::digest_oneshot<MD4_CTX>(MD4_Init, MD4_Update, MD4_Final, data, len, md,
                                        *md4_result);
}
