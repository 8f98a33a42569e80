/*
 * Checks CRYPTO_ofb128_encrypt over AES against the published OFB bytes, for whole messages, an
 * empty one and pieces that end inside a block. Between calls the state lives in the caller's IV
 * buffer and num, the bytes already used of the current keystream block, so the two must be
 * carried on together.
 */
#include <gtest/gtest.h>

#include "crypto/modes/aes_functions.h"
#include "crypto/modes/sp800_38a.h"

namespace {

using qz_test::bytes;

TEST(Ofb, Sp800_38aAndInverse) {
  const AES_KEY key = aes_modes::encryption_key(sp800_38a::key);
  bytes iv = sp800_38a::iv, out(64);
  int num = 0;
  CRYPTO_ofb128_encrypt(sp800_38a::plaintext.data(), out.data(), 64, &key, iv.data(), &num,
                        aes_modes::encrypt_block);
  EXPECT_EQ(out, sp800_38a::ofb);
  // The first call advanced iv, so repeating the keystream needs the starting value; num is
  // already 0 after four whole blocks. A second XOR with that keystream, here in place, restores
  // the plaintext.
  iv = sp800_38a::iv;
  CRYPTO_ofb128_encrypt(out.data(), out.data(), 64, &key, iv.data(), &num,
                        aes_modes::encrypt_block);
  EXPECT_EQ(out, sp800_38a::plaintext);
}

TEST(Ofb, ZeroLengthChangesNothing) {
  const AES_KEY key = aes_modes::encryption_key(sp800_38a::key);
  bytes iv = sp800_38a::iv, out(16, 0x5f);
  int num = 0;
  CRYPTO_ofb128_encrypt(sp800_38a::plaintext.data(), out.data(), 0, &key, iv.data(), &num,
                        aes_modes::encrypt_block);
  EXPECT_EQ(iv, sp800_38a::iv);
  EXPECT_EQ(out, bytes(16, 0x5f));
  EXPECT_EQ(num, 0);
}

// 37 bytes in one call, or as 5, 16 and 16 carrying ivec and num, at odd
// or aligned addresses: the same bytes and num 5.
TEST(Ofb, SplitCallsAndAlignment) {
  const AES_KEY key = aes_modes::encryption_key(sp800_38a::key);
  const bytes expected(sp800_38a::ofb.begin(), sp800_38a::ofb.begin() + 37);
  for (size_t offset : {0, 1, 2}) {
    for (bool split : {false, true}) {
      bytes in_buffer(41), out_buffer(42), iv_buffer(20);
      unsigned char* in = in_buffer.data() + offset;
      // One byte past the input's offset, so input and output differ in alignment; the largest
      // case ends at 3 + 37 = 40 of 42 bytes.
      unsigned char* out = out_buffer.data() + offset + 1;
      unsigned char* iv = iv_buffer.data() + offset;
      std::copy(sp800_38a::plaintext.begin(), sp800_38a::plaintext.begin() + 37, in);
      std::copy(sp800_38a::iv.begin(), sp800_38a::iv.end(), iv);
      int num = 0;
      if (split) {
        // After the 5, each 16 leaves num at (5 + 16) % 16 = 5, so both later pieces straddle two
        // keystream blocks.
        for (size_t done = 0; size_t piece : {5, 16, 16}) {
          CRYPTO_ofb128_encrypt(in + done, out + done, piece, &key, iv, &num,
                                aes_modes::encrypt_block);
          done += piece;
        }
      } else {
        CRYPTO_ofb128_encrypt(in, out, 37, &key, iv, &num, aes_modes::encrypt_block);
      }
      EXPECT_EQ(bytes(out, out + 37), expected) << offset << split;
      EXPECT_EQ(num, 5);
    }
  }
}

}  // namespace
