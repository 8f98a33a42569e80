#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "crypto/aes/aes_block.h"
#include "crypto/modes/blocks128.h"
#include "support/vector_files.h"
#include "tolvane/aes.h"
#include "tolvane/modes.h"

namespace {

using qz_test::bytes;

// The last four bytes as a big-endian counter, wrapping within them.
void increment_counter32(unsigned char block[16]) {
  for (int i = 15; i >= 12; --i) {
    if (++block[i] != 0) return;
  }
}

// The multi-block routines against one AES_encrypt or AES_decrypt per
// block, for every count from 1 to 9 blocks (each grouping of fours, twos
// and ones) and counts around the groups of counter mode and CBC
// decryption, at aligned and odd addresses and in place. The counter
// starts three below a 32-bit wrap, so that runs of four or more cross it
// without carrying into the prefix.
TEST(AesMultiBlock, EqualsTheSingleBlockRoutines) {
  for (const int bits : {128, 192, 256}) {
    unsigned char key_bytes[32];
    for (int i = 0; i < 32; ++i) key_bytes[i] = static_cast<unsigned char>(i * 7 + bits);
    AES_KEY enc, dec;
    ASSERT_EQ(AES_set_encrypt_key(key_bytes, bits, &enc), 0);
    ASSERT_EQ(AES_set_decrypt_key(key_bytes, bits, &dec), 0);
    for (const size_t count : {1, 2, 3, 4, 5, 6, 7, 8, 9, 31, 32, 33, 70}) {
      const size_t n = 16 * count;
      for (const size_t offset : {size_t{0}, size_t{1}, size_t{3}}) {
        const std::string where = std::to_string(bits) + " bits, " + std::to_string(count) +
                                  " blocks at offset " + std::to_string(offset);
        bytes in_buf(n + 4), out_buf(n + 4);
        unsigned char* in = in_buf.data() + offset;
        unsigned char* out = out_buf.data() + offset;
        for (size_t i = 0; i < n; ++i) in[i] = static_cast<unsigned char>(i * 31 + count);
        const bytes input(in, in + n);

        bytes expect(n);
        for (size_t b = 0; b < n; b += 16) AES_encrypt(in + b, expect.data() + b, &enc);
        aes::encrypt_blocks(in, out, count, &enc);
        EXPECT_EQ(bytes(out, out + n), expect) << "ECB encryption, " << where;
        for (size_t b = 0; b < n; b += 16) AES_decrypt(in + b, expect.data() + b, &dec);
        aes::decrypt_blocks(in, out, count, &dec);
        EXPECT_EQ(bytes(out, out + n), expect) << "ECB decryption, " << where;
        bytes same = input;
        aes::decrypt_blocks(same.data(), same.data(), count, &dec);
        EXPECT_EQ(same, expect) << "ECB decryption in place, " << where;

        unsigned char ivec[16];
        for (int i = 0; i < 16; ++i) ivec[i] = static_cast<unsigned char>(0xa0 + i);
        ivec[12] = ivec[13] = ivec[14] = 0xff;
        ivec[15] = 0xfd;
        unsigned char counter[16];
        std::memcpy(counter, ivec, 16);
        for (size_t b = 0; b < n; b += 16) {
          unsigned char stream[16];
          AES_encrypt(counter, stream, &enc);
          for (int i = 0; i < 16; ++i) expect[b + i] = in[b + i] ^ stream[i];
          increment_counter32(counter);
        }
        aes::ctr32_encrypt_blocks(in, out, count, &enc, ivec);
        EXPECT_EQ(bytes(out, out + n), expect) << "CTR, " << where;
        same = input;
        aes::ctr32_encrypt_blocks(same.data(), same.data(), count, &enc, ivec);
        EXPECT_EQ(same, expect) << "CTR in place, " << where;

        // CBC in both directions against the generic routine, also with a
        // partial tail after the whole blocks (encryption pads it to a
        // whole block).
        for (const int enc_flag : {AES_ENCRYPT, AES_DECRYPT}) {
          const AES_KEY* schedule = enc_flag == AES_ENCRYPT ? &enc : &dec;
          const char* direction = enc_flag == AES_ENCRYPT ? "CBC encryption" : "CBC decryption";
          for (const size_t len : {n, n - 5}) {
            const size_t written = enc_flag == AES_ENCRYPT ? (len + 15) / 16 * 16 : len;
            unsigned char ref_iv[16], iv[16];
            std::memcpy(ref_iv, ivec, 16);
            std::memcpy(iv, ivec, 16);
            if (enc_flag == AES_ENCRYPT) {
              CRYPTO_cbc128_encrypt(in, expect.data(), len, schedule, ref_iv, aes::encrypt_block);
            } else {
              CRYPTO_cbc128_decrypt(in, expect.data(), len, schedule, ref_iv, aes::decrypt_block);
            }
            const bytes expect_written(expect.begin(), expect.begin() + written);
            AES_cbc_encrypt(in, out, len, schedule, iv, enc_flag);
            EXPECT_EQ(bytes(out, out + written), expect_written)
                << direction << " of " << len << " bytes, " << where;
            EXPECT_EQ(bytes(iv, iv + 16), bytes(ref_iv, ref_iv + 16))
                << direction << " IV, " << where;
            same = input;
            std::memcpy(iv, ivec, 16);
            AES_cbc_encrypt(same.data(), same.data(), len, schedule, iv, enc_flag);
            EXPECT_EQ(bytes(same.begin(), same.begin() + written), expect_written)
                << direction << " in place, " << where;
          }
        }
      }
    }
  }
}

// Runs whose input or output comes up to the end of a page at an aligned
// or odd address, or crosses it, where the word accesses of 32-bit
// PowerPC give way to byte accesses: ECB both ways, counter mode and CBC
// encryption against the block routines on aligned copies.
TEST(AesMultiBlock, RunsAtAPageEnd) {
  unsigned char key_bytes[16];
  for (int i = 0; i < 16; ++i) key_bytes[i] = static_cast<unsigned char>(0x30 + i);
  AES_KEY enc, dec;
  AES_set_encrypt_key(key_bytes, 128, &enc);
  AES_set_decrypt_key(key_bytes, 128, &dec);
  constexpr size_t page = 4096, count = 5, n = 16 * count;
  bytes input(n);
  for (size_t i = 0; i < n; ++i) input[i] = static_cast<unsigned char>(i * 11 + 5);
  unsigned char ivec[16];
  for (int i = 0; i < 16; ++i) ivec[i] = static_cast<unsigned char>(0x70 + i);

  bytes ecb_enc(n), ecb_dec(n), ctr(n), cbc(n);
  unsigned char counter[16], chain[16];
  std::memcpy(counter, ivec, 16);
  std::memcpy(chain, ivec, 16);
  for (size_t b = 0; b < n; b += 16) {
    AES_encrypt(input.data() + b, ecb_enc.data() + b, &enc);
    AES_decrypt(input.data() + b, ecb_dec.data() + b, &dec);
    unsigned char stream[16];
    AES_encrypt(counter, stream, &enc);
    for (int i = 0; i < 16; ++i) ctr[b + i] = input[b + i] ^ stream[i];
    increment_counter32(counter);
    for (int i = 0; i < 16; ++i) chain[i] ^= input[b + i];
    AES_encrypt(chain, chain, &enc);
    std::memcpy(cbc.data() + b, chain, 16);
  }

  std::unique_ptr<unsigned char, decltype(&std::free)> pages(
      static_cast<unsigned char*>(std::aligned_alloc(page, 3 * page)), &std::free);
  for (const size_t in_offset : {page - n, page - n - 1, page - n + 1, page - n + 3}) {
    for (const size_t out_offset : {2 * page - n, 2 * page - n - 3, 2 * page - n + 5}) {
      unsigned char* in = pages.get() + in_offset;
      unsigned char* out = pages.get() + out_offset;
      const std::string where = std::to_string(in_offset) + " -> " + std::to_string(out_offset);
      std::memcpy(in, input.data(), n);
      aes::encrypt_blocks(in, out, count, &enc);
      EXPECT_EQ(bytes(out, out + n), ecb_enc) << "ECB encryption, " << where;
      aes::decrypt_blocks(in, out, count, &dec);
      EXPECT_EQ(bytes(out, out + n), ecb_dec) << "ECB decryption, " << where;
      aes::ctr32_encrypt_blocks(in, out, count, &enc, ivec);
      EXPECT_EQ(bytes(out, out + n), ctr) << "CTR, " << where;
      unsigned char iv[16];
      std::memcpy(iv, ivec, 16);
      AES_cbc_encrypt(in, out, n, &enc, iv, AES_ENCRYPT);
      EXPECT_EQ(bytes(out, out + n), cbc) << "CBC encryption, " << where;
      EXPECT_EQ(bytes(iv, iv + 16), bytes(cbc.end() - 16, cbc.end())) << "CBC IV, " << where;
    }
  }
}

// XTS with the data key's cipher over runs of blocks against the
// block-at-a-time routine: every unit length from one block to eighteen
// blocks and a partial one, so that the groups meet the stealing at each
// offset.
TEST(AesMultiBlock, XtsRunsEqualTheBlockPath) {
  unsigned char key1[16], key2[16], iv[16];
  for (int i = 0; i < 16; ++i) {
    key1[i] = static_cast<unsigned char>(i);
    key2[i] = static_cast<unsigned char>(0x40 + 3 * i);
    iv[i] = static_cast<unsigned char>(0x90 ^ i);
  }
  AES_KEY enc, dec, tweak;
  AES_set_encrypt_key(key1, 128, &enc);
  AES_set_decrypt_key(key1, 128, &dec);
  AES_set_encrypt_key(key2, 128, &tweak);
  const XTS128_CONTEXT enc_ctx = {&enc, &tweak, aes::encrypt_block, aes::encrypt_block};
  const XTS128_CONTEXT dec_ctx = {&dec, &tweak, aes::decrypt_block, aes::encrypt_block};
  for (size_t len = 16; len <= 16 * 19; ++len) {
    bytes in(len), expect(len), out(len);
    for (size_t i = 0; i < len; ++i) in[i] = static_cast<unsigned char>(i * 13 + len);
    for (const int direction : {1, 0}) {
      const XTS128_CONTEXT* ctx = direction ? &enc_ctx : &dec_ctx;
      ASSERT_EQ(CRYPTO_xts128_encrypt(ctx, iv, in.data(), expect.data(), len, direction), 0);
      ASSERT_EQ(xts128_crypt(ctx, direction ? aes::encrypt_blocks : aes::decrypt_blocks, iv,
                             in.data(), out.data(), len, direction),
                0);
      EXPECT_EQ(out, expect) << len << " bytes, direction " << direction;
      bytes same = in;
      xts128_crypt(ctx, direction ? aes::encrypt_blocks : aes::decrypt_blocks, iv, same.data(),
                   same.data(), len, direction);
      EXPECT_EQ(same, expect) << len << " bytes in place, direction " << direction;
    }
  }
}

}  // namespace
