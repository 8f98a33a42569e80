/*
 * Checks CBC encryption and decryption against the SP 800-38A vectors, using the AES block
 * functions from aes_functions.h. Both calls overwrite the ivec they are given with the last
 * ciphertext block. That lets a message continue over several calls, and it is why the tests
 * restore the IV before starting another one. The later tests cover zero and partial lengths,
 * unaligned addresses and in-place work.
 */
#include <gtest/gtest.h>

#include "crypto/modes/aes_functions.h"
#include "crypto/modes/sp800_38a.h"

namespace {

using qz_test::bytes;

TEST(Cbc, Sp800_38aEncryptAndDecrypt) {
  const AES_KEY enc = aes_modes::encryption_key(sp800_38a::key);
  const AES_KEY dec = aes_modes::decryption_key(sp800_38a::key);
  bytes iv = sp800_38a::iv, out(64);
  CRYPTO_cbc128_encrypt(sp800_38a::plaintext.data(), out.data(), 64, &enc, iv.data(),
                        aes_modes::encrypt_block);
  EXPECT_EQ(out, sp800_38a::cbc);
  EXPECT_EQ(iv, bytes(sp800_38a::cbc.end() - 16, sp800_38a::cbc.end()));

  // The encryption left the last ciphertext block in iv, so the starting value must be put back
  // before decrypting.
  iv = sp800_38a::iv;
  CRYPTO_cbc128_decrypt(sp800_38a::cbc.data(), out.data(), 64, &dec, iv.data(),
                        aes_modes::decrypt_block);
  EXPECT_EQ(out, sp800_38a::plaintext);
  EXPECT_EQ(iv, bytes(sp800_38a::cbc.end() - 16, sp800_38a::cbc.end()));
}

TEST(Cbc, ZeroLengthTouchesNothing) {
  const AES_KEY enc = aes_modes::encryption_key(sp800_38a::key);
  // The fill value makes any write to the output visible.
  bytes iv = sp800_38a::iv, out(16, 0x77);
  CRYPTO_cbc128_encrypt(sp800_38a::plaintext.data(), out.data(), 0, &enc, iv.data(),
                        aes_modes::encrypt_block);
  CRYPTO_cbc128_decrypt(sp800_38a::cbc.data(), out.data(), 0, &enc, iv.data(),
                        aes_modes::decrypt_block);
  EXPECT_EQ(out, bytes(16, 0x77));
  EXPECT_EQ(iv, sp800_38a::iv);
}

// A partial tail is padded with zeros on encryption and writes a whole
// block; decrypting the same bytes with the short length writes only the
// tail but leaves the whole last ciphertext block in ivec.
TEST(Cbc, PartialTail) {
  const AES_KEY enc = aes_modes::encryption_key(sp800_38a::key);
  const AES_KEY dec = aes_modes::decryption_key(sp800_38a::key);
  // out holds 32 bytes for a length of 20, because the 4-byte tail is written as a whole block.
  bytes iv = sp800_38a::iv, out(32);
  CRYPTO_cbc128_encrypt(sp800_38a::plaintext.data(), out.data(), 20, &enc, iv.data(),
                        aes_modes::encrypt_block);
  EXPECT_EQ(bytes(out.begin(), out.begin() + 16),
            bytes(sp800_38a::cbc.begin(), sp800_38a::cbc.begin() + 16));
  // Rebuilds the second ciphertext block by hand: 4 plaintext bytes and 12 zeros, XORed with the
  // first ciphertext block and then encrypted.
  bytes second(16, 0);
  std::copy(sp800_38a::plaintext.begin() + 16, sp800_38a::plaintext.begin() + 20, second.begin());
  for (int i = 0; i < 16; ++i) second[i] ^= out[i];
  AES_encrypt(second.data(), second.data(), &enc);
  EXPECT_EQ(bytes(out.begin() + 16, out.end()), second);
  EXPECT_EQ(iv, second);

  for (bool in_place : {false, true}) {
    // Copied anew in each round, since the in-place run overwrites its ciphertext.
    bytes buffer = out, plain(32, 0xcc);
    unsigned char* target = in_place ? buffer.data() : plain.data();
    iv = sp800_38a::iv;
    // The length is 20, but all 32 ciphertext bytes must be present: the 4 tail bytes can only be
    // recovered by decrypting the whole second block.
    CRYPTO_cbc128_decrypt(buffer.data(), target, 20, &dec, iv.data(), aes_modes::decrypt_block);
    EXPECT_EQ(bytes(target, target + 20),
              bytes(sp800_38a::plaintext.begin(), sp800_38a::plaintext.begin() + 20));
    // Checked for separate buffers only; in place, the bytes after the tail started out as
    // ciphertext, not as the fill value.
    if (!in_place) EXPECT_EQ(bytes(plain.begin() + 20, plain.end()), bytes(12, 0xcc));
    EXPECT_EQ(iv, second) << in_place;
  }
}

// Whole blocks split over calls, in place or between separate buffers, at
// odd addresses or aligned: always the one-call result.
TEST(Cbc, SplitCallsAlignmentAndInPlace) {
  const AES_KEY enc = aes_modes::encryption_key(sp800_38a::key);
  const AES_KEY dec = aes_modes::decryption_key(sp800_38a::key);
  for (size_t offset : {0, 1, 3}) {
    for (bool in_place : {false, true}) {
      // The four spare bytes are just enough for the largest shift of the output, offset 3 plus 1.
      bytes in_buffer(64 + 4), out_buffer(64 + 4), iv_buffer(16 + 4);
      unsigned char* in = in_buffer.data() + offset;
      // The extra 1 gives input and output different alignments when they are separate.
      unsigned char* out = in_place ? in : out_buffer.data() + offset + 1;
      unsigned char* iv = iv_buffer.data() + offset;

      std::copy(sp800_38a::plaintext.begin(), sp800_38a::plaintext.end(), in);
      std::copy(sp800_38a::iv.begin(), sp800_38a::iv.end(), iv);
      // The pieces add up to 64 bytes, and iv carries the chain from one call to the next, so it
      // must not be reset inside the loop.
      for (size_t done = 0; size_t piece : {16, 32, 16}) {
        CRYPTO_cbc128_encrypt(in + done, out + done, piece, &enc, iv, aes_modes::encrypt_block);
        done += piece;
      }
      EXPECT_EQ(bytes(out, out + 64), sp800_38a::cbc) << offset << in_place;

      // Both buffers are refilled because encryption changed iv and, in place, also replaced the
      // plaintext.
      std::copy(sp800_38a::cbc.begin(), sp800_38a::cbc.end(), in);
      std::copy(sp800_38a::iv.begin(), sp800_38a::iv.end(), iv);
      // Split differently from the encryption, to show that the piece sizes of the two directions
      // need not match.
      for (size_t done = 0; size_t piece : {32, 16, 16}) {
        CRYPTO_cbc128_decrypt(in + done, out + done, piece, &dec, iv, aes_modes::decrypt_block);
        done += piece;
      }
      EXPECT_EQ(bytes(out, out + 64), sp800_38a::plaintext) << offset << in_place;
      EXPECT_EQ(bytes(iv, iv + 16), bytes(sp800_38a::cbc.end() - 16, sp800_38a::cbc.end()));
    }
  }
}

}  // namespace
