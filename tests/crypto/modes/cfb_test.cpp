/*
 * Checks CFB with 128, 8 and 1 bits of feedback, first against known vectors and then for how
 * calls may be cut and placed. Both directions pass the encryption schedule and encrypt_block,
 * because CFB decryption XORs the same keystream and just feeds back its input instead of its
 * output. The calls advance ivec, and the 128-bit form also num, so a test restores the IV to
 * begin a new message and leaves both alone to continue one.
 */
#include <gtest/gtest.h>

#include "crypto/modes/aes_functions.h"
#include "crypto/modes/sp800_38a.h"

namespace {

using qz_test::bytes;
using qz_test::unhex;

TEST(Cfb, Sp800_38aCfb128Cfb8Cfb1) {
  const AES_KEY key = aes_modes::encryption_key(sp800_38a::key);
  const auto block = aes_modes::encrypt_block;
  for (int enc : {1, 0}) {
    const bytes& in128 = enc ? sp800_38a::plaintext : sp800_38a::cfb128;
    bytes iv = sp800_38a::iv, out(64);
    // num is the position inside the current keystream block. The 64 bytes below are four whole
    // blocks, so it returns to 0 and can be handed on to the next two forms.
    int num = 0;
    CRYPTO_cfb128_encrypt(in128.data(), out.data(), 64, &key, iv.data(), &num, enc, block);
    EXPECT_EQ(out, enc ? sp800_38a::cfb128 : sp800_38a::plaintext);
    EXPECT_EQ(num, 0);

    const bytes plain8(sp800_38a::plaintext.begin(), sp800_38a::plaintext.begin() + 18);
    iv = sp800_38a::iv;
    out.assign(18, 0);
    CRYPTO_cfb128_8_encrypt((enc ? plain8 : sp800_38a::cfb8).data(), out.data(), 18, &key,
                            iv.data(), &num, enc, block);
    EXPECT_EQ(out, enc ? sp800_38a::cfb8 : plain8);

    iv = sp800_38a::iv;
    out.assign(2, 0);
    // This form takes its length in bits: 16 bits fill two bytes, which is why out shrinks to 2
    // and just two plaintext bytes are compared.
    CRYPTO_cfb128_1_encrypt((enc ? sp800_38a::plaintext : sp800_38a::cfb1).data(), out.data(), 16,
                            &key, iv.data(), &num, enc, block);
    EXPECT_EQ(out, enc ? sp800_38a::cfb1
                       : bytes(sp800_38a::plaintext.begin(), sp800_38a::plaintext.begin() + 2));
  }
}

// Bit strings of the CFB1 files, most significant bit first.
bytes pack_bits(const std::string& bits) {
  bytes out((bits.size() + 7) / 8, 0);
  for (size_t i = 0; i < bits.size(); ++i) {
    // Character 9 lands in byte 1 under the mask 0x80 >> 1 = 0x40; unused low bits of the last
    // byte stay zero.
    if (bits[i] == '1') out[i / 8] |= static_cast<unsigned char>(0x80 >> (i % 8));
  }
  return out;
}

TEST(Cfb, CavpCfb1AndCfb8Files) {
  int checked = 0;
  for (const char* mode : {"CFB1", "CFB8"}) {
    for (const char* size : {"128", "192", "256"}) {
      const std::string name = std::string("cavp/ciphers/AES/CFB/") + mode + "MMT" + size + ".rsp";
      for (const auto& r : qz_test::nist_records(name)) {
        const bool one_bit = mode[3] == '1';
        const int enc = r.at("SECTION") == "ENCRYPT";
        const bytes plain = one_bit ? pack_bits(r.at("PLAINTEXT")) : unhex(r.at("PLAINTEXT"));
        const bytes cipher = one_bit ? pack_bits(r.at("CIPHERTEXT")) : unhex(r.at("CIPHERTEXT"));
        // For CFB1 the length counts characters of the bit string; plain.size() would give packed
        // bytes, 2 for a 10-bit message.
        const size_t length = one_bit ? r.at("PLAINTEXT").size() : plain.size();
        const AES_KEY key = aes_modes::encryption_key(unhex(r.at("KEY")));
        bytes iv = unhex(r.at("IV")), out(plain.size(), 0);
        int num = 0;
        const bytes& in = enc ? plain : cipher;
        if (one_bit) {
          CRYPTO_cfb128_1_encrypt(in.data(), out.data(), length, &key, iv.data(), &num, enc,
                                  aes_modes::encrypt_block);
        } else {
          CRYPTO_cfb128_8_encrypt(in.data(), out.data(), length, &key, iv.data(), &num, enc,
                                  aes_modes::encrypt_block);
        }
        EXPECT_EQ(out, enc ? cipher : plain)
            << name << " " << r.at("SECTION") << " " << r.at("COUNT");
        ++checked;
      }
    }
  }
  // A fixed total makes the test fail when the files yield too few records, instead of passing
  // with nothing compared.
  EXPECT_EQ(checked, 120);
}

// One call of 37 bytes equals calls of 1, 15, 5 and 16 carrying ivec and
// num, in both directions, aligned or at odd addresses, in place or not.
TEST(Cfb, Cfb128SplitCallsAndAlignment) {
  const AES_KEY key = aes_modes::encryption_key(sp800_38a::key);
  const bytes message(sp800_38a::plaintext.begin(), sp800_38a::plaintext.begin() + 37);
  bytes reference(37), iv = sp800_38a::iv;
  int num = 0;
  CRYPTO_cfb128_encrypt(message.data(), reference.data(), 37, &key, iv.data(), &num, 1,
                        aes_modes::encrypt_block);
  EXPECT_EQ(reference, bytes(sp800_38a::cfb128.begin(), sp800_38a::cfb128.begin() + 37));
  EXPECT_EQ(num, 5);

  for (size_t offset : {0, 1, 2}) {
    for (int enc : {1, 0}) {
      bytes in_buffer(41), iv_buffer(20);
      unsigned char* in = in_buffer.data() + offset;
      unsigned char* ivp = iv_buffer.data() + offset;
      const bytes& source = enc ? message : reference;
      std::copy(source.begin(), source.end(), in);
      std::copy(sp800_38a::iv.begin(), sp800_38a::iv.end(), ivp);
      num = 0;
      // num goes 1, 0, 5, 5 over the four pieces, so the last one starts inside a block and spends
      // 11 leftover keystream bytes first.
      for (size_t done = 0; size_t piece : {1, 15, 5, 16}) {
        CRYPTO_cfb128_encrypt(in + done, in + done, piece, &key, ivp, &num, enc,
                              aes_modes::encrypt_block);
        done += piece;
      }
      EXPECT_EQ(bytes(in, in + 37), enc ? reference : message) << offset << enc;
      EXPECT_EQ(num, 5);
    }
  }
}

// Only the bits asked for are written: three bits touch the top three
// bits of the first output byte.
TEST(Cfb, Cfb1WritesOnlyItsBits) {
  const AES_KEY key = aes_modes::encryption_key(sp800_38a::key);
  // 0x15 is 00010101: the top three bits are clear and the low five hold a pattern that must
  // survive. num starts at 7 to show that this form leaves it alone.
  bytes iv = sp800_38a::iv, out = {0x15, 0xaa};
  int num = 7;
  CRYPTO_cfb128_1_encrypt(sp800_38a::plaintext.data(), out.data(), 3, &key, iv.data(), &num, 1,
                          aes_modes::encrypt_block);
  EXPECT_EQ(out[0] & 0x1f, 0x15);
  EXPECT_EQ(out[0] & 0xe0, sp800_38a::cfb1[0] & 0xe0);
  EXPECT_EQ(out[1], 0xaa);
  EXPECT_EQ(num, 7);
}

}  // namespace
