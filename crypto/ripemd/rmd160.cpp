/*
 * Offers RIPEMD-160 as an incremental digest and as a one-shot call, on top of the shared 32-bit
 * digest helpers and the block function. Init has to come first, since it sets the chaining words
 * that the block function updates. Update and Final both pass that block function to the helpers,
 * and Final asks for the five words in little-endian order.
 */
#include "crypto/ripemd/rmd160_local.h"
#include "crypto/digest_oneshot.h"
#include "crypto/md32_common.h"
#include "frame/opener_data.h"
#include "tolvane/ripemd.h"

namespace {

OPENER_GLOBAL(unsigned char[RIPEMD160_DIGEST_LENGTH], ripemd160_result);

constexpr std::uint32_t ripemd160_iv[5] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476, 0xc3d2e1f0};

}  // namespace

// Clearing the whole context also discards any partial block and length left from earlier use.
extern "C" int RIPEMD160_Init(RIPEMD160_CTX* c) {
  *c = RIPEMD160_CTX{};
  for (int i = 0; i < 5; ++i) c->h[i] = ripemd160_iv[i];
  return 1;
}

extern "C" int RIPEMD160_Update(RIPEMD160_CTX* c, const void* data, size_t len) {
  return tolv::md32_update<RIPEMD160_CTX, ripemd160_block_data_order>(c, data, len);
}

extern "C" int RIPEMD160_Final(unsigned char* md, RIPEMD160_CTX* c) {
  return tolv::md32_final<RIPEMD160_CTX, ripemd160_block_data_order, tolv::md32_order::little, 5>(md, c);
}

// Compresses one 64-byte block straight into the chaining words, bypassing the context's buffering
// and length count.
extern "C" void RIPEMD160_Transform(RIPEMD160_CTX* c, const unsigned char* block) {
  ripemd160_block_data_order(c->h, block, 1);
}

extern "C" unsigned char* RIPEMD160(const unsigned char* data, size_t len, unsigned char* md) {
  return tolv::digest_oneshot<RIPEMD160_CTX>(RIPEMD160_Init, RIPEMD160_Update, RIPEMD160_Final, data, len, md,
                                        *ripemd160_result);
}
