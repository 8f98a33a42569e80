/*
 * Hands SM3 to the shared md32 templates, which call sm3_block_data_order on the record; call
 * sm3_init first, then sm3_update as needed, then sm3_final.
 */
#include "crypto/sm3/sm3.h"

#include "crypto/md32_common.h"

int sm3_init(SM3_CTX* c) {
  *c = SM3_CTX{};
  constexpr std::uint32_t iv[8] = {0x7380166f, 0x4914b2b9, 0x172442d7, 0xda8a0600,
                                   0xa96f30bc, 0x163138aa, 0xe38dee4d, 0xb0fb0e4e};
  for (int i = 0; i < 8; ++i) c->h[i] = iv[i];
  return 1;
}

int sm3_update(SM3_CTX* c, const void* data, std::size_t len) {
  return tolv::md32_update<SM3_CTX, sm3_block_data_order>(c, data, len);
}

int sm3_final(unsigned char* md, SM3_CTX* c) {
  // The 8 covers every word of h.
  return tolv::md32_final<SM3_CTX, sm3_block_data_order, tolv::md32_order::big, 8>(md, c);
}
