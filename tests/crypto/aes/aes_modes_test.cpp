/*
 * Checks the AES mode wrappers against fixed vectors and against one another. Hex text goes
 * through unhex into byte vectors, schedule() expands a key for one direction, and the wrapper's
 * output is compared with the expected bytes. Chaining calls advance the ivec they are given, so
 * tests that compare results start each run from a fresh value; bi-IGE is checked to leave its
 * ivec alone. The IGE tests also cover split calls, in-place use, odd addresses and calls that are
 * refused.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/vector_files.h"
#include "tolvane/aes.h"
#include "tolvane/modes.h"

namespace {

using qz_test::bytes;
using qz_test::unhex;

// The bit count comes from the key's length, so a 16-byte key asks for 128 bits. The check is
// EXPECT and not ASSERT because gtest's ASSERT macros return without a value and so cannot be used
// in a function that returns one.
AES_KEY schedule(const bytes& key, bool encrypt) {
  AES_KEY k;
  const int bits = static_cast<int>(key.size() * 8);
  EXPECT_EQ(encrypt ? AES_set_encrypt_key(key.data(), bits, &k)
                    : AES_set_decrypt_key(key.data(), bits, &k),
            0);
  return k;
}

// Shared by the tests below and const, so a test that has to alter the data takes a copy first.
const bytes sp_key = unhex("2b7e151628aed2a6abf7158809cf4f3c");
const bytes sp_iv = unhex("000102030405060708090a0b0c0d0e0f");
// Four blocks, 64 bytes. Shorter vectors use only the front of it.
const bytes sp_plain = unhex(
    "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
    "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");

// STREQ compares the characters; EXPECT_EQ on two char pointers would compare addresses.
TEST(AesWrappers, OptionsText) { EXPECT_STREQ(AES_options(), "aes(partial)"); }

// SP 800-38A, AES-128: each wrapper in both directions, with the
// schedule the direction needs.
TEST(AesWrappers, Sp800_38a) {
  const AES_KEY enc = schedule(sp_key, true), dec = schedule(sp_key, false);
  const bytes ecb = unhex("3ad77bb40d7a3660a89ecaf32466ef97");
  bytes out(16);
  // The ECB wrapper takes no length and handles one block, so only the first 16 bytes of sp_plain
  // are used.
  AES_ecb_encrypt(sp_plain.data(), out.data(), &enc, AES_ENCRYPT);
  EXPECT_EQ(out, ecb);
  // Anything but AES_ENCRYPT decrypts.
  for (int enc_flag : {AES_DECRYPT, 2}) {
    AES_ecb_encrypt(ecb.data(), out.data(), &dec, enc_flag);
    EXPECT_EQ(out, bytes(sp_plain.begin(), sp_plain.begin() + 16)) << enc_flag;
  }

  // The length of the cipher text decides how much each mode processes: 64 bytes for cbc, cfb128
  // and ofb, 18 bytes for cfb8 and 2 bytes for cfb1.
  const struct {
    const char* mode;
    const char* cipher;
  } cases[] = {
      {"cbc",
       "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
       "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7"},
      {"cfb128",
       "3b3fd92eb72dad20333449f8e83cfb4ac8a64537a0b3a93fcde3cdad9f1ce58b"
       "26751f67a3cbb140b1808cf187a4f4dfc04b05357c5d1c0eeac4c66f9ff7f2e6"},
      {"ofb",
       "3b3fd92eb72dad20333449f8e83cfb4a7789508d16918f03f53c52dac54ed825"
       "9740051e9c5fecf64344f7a82260edcc304c6528f659c77866a510d9c1d6ae5e"},
      {"cfb8", "3b79424c9c0dd436bace9e0ed4586a4f32b9"},
      {"cfb1", "68b3"},
  };
  for (const auto& c : cases) {
    const std::string mode = c.mode;
    const bytes cipher = unhex(c.cipher);
    const size_t n = cipher.size();
    for (int direction : {AES_ENCRYPT, AES_DECRYPT}) {
      // When encrypting, the input may be longer than n; the length argument keeps the call to the
      // matching prefix.
      const bytes& in = direction == AES_ENCRYPT ? sp_plain : cipher;
      // Made anew for each direction, since a call moves iv and num on and the second direction
      // has to start where the first did.
      bytes iv = sp_iv, result(n);
      int num = 0;
      if (mode == "cbc") {
        // AES_DECRYPT is zero, so direction also works as a condition. CBC is the one mode here
        // that runs the block cipher backwards to decrypt; the feedback modes below encrypt the
        // register in both directions and therefore take enc each time.
        AES_cbc_encrypt(in.data(), result.data(), n, direction ? &enc : &dec, iv.data(), direction);
      } else if (mode == "cfb128") {
        AES_cfb128_encrypt(in.data(), result.data(), n, &enc, iv.data(), &num, direction);
      } else if (mode == "ofb") {
        // There is no direction argument: OFB XORs the data with a key stream that does not depend
        // on it, so the same call encrypts and decrypts.
        AES_ofb128_encrypt(in.data(), result.data(), n, &enc, iv.data(), &num);
      } else if (mode == "cfb8") {
        AES_cfb8_encrypt(in.data(), result.data(), n, &enc, iv.data(), &num, direction);
      } else {
        // CFB1 counts its length in bits, so the 2-byte vector is passed as 16.
        AES_cfb1_encrypt(in.data(), result.data(), 8 * n, &enc, iv.data(), &num, direction);
      }
      // The first n bytes of the expected side. The cast is there because iterator arithmetic
      // takes a signed offset.
      const bytes want(
          direction == AES_ENCRYPT ? cipher.begin() : sp_plain.begin(),
          (direction == AES_ENCRYPT ? cipher.begin() : sp_plain.begin()) + static_cast<long>(n));
      EXPECT_EQ(result, want) << mode << " " << direction;
    }
  }
}

// RFC 3394 section 4.1 through the wrappers; unwrap takes the decryption
// schedule, and a changed bit leaves zeros.
TEST(AesWrappers, KeyWrap) {
  const bytes kek = unhex("000102030405060708090a0b0c0d0e0f");
  const bytes data = unhex("00112233445566778899aabbccddeeff");
  const bytes wrapped = unhex("1fa68b0a8112b447aef34bd8fb5a7b829d3e862371d2cfe5");
  AES_KEY enc = schedule(kek, true), dec = schedule(kek, false);
  bytes out(24);
  // The return value is the number of bytes produced: wrapping adds 8 bytes of check value, so 16
  // become 24 and unwrapping gives 16 back. The null IV selects the RFC's default one, as the
  // published result shows.
  EXPECT_EQ(AES_wrap_key(&enc, nullptr, out.data(), data.data(), 16), 24);
  EXPECT_EQ(out, wrapped);
  bytes back(16);
  EXPECT_EQ(AES_unwrap_key(&dec, nullptr, back.data(), wrapped.data(), 24), 16);
  EXPECT_EQ(back, data);
  bytes broken = wrapped;
  // Flips the low bit of one byte, 0x12 to 0x13, which is enough to make the integrity check fail
  // and the call return 0.
  broken[5] ^= 1;
  EXPECT_EQ(AES_unwrap_key(&dec, nullptr, back.data(), broken.data(), 24), 0);
  // back still held the key data from the successful unwrap, so zeros here prove that the failing
  // call cleared it.
  EXPECT_EQ(back, bytes(16));
}

// The two published IGE examples (AES-128, 32 bytes each).
TEST(AesIge, PublishedExamples) {
  const struct {
    const char *key, *iv, *plain, *cipher;
  } cases[] = {
      {"000102030405060708090a0b0c0d0e0f",
       "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
       "0000000000000000000000000000000000000000000000000000000000000000",
       "1a8519a6557be652e9da8e43da4ef4453cf456b4ca488aa383c79c98b34797cb"},
      {"5468697320697320616e20696d706c65",
       "6d656e746174696f6e206f6620494745206d6f646520666f72204f70656e5353",
       "99706487a1cde613bc6de0b6f24b1c7aa448c8b9c3403e3467a8cad89340f53b",
       "4c2e204c6574277320686f70652042656e20676f74206974207269676874210a"},
  };
  for (const auto& c : cases) {
    const bytes key = unhex(c.key), plain = unhex(c.plain), cipher = unhex(c.cipher);
    const AES_KEY enc = schedule(key, true), dec = schedule(key, false);
    // IGE needs two blocks of IV, 32 bytes: each output block is E(p ^ previous c) ^ previous p,
    // and the first block has no predecessors to take these from.
    bytes iv = unhex(c.iv), out(32);
    AES_ige_encrypt(plain.data(), out.data(), 32, &enc, iv.data(), AES_ENCRYPT);
    EXPECT_EQ(out, cipher) << c.key;
    // ivec carries the last ciphertext and plaintext blocks.
    EXPECT_EQ(bytes(iv.begin(), iv.begin() + 16), bytes(cipher.begin() + 16, cipher.end()));
    EXPECT_EQ(bytes(iv.begin() + 16, iv.end()), bytes(plain.begin() + 16, plain.end()));
    // Encryption has replaced the IV with its chaining state, so decryption needs the starting
    // value again.
    iv = unhex(c.iv);
    AES_ige_encrypt(cipher.data(), out.data(), 32, &dec, iv.data(), AES_DECRYPT);
    EXPECT_EQ(out, plain) << c.key;
  }
}

// One call of 64 bytes equals four calls of 16 with the same ivec, in
// place or not, at odd addresses or not; a zero ivec makes the first
// block plain AES.
TEST(AesIge, SplitCallsAlignmentAndInPlace) {
  const AES_KEY enc = schedule(sp_key, true), dec = schedule(sp_key, false);
  const bytes start_iv(32, 0);
  bytes whole(64), iv = start_iv;
  AES_ige_encrypt(sp_plain.data(), whole.data(), 64, &enc, iv.data(), AES_ENCRYPT);
  bytes first(16);
  AES_encrypt(sp_plain.data(), first.data(), &enc);
  EXPECT_EQ(bytes(whole.begin(), whole.begin() + 16), first);

  for (size_t offset : {size_t{0}, size_t{1}, size_t{3}}) {
    for (bool in_place : {false, true}) {
      // Each buffer is longer by the offset, so that the full 64 or 32 bytes still fit behind the
      // shifted start.
      bytes in_buffer(64 + offset), out_buffer(64 + offset), iv_buffer(32 + offset);
      unsigned char* in = in_buffer.data() + offset;
      unsigned char* out = in_place ? in : out_buffer.data() + offset;
      unsigned char* ivec = iv_buffer.data() + offset;
      std::memcpy(in, sp_plain.data(), 64);
      std::memset(ivec, 0, 32);
      // ivec is deliberately not reset between the four calls: it must carry the chain from one
      // block to the next for the result to equal the single call.
      for (size_t at = 0; at < 64; at += 16)
        AES_ige_encrypt(in + at, out + at, 16, &enc, ivec, AES_ENCRYPT);
      EXPECT_EQ(bytes(out, out + 64), whole) << offset << in_place;
      std::memset(ivec, 0, 32);
      // Decrypts in place in every round of the loop, whether or not the encryption did.
      AES_ige_encrypt(out, out, 64, &dec, ivec, AES_DECRYPT);
      EXPECT_EQ(bytes(out, out + 64), sp_plain) << offset << in_place;
    }
  }
}

// A call that breaks a precondition writes neither out nor ivec; length 0
// returns before anything is looked at.
TEST(AesIge, RefusedCallsWriteNothing) {
  const AES_KEY enc = schedule(sp_key, true);
  // The iv is 64 bytes because bi-IGE uses four blocks of it, where IGE uses two. The two fill
  // patterns are nonzero, so that cleared bytes would show up as well.
  bytes iv(64, 0x11), out(64, 0xee);
  const bytes iv_before = iv, out_before = out;
  // Each row breaks one rule: a length that is no multiple of 16, a direction other than 0 or 1,
  // or a null pointer.
  const struct {
    const unsigned char* in;
    unsigned char* out;
    size_t length;
    const AES_KEY* key;
    bool null_iv;
    int enc;
  } cases[] = {
      {sp_plain.data(), out.data(), 24, &enc, false, AES_ENCRYPT},
      {sp_plain.data(), out.data(), 33, &enc, false, AES_DECRYPT},
      {sp_plain.data(), out.data(), 32, &enc, false, 2},
      {sp_plain.data(), out.data(), 32, &enc, false, -1},
      {nullptr, out.data(), 32, &enc, false, AES_ENCRYPT},
      {sp_plain.data(), nullptr, 32, &enc, false, AES_ENCRYPT},
      {sp_plain.data(), out.data(), 32, nullptr, false, AES_ENCRYPT},
      {sp_plain.data(), out.data(), 32, &enc, true, AES_ENCRYPT},
  };
  for (const auto& c : cases) {
    unsigned char* ivec = c.null_iv ? nullptr : iv.data();
    AES_ige_encrypt(c.in, c.out, c.length, c.key, ivec, c.enc);
    AES_bi_ige_encrypt(c.in, c.out, c.length, c.key, c.key, ivec, c.enc);
    EXPECT_EQ(iv, iv_before) << c.length << " " << c.enc;
    EXPECT_EQ(out, out_before) << c.length << " " << c.enc;
  }
  // Null pointers and a bad direction together: the check is that the call returns at all.
  AES_ige_encrypt(nullptr, nullptr, 0, nullptr, nullptr, 7);
  // bi-IGE refuses overlapping buffers, in place included.
  bytes buffer = sp_plain;
  AES_bi_ige_encrypt(buffer.data(), buffer.data(), 64, &enc, &enc, iv.data(), AES_ENCRYPT);
  // Input covers bytes 0 to 31 and output 16 to 47, so they share one block.
  AES_bi_ige_encrypt(buffer.data(), buffer.data() + 16, 32, &enc, &enc, iv.data(), AES_ENCRYPT);
  EXPECT_EQ(buffer, sp_plain);
}

// bi-IGE: key2 plays no part, decryption restores the plaintext, and a
// change of the last plaintext byte reaches the first output block.
TEST(AesIge, BiIge) {
  const AES_KEY enc = schedule(sp_key, true), dec = schedule(sp_key, false);
  const AES_KEY other = schedule(unhex("ffeeddccbbaa99887766554433221100"), true);
  bytes iv(64);
  for (size_t i = 0; i < iv.size(); ++i) iv[i] = static_cast<unsigned char>(i);
  const bytes iv_before = iv;
  bytes a(64), b(64), back(64);
  AES_bi_ige_encrypt(sp_plain.data(), a.data(), 64, &enc, &enc, iv.data(), AES_ENCRYPT);
  AES_bi_ige_encrypt(sp_plain.data(), b.data(), 64, &enc, &other, iv.data(), AES_ENCRYPT);
  EXPECT_EQ(a, b);
  EXPECT_EQ(iv, iv_before);
  // Decryption gets the unrelated key2 as well, so it must ignore that argument too.
  AES_bi_ige_encrypt(a.data(), back.data(), 64, &dec, &other, iv.data(), AES_DECRYPT);
  EXPECT_EQ(back, sp_plain);

  bytes changed = sp_plain;
  // Chaining that ran only forwards could not carry this change from the fourth block back to the
  // first, so a different first block shows the backward pass at work.
  changed.back() ^= 1;
  AES_bi_ige_encrypt(changed.data(), b.data(), 64, &enc, &enc, iv.data(), AES_ENCRYPT);
  EXPECT_NE(bytes(a.begin(), a.begin() + 16), bytes(b.begin(), b.begin() + 16));
}

}  // namespace
