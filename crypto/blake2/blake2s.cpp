/*
 * Binds the shared BLAKE2 template to 32-bit words, 64-byte blocks and 10 rounds, with Init,
 * Update and Final called in that order.
 */
#include "crypto/blake2/blake2_impl.h"

namespace {

// The SHA-256 initial value.
constexpr std::uint32_t iv[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

using s = tolv::blake2::variant<BLAKE2S_CTX, std::uint32_t, 16, 12, 8, 7, 10>;

}  // namespace

void blake2s_compress(BLAKE2S_CTX* c, const unsigned char* blocks, std::size_t len) {
  s::compress(c, iv, blocks, len);
}

int BLAKE2s_Init(BLAKE2S_CTX* c) {
  s::init(c, iv, BLAKE2S_OUTBYTES);
  return 1;
}

int BLAKE2s_Update(BLAKE2S_CTX* c, const void* data, std::size_t len) {
  s::update<blake2s_compress>(c, static_cast<const unsigned char*>(data), len);
  return 1;
}

// The context is wiped once md holds its 32 bytes, so another message needs BLAKE2s_Init first.
int BLAKE2s_Final(unsigned char* md, BLAKE2S_CTX* c) {
  s::final<blake2s_compress>(md, c);
  return 1;
}
