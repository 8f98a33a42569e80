/*
 * Each operation pairs the shared 32-bit digest templates with the SHA-1 compression function, so
 * buffering, counting and padding are not repeated here. A digest runs Init, then Update as often
 * as needed, then Final; the one-shot form passes these same three functions on.
 */
#include "crypto/digest_oneshot.h"
#include "crypto/md32_common.h"
#include "crypto/sha/sha_local.h"
#include "frame/opener_data.h"

namespace {

OPENER_GLOBAL(unsigned char[SHA_DIGEST_LENGTH], sha1_result);

}  // namespace

extern "C" int SHA1_Init(SHA_CTX* c) {
  *c = SHA_CTX{};
  c->h[0] = 0x67452301;
  c->h[1] = 0xefcdab89;
  c->h[2] = 0x98badcfe;
  c->h[3] = 0x10325476;
  c->h[4] = 0xc3d2e1f0;
  return 1;
}

extern "C" int SHA1_Update(SHA_CTX* c, const void* data, size_t len) {
  return tolv::md32_update<SHA_CTX, sha1_block_data_order>(c, data, len);
}

extern "C" int SHA1_Final(unsigned char* md, SHA_CTX* c) {
  return tolv::md32_final<SHA_CTX, sha1_block_data_order, tolv::md32_order::big, 5>(md, c);
}

extern "C" void SHA1_Transform(SHA_CTX* c, const unsigned char* block) {
  // Compresses one 64-byte block into h and touches no other field.
  sha1_block_data_order(c->h, block, 1);
}

extern "C" unsigned char* SHA1(const unsigned char* data, size_t len, unsigned char* md) {
  return tolv::digest_oneshot<SHA_CTX>(SHA1_Init, SHA1_Update, SHA1_Final, data, len, md,
                                       *sha1_result);
}
