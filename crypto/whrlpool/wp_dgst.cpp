// Whirlpool over bit strings: the bits to append are the last `bits` bits
// of the first ceil(bits / 8) input bytes, most significant first.
#include <cstring>

#include "crypto/byte_order.h"
#include "crypto/digest_oneshot.h"
#include "crypto/whrlpool/wp_local.h"
#include "frame/opener_data.h"
#include "tolvane/crypto.h"

namespace {

OPENER_GLOBAL(unsigned char[WHIRLPOOL_DIGEST_LENGTH], whirlpool_result);

constexpr std::size_t block_bits = WHIRLPOOL_BBLOCK;

// Whole bytes onto a partial block that ends on a byte boundary.
void append_bytes(WHIRLPOOL_CTX* c, const unsigned char* inp, std::size_t bytes) {
  while (bytes != 0) {
    std::size_t held = c->bitoff / 8;
    if (held == 0 && bytes >= 64) {
      std::size_t blocks = bytes / 64;
      whirlpool_block(c, inp, blocks);
      inp += blocks * 64;
      bytes -= blocks * 64;
      continue;
    }
    std::size_t n = 64 - held < bytes ? 64 - held : bytes;
    std::memcpy(c->data + held, inp, n);
    inp += n;
    bytes -= n;
    c->bitoff += static_cast<unsigned>(8 * n);
    if (c->bitoff == block_bits) {
      whirlpool_block(c, c->data, 1);
      c->bitoff = 0;
    }
  }
}

// Up to 8 bits, left-aligned in b, at bitoff; they never cross the block
// end. The bits after them stay zero, as the final relies on.
void append_bits(WHIRLPOOL_CTX* c, unsigned b, unsigned n) {
  unsigned at = c->bitoff / 8, r = c->bitoff % 8;
  if (r == 0) {
    c->data[at] = static_cast<unsigned char>(b);
  } else {
    c->data[at] = static_cast<unsigned char>(c->data[at] | (b >> r));
    if (r + n > 8) c->data[at + 1] = static_cast<unsigned char>(b << (8 - r));
  }
  c->bitoff += n;
  if (c->bitoff == block_bits) {
    whirlpool_block(c, c->data, 1);
    c->bitoff = 0;
  }
}

}  // namespace

// Adds to the 256-bit length, carrying on up the words. A size_t may be
// wider than a length word, so its high half is added one word up.
void whirlpool_count_bits(WHIRLPOOL_CTX* c, std::size_t bits) {
  auto wide = static_cast<std::uint64_t>(bits);
  std::uint64_t carry = 0;
  for (int i = 0; i < 8; ++i) {
    std::uint64_t add = i == 0 ? (wide & 0xffffffff) : i == 1 ? (wide >> 32) : 0;
    std::uint64_t sum = std::uint64_t{c->bitlen[i]} + add + carry;
    c->bitlen[i] = static_cast<std::uint32_t>(sum);
    carry = sum >> 32;
    if (carry == 0 && i >= 1) break;
  }
}

extern "C" int WHIRLPOOL_Init(WHIRLPOOL_CTX* c) {
  std::memset(c, 0, sizeof *c);
  return 1;
}

extern "C" void WHIRLPOOL_BitUpdate(WHIRLPOOL_CTX* c, const void* inp_, size_t bits) {
  auto* inp = static_cast<const unsigned char*>(inp_);
  whirlpool_count_bits(c, bits);
  // Position in the input, in bits from the most significant bit of the
  // first byte; the first (8 - bits mod 8) mod 8 of them are not message.
  std::size_t pos = (8 - bits % 8) % 8, end = pos + bits;
  while (pos < end) {
    if (c->bitoff % 8 == 0 && pos % 8 == 0) {
      append_bytes(c, inp + pos / 8, (end - pos) / 8);
      return;
    }
    // The bits up to the input's next byte boundary, short of the block end.
    std::size_t n = 8 - pos % 8;
    if (n > end - pos) n = end - pos;
    std::size_t room = block_bits - c->bitoff;
    if (n > room) n = room;
    unsigned b = static_cast<unsigned>(inp[pos / 8] << (pos % 8)) & 0xff;
    b &= 0xff00u >> n;
    append_bits(c, b, static_cast<unsigned>(n));
    pos += n;
  }
}

extern "C" int WHIRLPOOL_Update(WHIRLPOOL_CTX* c, const void* inp_, size_t bytes) {
  // 2^28 bytes a call, so that the bit count fits a 32-bit size.
  constexpr std::size_t chunk = std::size_t{1} << 28;
  auto* inp = static_cast<const unsigned char*>(inp_);
  for (; bytes >= chunk; bytes -= chunk, inp += chunk) WHIRLPOOL_BitUpdate(c, inp, chunk * 8);
  if (bytes != 0) WHIRLPOOL_BitUpdate(c, inp, bytes * 8);
  return 1;
}

extern "C" int WHIRLPOOL_Final(unsigned char* md, WHIRLPOOL_CTX* c) {
  unsigned at = c->bitoff / 8, r = c->bitoff % 8;
  if (r == 0) {
    c->data[at] = 0x80;
  } else {
    c->data[at] = static_cast<unsigned char>(c->data[at] | (0x80 >> r));
  }
  std::size_t n = at + 1;
  if (n > WHIRLPOOL_COUNTER) {
    std::memset(c->data + n, 0, 64 - n);
    whirlpool_block(c, c->data, 1);
    n = 0;
  }
  std::memset(c->data + n, 0, WHIRLPOOL_COUNTER - n);
  for (int i = 0; i < 8; ++i) tolv::store_be32(c->data + WHIRLPOOL_COUNTER + 4 * i, c->bitlen[7 - i]);
  whirlpool_block(c, c->data, 1);
  if (md == nullptr) return 0;
  std::memcpy(md, c->H.c, WHIRLPOOL_DIGEST_LENGTH);
  TOLVANE_cleanse(c, sizeof *c);
  return 1;
}

extern "C" unsigned char* WHIRLPOOL(const void* inp, size_t bytes, unsigned char* md) {
  return tolv::digest_oneshot<WHIRLPOOL_CTX>(WHIRLPOOL_Init, WHIRLPOOL_Update, WHIRLPOOL_Final,
                                             static_cast<const unsigned char*>(inp), bytes, md,
                                             *whirlpool_result);
}
