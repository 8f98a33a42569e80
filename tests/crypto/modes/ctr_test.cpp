/*
 * Checks both CTR entry points, the one driven by a block function and the one driven by a ctr32
 * run function, against known vectors and against each other. The state of a stream is the counter
 * block, the saved keystream block ecount and the offset num into it, and the three must travel
 * together from call to call. ctr_pieces carries them over a list of cuts so that the result can
 * be compared with one-call output.
 */
#include <gtest/gtest.h>

#include "crypto/modes/aes_functions.h"
#include "crypto/modes/sp800_38a.h"

namespace {

using qz_test::bytes;
using qz_test::unhex;

TEST(Ctr, Sp800_38aBothForms) {
  const AES_KEY key = aes_modes::encryption_key(sp800_38a::key);
  for (bool stream : {false, true}) {
    bytes counter = sp800_38a::counter, ecount(16), out(64);
    unsigned num = 0;
    if (stream) {
      CRYPTO_ctr128_encrypt_ctr32(sp800_38a::plaintext.data(), out.data(), 64, &key, counter.data(),
                                  ecount.data(), &num, aes_modes::ctr32_blocks);
    } else {
      CRYPTO_ctr128_encrypt(sp800_38a::plaintext.data(), out.data(), 64, &key, counter.data(),
                            ecount.data(), &num, aes_modes::encrypt_block);
    }
    EXPECT_EQ(out, sp800_38a::ctr) << stream;
    // The counter is left at the next unused value: four blocks take its last two bytes from fe ff
    // to ff 03. num is 0 because no keystream is left over.
    EXPECT_EQ(counter, unhex("f0f1f2f3f4f5f6f7f8f9fafbfcfdff03")) << stream;
    EXPECT_EQ(num, 0u);
  }
}

// Encrypts pieces of message with one stream state; the forms may be mixed
// within one stream.
bytes ctr_pieces(const AES_KEY& key, const bytes& counter_start, const bytes& message,
                 std::initializer_list<size_t> pieces, bool mixed, size_t offset = 0) {
  bytes buffer(message.size() + 4), counter = counter_start, ecount(16);
  unsigned char* data = buffer.data() + offset;
  std::copy(message.begin(), message.end(), data);
  unsigned num = 0;
  size_t done = 0;
  bool stream = false;
  for (size_t piece : pieces) {
    if (stream) {
      CRYPTO_ctr128_encrypt_ctr32(data + done, data + done, piece, &key, counter.data(),
                                  ecount.data(), &num, aes_modes::ctr32_blocks);
    } else {
      CRYPTO_ctr128_encrypt(data + done, data + done, piece, &key, counter.data(), ecount.data(),
                            &num, aes_modes::encrypt_block);
    }
    // The first piece takes the block form even when mixed is set, so the list {37} runs that form
    // alone. With 1, 15, 5, 16 the forms alternate, and the second call must use up the 15
    // keystream bytes that the first left in ecount.
    stream = mixed && !stream;
    done += piece;
  }
  return bytes(data, data + message.size());
}

TEST(Ctr, SplitCallsMixedFormsAndAlignment) {
  const AES_KEY key = aes_modes::encryption_key(sp800_38a::key);
  const bytes message(sp800_38a::plaintext.begin(), sp800_38a::plaintext.begin() + 37);
  const bytes expected(sp800_38a::ctr.begin(), sp800_38a::ctr.begin() + 37);
  for (bool mixed : {false, true}) {
    for (size_t offset : {0, 1, 3}) {
      EXPECT_EQ(ctr_pieces(key, sp800_38a::counter, message, {37}, mixed, offset), expected);
      EXPECT_EQ(ctr_pieces(key, sp800_38a::counter, message, {1, 15, 5, 16}, mixed, offset),
                expected)
          << mixed << offset;
    }
  }
}

// The block form counts over all 128 bits; the ctr32 form splits its run
// at the wrap of the low word and carries into the 96-bit prefix itself,
// so both agree.
TEST(Ctr, CounterWrap) {
  const AES_KEY key = aes_modes::encryption_key(sp800_38a::key);
  // 100 bytes need seven counter values. The first start wraps its low word after two blocks; the
  // second wraps after one and carries through eight bytes, turning the 77 before them into 78.
  const bytes message(100, 0x3c);
  for (const char* start : {"00112233445566778899aabbfffffffe", "0011223344556677ffffffffffffffff",
                            "ffffffffffffffffffffffffffffffff"}) {
    const bytes counter = unhex(start);
    const bytes by_block = ctr_pieces(key, counter, message, {100}, false);
    bytes ivec = counter, ecount(16), out(100);
    unsigned num = 0;
    CRYPTO_ctr128_encrypt_ctr32(message.data(), out.data(), 100, &key, ivec.data(), ecount.data(),
                                &num, aes_modes::ctr32_blocks);
    EXPECT_EQ(out, by_block) << start;
  }
  // All FF wraps the whole block to zero: the second keystream block is
  // the encryption of 16 zero bytes.
  bytes ivec = unhex("ffffffffffffffffffffffffffffffff"), ecount(16), out(32);
  // XOR with zeros leaves the bare keystream in out, so it can be compared with a direct AES
  // result.
  const bytes zeros(32, 0);
  unsigned num = 0;
  CRYPTO_ctr128_encrypt(zeros.data(), out.data(), 32, &key, ivec.data(), ecount.data(), &num,
                        aes_modes::encrypt_block);
  bytes zero_block(16, 0);
  AES_encrypt(zero_block.data(), zero_block.data(), &key);
  EXPECT_EQ(bytes(out.begin() + 16, out.end()), zero_block);
  // Two counter values were used, all FF and then 0, so the next one is 1.
  EXPECT_EQ(ivec, unhex("00000000000000000000000000000001"));
}

}  // namespace
