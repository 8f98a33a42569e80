/*
 * Binds the shared BLAKE2 template to 64-bit words, 128-byte blocks and 12 rounds; a context goes
 * through Init, then Update as data arrives, then one Final.
 */
#include "crypto/blake2/blake2_impl.h"

namespace {

// The SHA-512 initial value.
constexpr std::uint64_t iv[8] = {0x6a09e667f3bcc908, 0xbb67ae8584caa73b, 0x3c6ef372fe94f82b,
                                 0xa54ff53a5f1d36f1, 0x510e527fade682d1, 0x9b05688c2b3e6c1f,
                                 0x1f83d9abfb41bd6b, 0x5be0cd19137e2179};

using b = tolv::blake2::variant<BLAKE2B_CTX, std::uint64_t, 32, 24, 16, 63, 12>;

}  // namespace

// A plain function with iv already bound, so that update and final can take it as their template
// argument.
void blake2b_compress(BLAKE2B_CTX* c, const unsigned char* blocks, std::size_t len) {
  b::compress(c, iv, blocks, len);
}

int BLAKE2b_Init(BLAKE2B_CTX* c) {
  b::init(c, iv, BLAKE2B_OUTBYTES);
  return 1;
}

int BLAKE2b_Update(BLAKE2B_CTX* c, const void* data, std::size_t len) {
  b::update<blake2b_compress>(c, static_cast<const unsigned char*>(data), len);
  return 1;
}

int BLAKE2b_Final(unsigned char* md, BLAKE2B_CTX* c) {
  b::final<blake2b_compress>(md, c);
  return 1;
}
