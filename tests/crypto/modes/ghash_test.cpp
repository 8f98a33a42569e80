// The portable GHASH against GCM's multiplication done one bit at a time,
// over values that reach every nibble position, word boundary and
// reduction entry.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "crypto/modes/ghash.h"

namespace {

using block = std::array<unsigned char, 16>;

// X times Y in GCM's field, bit by bit as SP 800-38D defines it.
block bitwise_product(const block& x, const block& y) {
  block z{}, v = y;
  for (int i = 0; i < 128; ++i) {
    if (x[i / 8] >> (7 - i % 8) & 1) {
      for (int j = 0; j < 16; ++j) z[j] ^= v[j];
    }
    const bool low_bit = v[15] & 1;
    for (int j = 15; j > 0; --j) v[j] = static_cast<unsigned char>(v[j] >> 1 | v[j - 1] << 7);
    v[0] >>= 1;
    if (low_bit) v[0] ^= 0xe1;
  }
  return z;
}

std::vector<block> pseudo_random_blocks(int count, std::uint32_t seed) {
  std::vector<block> blocks(count);
  for (auto& b : blocks) {
    for (auto& byte : b) {
      seed ^= seed << 13;
      seed ^= seed >> 17;
      seed ^= seed << 5;
      byte = static_cast<unsigned char>(seed >> 24);
    }
  }
  return blocks;
}

// Keys with the top bit, the bottom bit (reduced at once), all bits, and
// some pseudo-random ones.
std::vector<block> keys() {
  block top{}, bottom{}, ones;
  top[0] = 0x80;
  bottom[15] = 0x01;
  ones.fill(0xff);
  std::vector<block> k = {top, bottom, ones};
  for (const block& b : pseudo_random_blocks(6, 0x9e3779b9)) k.push_back(b);
  return k;
}

struct ghash_key {
  explicit ghash_key(const block& h) { gcm_init_4bit(Htable, h.data()); }
  GCM128_HTABLE_ENTRY Htable[16];
};

TEST(Ghash, MultiplicationIsTheFieldProduct) {
  std::vector<block> values;
  for (int bit = 0; bit < 128; ++bit) {
    block single{};
    single[bit / 8] = static_cast<unsigned char>(0x80 >> bit % 8);
    values.push_back(single);
  }
  block ones;
  ones.fill(0xff);
  values.push_back(ones);
  values.push_back(block{});
  for (const block& b : pseudo_random_blocks(16, 0x2545f491)) values.push_back(b);

  for (const block& h : keys()) {
    const ghash_key key(h);
    for (const block& x : values) {
      block xi = x;
      gcm_gmult_4bit(xi.data(), key.Htable);
      EXPECT_EQ(xi, bitwise_product(x, h)) << "value " << &x - values.data();
    }
  }
}

// Several blocks in one call, from an odd address: each block is XORed
// into the running value, which is then multiplied by H.
TEST(Ghash, BlocksFoldIntoTheRunningValue) {
  const std::vector<block> blocks = pseudo_random_blocks(9, 0x6a09e667);
  std::vector<unsigned char> input(1 + 16 * blocks.size());
  for (size_t i = 0; i < blocks.size(); ++i)
    std::copy(blocks[i].begin(), blocks[i].end(), input.begin() + 1 + 16 * i);
  const block start = pseudo_random_blocks(1, 0xbb67ae85)[0];

  for (const block& h : keys()) {
    const ghash_key key(h);
    block expected = start;
    for (size_t count = 0; count <= blocks.size(); ++count) {
      block xi = start;
      gcm_ghash_4bit(xi.data(), key.Htable, input.data() + 1, 16 * count);
      EXPECT_EQ(xi, expected) << count << " blocks";
      if (count == blocks.size()) break;
      for (int j = 0; j < 16; ++j) expected[j] ^= blocks[count][j];
      expected = bitwise_product(expected, h);
    }
  }
}

}  // namespace
