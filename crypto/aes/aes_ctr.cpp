// Counter mode over whole blocks: the counter blocks of a run are made in
// groups and each group is encrypted in one multi-block call.
#include <cstdint>
#include <cstring>

#include "crypto/aes/aes_block.h"
#include "tolvane/crypto.h"

namespace {

void store_be32(unsigned char* p, std::uint32_t v) {
  p[0] = static_cast<unsigned char>(v >> 24);
  p[1] = static_cast<unsigned char>(v >> 16);
  p[2] = static_cast<unsigned char>(v >> 8);
  p[3] = static_cast<unsigned char>(v);
}

}  // namespace

namespace aes {

void ctr32_encrypt_blocks(const unsigned char* in, unsigned char* out, size_t blocks,
                          const void* key, const unsigned char ivec[16]) {
  constexpr size_t group = 32;
  alignas(8) unsigned char stream[16 * group];
  std::uint32_t counter = std::uint32_t{ivec[12]} << 24 | std::uint32_t{ivec[13]} << 16 |
                          std::uint32_t{ivec[14]} << 8 | ivec[15];
  block_runs runs(static_cast<const AES_KEY*>(key), true);
  // Only the part of the key stream a call used is wiped: a call of a
  // block or two must not pay for the whole buffer.
  const size_t used = 16 * (blocks < group ? blocks : group);
  while (blocks != 0) {
    const size_t n = blocks < group ? blocks : group;
    for (size_t i = 0; i < n; ++i) {
      std::memcpy(stream + 16 * i, ivec, 12);
      store_be32(stream + 16 * i + 12, counter++);
    }
    runs.run(stream, stream, n);
    for (size_t i = 0; i < 16 * n; i += 8) {
      std::uint64_t x, k;
      std::memcpy(&x, in + i, 8);
      std::memcpy(&k, stream + i, 8);
      x ^= k;
      std::memcpy(out + i, &x, 8);
    }
    blocks -= n;
    in += 16 * n;
    out += 16 * n;
  }
  TOLVANE_cleanse(stream, used);
}

}  // namespace aes
