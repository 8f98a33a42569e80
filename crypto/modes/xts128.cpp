// XTS (IEEE 1619) over any 16-byte block cipher, one data unit per call,
// with ciphertext stealing for a unit that is not a whole number of blocks.
#include "crypto/modes/blocks128.h"
#include "crypto/modes/modes_local.h"
#include "tolvane/crypto.h"

using modes::encrypt_block;

namespace {

// Multiplication by x, the tweak read as a little-endian 128-bit number;
// the carry is folded in without a branch.
void multiply_by_x(unsigned char t[16]) {
  const unsigned char carry = static_cast<unsigned char>(0 - (t[15] >> 7)) & 0x87;
  for (int i = 15; i > 0; --i) t[i] = static_cast<unsigned char>(t[i] << 1 | t[i - 1] >> 7);
  t[0] = static_cast<unsigned char>(t[0] << 1) ^ carry;
}

// out = block(in XOR t) XOR t.
void xts_block(const XTS128_CONTEXT* ctx, const unsigned char* in, unsigned char* out,
               const unsigned char t[16]) {
  unsigned char x[16];
  modes::xor_block_bytes(x, in, t);
  encrypt_block(ctx->block1, x, x, ctx->key1);
  modes::xor_block_bytes(out, x, t);
}

// Groups of up to sixteen blocks through run, always leaving one whole
// block, so that the last block and the stealing stay with the
// block-at-a-time path; the tweak ends as the one of the first block left.
void xts_groups(const XTS128_CONTEXT* ctx, blocks128_f run, const unsigned char*& inp,
                unsigned char*& out, size_t& len, unsigned char tweak[16]) {
  constexpr size_t group = 16;
  unsigned char tweaks[16 * group];
  unsigned char x[16 * group];
  while (len >= 32) {
    const size_t n = len / 16 - 1 < group ? len / 16 - 1 : group;
    for (size_t i = 0; i < n; ++i) {
      std::memcpy(tweaks + 16 * i, tweak, 16);
      modes::xor_block_bytes(x + 16 * i, inp + 16 * i, tweak);
      multiply_by_x(tweak);
    }
    frame::invoke_callback(run, x, x, n, ctx->key1);
    for (size_t i = 0; i < n; ++i)
      modes::xor_block_bytes(out + 16 * i, x + 16 * i, tweaks + 16 * i);
    len -= 16 * n;
    inp += 16 * n;
    out += 16 * n;
  }
  TOLVANE_cleanse(x, sizeof x);
  TOLVANE_cleanse(tweaks, sizeof tweaks);
}

}  // namespace

int xts128_crypt(const XTS128_CONTEXT* ctx, blocks128_f run, const unsigned char iv[16],
                 const unsigned char* inp, unsigned char* out, size_t len, int enc) {
  if (len < 16) return -1;
  unsigned char tweak[16];
  encrypt_block(ctx->block2, iv, tweak, ctx->key2);

  // Decryption steals from the last whole block, so it is held back.
  if (!enc && len % 16 != 0) len -= 16;
  if (run != nullptr) xts_groups(ctx, run, inp, out, len, tweak);
  while (len >= 16) {
    xts_block(ctx, inp, out, tweak);
    inp += 16;
    out += 16;
    len -= 16;
    if (len == 0) return 0;
    multiply_by_x(tweak);
  }

  const size_t residue = len;
  if (enc) {
    unsigned char* last = out - 16;
    unsigned char cc[16];
    std::memcpy(cc, last, 16);
    for (size_t i = 0; i < residue; ++i) {
      const unsigned char p = inp[i];
      out[i] = cc[i];
      cc[i] = p;
    }
    xts_block(ctx, cc, last, tweak);
    return 0;
  }

  unsigned char next_tweak[16];
  std::memcpy(next_tweak, tweak, 16);
  multiply_by_x(next_tweak);
  unsigned char pp[16];
  xts_block(ctx, inp, pp, next_tweak);
  for (size_t i = 0; i < residue; ++i) {
    const unsigned char c = inp[16 + i];
    out[16 + i] = pp[i];
    pp[i] = c;
  }
  xts_block(ctx, pp, out, tweak);
  return 0;
}

extern "C" int CRYPTO_xts128_encrypt(const XTS128_CONTEXT* ctx, const unsigned char iv[16],
                                     const unsigned char* inp, unsigned char* out, size_t len,
                                     int enc) {
  return xts128_crypt(ctx, nullptr, iv, inp, out, len, enc);
}
