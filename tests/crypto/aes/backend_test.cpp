/*
 * Checks how an AES back end is chosen from the processor capability word, and that whichever one
 * is chosen computes the same as the portable AES. The selection tests overwrite the process-wide
 * word, ask aes_select_backend() again and call through the table it returns. Where the
 * vector-permutation code is built, the Vpaes tests call it directly and compare blocks, runs,
 * counter mode, CBC and the schedule with the portable routines. Each implementation has to be
 * used with schedules from its own key setup.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "crypto/aes/aes_backend.h"
#include "crypto/ppc_arch.h"
#include "support/opener_fixture.h"
#include "support/processor_model.h"
#include "support/vector_files.h"
#ifdef QZ_PPC_ASM
#include "crypto/aes/vpaes.h"
#endif

namespace {

using qz_test::bytes;
using qz_test::unhex;

class AesBackend : public qz_test::OpenerTest {};

// The capability word is read at every choice: AltiVec selects the
// vector-permutation form where it is built, anything else the portable
// one; the POWER8 bit alone selects nothing of its own.
TEST_F(AesBackend, ChoiceFollowsTheCapabilityWord) {
  // The word is shared by the whole process, so the value found here is put back after the table
  // has run.
  const std::uint32_t saved = *TOLVANE_ppccap_P;
#ifdef QZ_PPC_ASM
  // A std::string, so that the comparison with the back end's name is by content and not by
  // address.
  const std::string with_altivec = "vpaes";
#else
  const std::string with_altivec = "portable";
#endif
  const struct {
    std::uint32_t word;
    std::string backend;
  } cases[] = {
      {0, "portable"},
      {PPC_FPU | PPC_FPU64, "portable"},
      {PPC_CRYPTO207, "portable"},
      {PPC_ALTIVEC, with_altivec},
      {PPC_ALTIVEC | PPC_CRYPTO207 | PPC_FPU, with_altivec},
  };
  for (const auto& c : cases) {
    *TOLVANE_ppccap_P = c.word;
    EXPECT_EQ(aes_select_backend().name, c.backend) << c.word;
  }
  *TOLVANE_ppccap_P = saved;
}

// Every back end through its table: FIPS-197 appendix C both ways, and
// CBC of 1 to 20 blocks at odd addresses and in place, against the
// portable routines. On a build without vector back ends this checks the
// portable entry alone.
TEST_F(AesBackend, EveryBackendAgreesWithThePortableAes) {
  const std::uint32_t saved = *TOLVANE_ppccap_P;
  const bytes plain = unhex("00112233445566778899aabbccddeeff");
  const struct {
    const char *key, *cipher;
  } fips197[] = {
      {"000102030405060708090a0b0c0d0e0f", "69c4e0d86a7b0430d8cdb78070b4c55a"},
      {"000102030405060708090a0b0c0d0e0f1011121314151617", "dda97ca4864cdfe06eaf70a0ec0d7191"},
      {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
       "8ea2b7ca516745bfeafc49904b496089"},
  };
  // Zero selects the portable entry. The AltiVec bit selects the vector form where it is built and
  // the portable entry once more where it is not.
  for (std::uint32_t word : {0u, static_cast<std::uint32_t>(PPC_ALTIVEC)}) {
    if (word == PPC_ALTIVEC && qz_test::altivec_forms_cannot_run()) {
      *TOLVANE_ppccap_P = saved;
      // GTEST_SKIP returns from the test, so the word has to be restored before it. The portable
      // round has already run by then.
      GTEST_SKIP() << qz_test::no_altivec_unit;
    }
    *TOLVANE_ppccap_P = word;
    // Has to come after the word is set, because the choice is made during this call.
    const aes_backend& b = aes_select_backend();
    for (const auto& v : fips197) {
      const bytes key = unhex(v.key);
      const int bits = static_cast<int>(key.size() * 8);
      // The back end's schedules and the reference ones are kept apart because their formats
      // differ: the vpaes decryption schedule holds plain round keys in reverse, while the
      // portable one has InvMixColumns applied to the middle ones.
      AES_KEY enc, dec, ref_enc, ref_dec;
      ASSERT_EQ(b.set_encrypt_key(key.data(), bits, &enc), 0);
      ASSERT_EQ(b.set_decrypt_key(key.data(), bits, &dec), 0);
      // 128 bits give 128 / 32 + 6 = 10 rounds, 192 give 12 and 256 give 14.
      EXPECT_EQ(enc.rounds, bits / 32 + 6);
      AES_set_encrypt_key(key.data(), bits, &ref_enc);
      AES_set_decrypt_key(key.data(), bits, &ref_dec);
      bytes out(16);
      b.encrypt(plain.data(), out.data(), &enc);
      EXPECT_EQ(out, unhex(v.cipher)) << b.name << " " << bits;
      // Input and output are the same buffer, so this covers decrypting a block in place too.
      b.decrypt(out.data(), out.data(), &dec);
      EXPECT_EQ(out, plain) << b.name << " " << bits;

      for (size_t blocks = 1; blocks <= 20; ++blocks) {
        const size_t n = 16 * blocks;
        for (size_t offset : {size_t{0}, size_t{1}, size_t{7}}) {
          // The 16 spare bytes cover the largest offset, 7; the IV then ends at byte 23 of its 32.
          bytes in_buf(n + 16), out_buf(n + 16), iv_buf(32), ref(n);
          for (size_t i = 0; i < n; ++i)
            in_buf[offset + i] = static_cast<unsigned char>(i * 29 + blocks);
          unsigned char* in = in_buf.data() + offset;
          unsigned char* iv = iv_buf.data() + offset;
          const bytes start_iv(16, static_cast<unsigned char>(blocks));
          // Decryption runs on the same made-up bytes and not on the ciphertext. Any whole blocks
          // are valid input, and the result is judged against the reference.
          for (int enc_flag : {1, 0}) {
            std::memcpy(iv, start_iv.data(), 16);
            bytes ref_iv = start_iv;
            b.cbc(in, out_buf.data() + offset, n, enc_flag ? &enc : &dec, iv, enc_flag);
            AES_cbc_encrypt(in, ref.data(), n, enc_flag ? &ref_enc : &ref_dec, ref_iv.data(),
                            enc_flag);
            EXPECT_EQ(bytes(out_buf.begin() + static_cast<long>(offset),
                            out_buf.begin() + static_cast<long>(offset + n)),
                      ref)
                << b.name << " " << bits << " " << blocks << " " << offset << " " << enc_flag;
            // The updated IV must match as well, or a message split over several calls would go
            // wrong from the second call on.
            EXPECT_EQ(bytes(iv, iv + 16), ref_iv) << b.name << " " << blocks;
            // In place.
            bytes same(in, in + n);
            // The call above has moved the IV on, so the in-place run starts from a fresh copy.
            std::memcpy(iv, start_iv.data(), 16);
            b.cbc(same.data(), same.data(), n, enc_flag ? &enc : &dec, iv, enc_flag);
            EXPECT_EQ(same, ref) << b.name << " in place " << blocks;
          }
        }
      }
    }
  }
  *TOLVANE_ppccap_P = saved;
}

#ifdef QZ_PPC_ASM
// A skip in SetUp keeps gtest from running the test body, so no vector instruction is reached on a
// processor that cannot execute it.
class Vpaes : public ::testing::Test {
 protected:
  void SetUp() override {
    if (qz_test::altivec_forms_cannot_run()) GTEST_SKIP() << qz_test::no_altivec_unit;
  }
};

// Random keys and blocks of every size, at every misalignment of in and
// out, against the portable AES.
TEST_F(Vpaes, MatchesThePortableAesAtAnyAlignment) {
  // A linear congruential generator with a fixed seed, so that a failure can be repeated. Unsigned
  // arithmetic wraps modulo 2^32 by definition, and the byte is taken from bits 16 to 23 because
  // the low bits of such a generator repeat after short periods.
  unsigned state = 12345;
  auto next = [&] {
    state = state * 1103515245u + 12345u;
    return static_cast<unsigned char>(state >> 16);
  };
  for (int bits : {128, 192, 256}) {
    for (int trial = 0; trial < 16; ++trial) {
      unsigned char key[32];
      for (auto& k : key) k = next();
      AES_KEY enc, dec, ref_enc, ref_dec;
      ASSERT_EQ(vpaes_set_encrypt_key(key, bits, &enc), 0);
      ASSERT_EQ(vpaes_set_decrypt_key(key, bits, &dec), 0);
      AES_set_encrypt_key(key, bits, &ref_enc);
      AES_set_decrypt_key(key, bits, &ref_dec);
      for (int in_offset = 0; in_offset < 16; in_offset += 3) {
        // For a given in_offset the 16 trials take out through all 16 alignments; trial 5 with
        // in_offset 12, for example, gives 17 % 16 = 1.
        const int out_offset = (trial + in_offset) % 16;
        // The buffers are aligned to 16, so the offsets are the true misalignments. A block at
        // offset 15 ends at byte 31 of 48, which leaves room behind it for the check on stray
        // writes.
        alignas(16) unsigned char in_buf[48], out_buf[48], ref[16];
        unsigned char* in = in_buf + in_offset;
        unsigned char* out = out_buf + out_offset;
        for (int i = 0; i < 16; ++i) in[i] = next();
        std::memset(out_buf, 0xee, sizeof out_buf);
        vpaes_encrypt(in, out, &enc);
        AES_encrypt(in, ref, &ref_enc);
        EXPECT_EQ(std::memcmp(out, ref, 16), 0) << bits << " " << trial << " " << in_offset;
        // Nothing around out is written.
        for (int i = 0; i < 48; ++i) {
          if (i < out_offset || i >= out_offset + 16) EXPECT_EQ(out_buf[i], 0xee) << i;
        }
        // Decrypts the random input itself, not the ciphertext, so an error shared by both vpaes
        // directions cannot cancel out.
        vpaes_decrypt(in, out, &dec);
        AES_decrypt(in, ref, &ref_dec);
        EXPECT_EQ(std::memcmp(out, ref, 16), 0) << bits << " " << trial << " " << in_offset;
      }
    }
  }
}

// The runs and counter mode, over one to five blocks, against the portable
// AES; the counter wraps in its low 32 bits without a carry.
TEST_F(Vpaes, RunsAndCounterModeMatchThePortableAes) {
  unsigned char key[32];
  // The largest value is 7 * 31 + 1 = 218, so each key byte is distinct and none wraps.
  for (int i = 0; i < 32; ++i) key[i] = static_cast<unsigned char>(7 * i + 1);
  for (int bits : {128, 192, 256}) {
    AES_KEY enc, dec, ref_enc, ref_dec;
    ASSERT_EQ(vpaes_set_encrypt_key(key, bits, &enc), 0);
    ASSERT_EQ(vpaes_set_decrypt_key(key, bits, &dec), 0);
    AES_set_encrypt_key(key, bits, &ref_enc);
    AES_set_decrypt_key(key, bits, &ref_dec);
    for (std::size_t blocks = 1; blocks <= 5; ++blocks) {
      // One byte in, so that the runs read misaligned blocks.
      bytes in(16 * blocks + 1), out(in.size(), 0xee), ref(16 * blocks);
      for (std::size_t i = 0; i < in.size(); ++i) in[i] = static_cast<unsigned char>(i * 13 + bits);
      const unsigned char* blocks_in = in.data() + 1;
      vpaes_encrypt_blocks(blocks_in, out.data(), blocks, &enc);
      for (std::size_t b = 0; b < blocks; ++b)
        AES_encrypt(blocks_in + 16 * b, ref.data() + 16 * b, &ref_enc);
      EXPECT_EQ(bytes(out.begin(), out.begin() + 16 * blocks), ref) << bits << " " << blocks;
      // out is one byte longer than the run, and that byte must keep its fill value.
      EXPECT_EQ(out[16 * blocks], 0xee);
      vpaes_decrypt_blocks(blocks_in, out.data(), blocks, &dec);
      for (std::size_t b = 0; b < blocks; ++b)
        AES_decrypt(blocks_in + 16 * b, ref.data() + 16 * b, &ref_dec);
      EXPECT_EQ(bytes(out.begin(), out.begin() + 16 * blocks), ref) << bits << " " << blocks;
      unsigned char ivec[16];
      for (int i = 0; i < 12; ++i) ivec[i] = static_cast<unsigned char>(0xa0 + i);
      // Starting at 0xfffffffe, the blocks use the counters fffffffe, ffffffff, 0, 1 and 2, so
      // runs of three or more blocks cross the wrap.
      const unsigned char low_word[4] = {0xff, 0xff, 0xff, 0xfe};
      std::memcpy(ivec + 12, low_word, 4);
      const bytes ivec_before(ivec, ivec + 16);
      vpaes_ctr32_encrypt_blocks(blocks_in, out.data(), blocks, &enc, ivec);
      // The routine leaves ivec as it was, so a caller that continues a stream has to advance the
      // counter itself.
      EXPECT_EQ(bytes(ivec, ivec + 16), ivec_before);
      unsigned char counter[16];
      std::memcpy(counter, ivec, 16);
      for (std::size_t b = 0; b < blocks; ++b) {
        unsigned char stream[16];
        AES_encrypt(counter, stream, &ref_enc);
        for (int i = 0; i < 16; ++i) ref[16 * b + i] = blocks_in[16 * b + i] ^ stream[i];
        // Adds one to the big-endian low word: a byte that becomes 0 passes the carry to the one
        // before it, and any other value ends the loop. Stopping at index 12 drops the last carry,
        // so ff ff ff ff becomes 00 00 00 00 and byte 11 stays the same.
        for (int i = 15; i >= 12 && ++counter[i] == 0; --i) {
        }
      }
      EXPECT_EQ(bytes(out.begin(), out.begin() + 16 * blocks), ref) << bits << " " << blocks;
    }
  }
}

// CBC takes whole blocks only: of 40 bytes it processes 32 and leaves the
// last 8 of out untouched; below 16 it does nothing.
TEST_F(Vpaes, CbcIgnoresAPartialBlock) {
  const bytes key(16, 0x42);
  AES_KEY enc;
  vpaes_set_encrypt_key(key.data(), 128, &enc);
  const bytes in(40, 0x17);
  bytes out(40, 0xee), iv(16), ref(32), ref_iv(16);
  vpaes_cbc_encrypt(in.data(), out.data(), 40, &enc, iv.data(), 1);
  AES_KEY ref_key;
  AES_set_encrypt_key(key.data(), 128, &ref_key);
  // The reference is given just the 32 bytes that make up whole blocks; a length of 40 would make
  // the generic encryption pad the tail to a third block.
  AES_cbc_encrypt(in.data(), ref.data(), 32, &ref_key, ref_iv.data(), 1);
  EXPECT_EQ(bytes(out.begin(), out.begin() + 32), ref);
  EXPECT_EQ(bytes(out.begin() + 32, out.end()), bytes(8, 0xee));
  // The IV now holds the second ciphertext block, the last one processed.
  EXPECT_EQ(iv, ref_iv);
  bytes short_out(15, 0xee);
  // Reuses the advanced IV, so the check after it also shows that a call too short for one block
  // does not touch the chain.
  vpaes_cbc_encrypt(in.data(), short_out.data(), 15, &enc, iv.data(), 1);
  EXPECT_EQ(short_out, bytes(15, 0xee));
  EXPECT_EQ(iv, ref_iv);
}

// The schedule is the FIPS-197 expansion as bytes, its round keys in
// reverse order for decryption, whatever the alignment of the user key.
TEST_F(Vpaes, ScheduleIsTheExpansionInByteOrder) {
  unsigned state = 777;
  auto next = [&] {
    state = state * 1103515245u + 12345u;
    return static_cast<unsigned char>(state >> 16);
  };
  for (int bits : {128, 192, 256}) {
    for (int offset : {0, 1, 7, 15}) {
      // 48 bytes hold a 32-byte key even at offset 15, where it ends at byte 47.
      alignas(16) unsigned char key_buf[48];
      for (auto& k : key_buf) k = next();
      const unsigned char* key = key_buf + offset;
      AES_KEY ref, enc, dec;
      AES_set_encrypt_key(key, bits, &ref);
      ASSERT_EQ(vpaes_set_encrypt_key(key, bits, &enc), 0);
      ASSERT_EQ(vpaes_set_decrypt_key(key, bits, &dec), 0);
      // The loop below uses ref.rounds to index all three schedules, so differing counts must stop
      // the test here.
      ASSERT_EQ(enc.rounds, ref.rounds);
      ASSERT_EQ(dec.rounds, ref.rounds);
      const auto* enc_bytes = reinterpret_cast<const unsigned char*>(enc.rd_key);
      const auto* dec_bytes = reinterpret_cast<const unsigned char*>(dec.rd_key);
      for (int round = 0; round <= ref.rounds; ++round) {
        unsigned char expected[16];
        // Spells out each reference word with its most significant byte first: 0x2b7e1516 gives
        // 2b, 7e, 15, 16, the second through a shift of 24 - 8 = 16. This makes the comparison
        // independent of the machine's byte order.
        for (int i = 0; i < 16; ++i)
          expected[i] =
              static_cast<unsigned char>(ref.rd_key[4 * round + i / 4] >> (24 - 8 * (i % 4)));
        EXPECT_EQ(std::memcmp(enc_bytes + 16 * round, expected, 16), 0)
            << bits << " " << offset << " " << round;
        // With 10 rounds, round key 3 is expected at byte 16 * 7 = 112 of the decryption schedule,
        // unchanged. The portable schedule would differ here for the middle rounds.
        EXPECT_EQ(std::memcmp(dec_bytes + 16 * (ref.rounds - round), expected, 16), 0)
            << bits << " " << offset << " " << round;
      }
    }
  }
}

TEST_F(Vpaes, KeySetupRefusesWhatWouldNotFit) {
  const bytes key(64, 1);
  AES_KEY schedule;
  // 160 lies between two valid sizes and is a multiple of 32, so a check of range or divisibility
  // alone would let it through.
  for (int bits : {0, 64, 160, 512}) {
    EXPECT_EQ(vpaes_set_encrypt_key(key.data(), bits, &schedule), -2) << bits;
    EXPECT_EQ(vpaes_set_decrypt_key(key.data(), bits, &schedule), -2) << bits;
  }
  // The codes match those of the portable setup: -1 for a null argument, -2 for a bad size.
  EXPECT_EQ(vpaes_set_encrypt_key(nullptr, 128, &schedule), -1);
  EXPECT_EQ(vpaes_set_decrypt_key(key.data(), 128, nullptr), -1);
}
#endif

}  // namespace
