// The cipher context over a toy record: whole blocks and the carried
// partial block, padding and the held-back block, the overlap tests, the IV
// and key length rules, the record flags, controls, copies, and every error
// with what it leaves behind.
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>

#include "crypto/evp/cipher_fixtures.h"
#include "crypto/evp/digest_fixtures.h"
#include "crypto/evp/evp_local.h"
#include "support/opener_fixture.h"
#include "tolvane/rand.h"

namespace {

using namespace evp_test;
using qz_test::bytes;
using qz_test::hex;

using CipherCtxTest = qz_test::OpenerTest;

// Common path of encrypt() and decrypt(): a new context per call, bound with the toy key and IV,
// so no state passes from one run to the next.
bytes crypt(const EVP_CIPHER* c, const bytes& msg, const std::vector<int>& pieces, bool padding,
            int enc) {
  auto ctx = new_cipher_ctx();
  EXPECT_EQ(EVP_CipherInit_ex(ctx.get(), c, nullptr, toy_key, toy_iv, enc), 1);
  // Set after the initialisation, because binding a record clears the no-padding flag.
  EVP_CIPHER_CTX_set_padding(ctx.get(), padding);
  return run_cipher(ctx.get(), msg, pieces);
}

bytes encrypt(const EVP_CIPHER* c, const bytes& msg, const std::vector<int>& pieces,
              bool padding = true) {
  return crypt(c, msg, pieces, padding, 1);
}

// With padding off the input must be whole blocks in either direction, which callers have to see
// to.
bytes decrypt(const EVP_CIPHER* c, const bytes& msg, const std::vector<int>& pieces,
              bool padding = true) {
  return crypt(c, msg, pieces, padding, 0);
}

// Every length around a few blocks, in one call, byte by byte and in
// uneven pieces, gives the same ciphertext, and it decrypts back the same
// way; for 8- and 16-byte blocks, with and without padding.
TEST_F(CipherCtxTest, SplitCallsAgreeAndRoundTrip) {
  const std::vector<std::vector<int>> splits = {{1}, {3, 17}, {16}, {5, 11, 1, 32}, {7}};
  for (int bl : {8, 16}) {
    toy_cipher toy(bl);
    for (bool padding : {true, false}) {
      for (std::size_t len = 0; len <= 50; ++len) {
        // Without padding a partial last block is an error at the final call, so only multiples of
        // the block size take part.
        if (!padding && len % static_cast<std::size_t>(bl) != 0) continue;
        const bytes msg = qz_test::counting_bytes(len);
        // The INT_MAX piece covers the whole message in a single update.
        const bytes whole = encrypt(toy.get(), msg, {INT_MAX}, padding);
        // Padding adds between one byte and a whole block. With 16-byte blocks 0 bytes become 16,
        // 16 become 32 and 50 become 64; with 8-byte blocks 50 become 56.
        EXPECT_EQ(whole.size(), padding ? (len / bl + 1) * bl : len);
        for (const auto& pieces : splits) {
          ASSERT_EQ(hex(encrypt(toy.get(), msg, pieces, padding)), hex(whole))
              << bl << " " << len << " " << padding;
          ASSERT_EQ(hex(decrypt(toy.get(), whole, pieces, padding)), hex(msg))
              << bl << " " << len << " " << padding;
        }
      }
    }
  }
}

// Nothing buffered and whole blocks: one call, no copying.
TEST_F(CipherCtxTest, WholeBlocksGoToTheRecordInOneCall) {
  toy_cipher toy;
  auto ctx = new_cipher_ctx();
  ASSERT_EQ(EVP_EncryptInit_ex(ctx.get(), toy.get(), nullptr, toy_key, toy_iv), 1);
  bytes in = qz_test::counting_bytes(64), out(64 + 16);
  int n = 0;
  ASSERT_EQ(EVP_EncryptUpdate(ctx.get(), out.data(), &n, in.data(), 64), 1);
  EXPECT_EQ(n, 64);
  // lengths is a static log of the sizes the toy record was called with; a single entry of 64
  // shows that the input was not cut into blocks.
  EXPECT_EQ(toy_cipher::lengths, std::vector<std::size_t>{64});
  // A leading partial block is completed from the buffer; the whole blocks
  // after it go in one call and the rest is buffered.
  toy_cipher::lengths.clear();
  // Five bytes are less than a block, so they stay in the context and nothing is written.
  ASSERT_EQ(EVP_EncryptUpdate(ctx.get(), out.data(), &n, in.data(), 5), 1);
  EXPECT_EQ(n, 0);
  ASSERT_EQ(EVP_EncryptUpdate(ctx.get(), out.data(), &n, in.data(), 50), 1);
  // 11 of the 50 bytes complete the carried block. Of the other 39, 32 go out as two whole blocks
  // and 7 stay buffered, so 16 + 32 = 48 bytes are written.
  EXPECT_EQ(n, 48);
  EXPECT_EQ(toy_cipher::lengths, (std::vector<std::size_t>{16, 32}));
}

TEST_F(CipherCtxTest, PaddingOfAWholeBlockAndWithoutPadding) {
  toy_cipher toy(16, EVP_CIPH_ECB_MODE);
  auto ctx = new_cipher_ctx();
  ASSERT_EQ(EVP_EncryptInit_ex(ctx.get(), toy.get(), nullptr, toy_key, nullptr), 1);
  bytes in(16, 0x41), out(48);
  int n = 0, f = 0;
  ASSERT_EQ(EVP_EncryptUpdate(ctx.get(), out.data(), &n, in.data(), 16), 1);
  ASSERT_EQ(EVP_EncryptFinal_ex(ctx.get(), out.data() + n, &f), 1);
  // The message already ends on a block boundary, so the final call adds a complete block of
  // padding: 16 + 16.
  EXPECT_EQ(n + f, 32);
  // The last block is sixteen bytes of value 16, under the key.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(out[16 + i], 16 ^ toy_key[i]) << i;

  // Padding off: nothing more, and a partial block is an error.
  ASSERT_EQ(EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, toy_key, nullptr), 1);
  // Must follow the initialisation and come before the first data.
  EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
  ASSERT_EQ(EVP_EncryptUpdate(ctx.get(), out.data(), &n, in.data(), 16), 1);
  // Nothing is buffered after a whole block, so the unpadded final succeeds and writes nothing.
  ASSERT_EQ(EVP_EncryptFinal_ex(ctx.get(), out.data(), &f), 1);
  EXPECT_EQ(f, 0);
  // The update accepts 15 bytes and only buffers them; the error comes from the final call, which
  // finds an incomplete block.
  ASSERT_EQ(EVP_EncryptUpdate(ctx.get(), out.data(), &n, in.data(), 15), 1);
  EXPECT_EQ(EVP_EncryptFinal_ex(ctx.get(), out.data(), &f), 0);
  EXPECT_EQ(last_function(), EVP_F_EVP_ENCRYPTFINAL_EX);
  EXPECT_EQ(last_reason(), EVP_R_DATA_NOT_MULTIPLE_OF_BLOCK_LENGTH);
  // A null cipher keeps the bound record, so the same context is turned to decryption with just
  // the key given again.
  ASSERT_EQ(EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, toy_key, nullptr), 1);
  EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
  ASSERT_EQ(EVP_DecryptUpdate(ctx.get(), out.data(), &n, in.data(), 15), 1);
  EXPECT_EQ(EVP_DecryptFinal_ex(ctx.get(), out.data(), &f), 0);
  EXPECT_EQ(last_function(), EVP_F_EVP_DECRYPTFINAL_EX);
  EXPECT_EQ(last_reason(), EVP_R_DATA_NOT_MULTIPLE_OF_BLOCK_LENGTH);
}

// One block with padding: the update holds it back, the final strips it.
TEST_F(CipherCtxTest, OneDecryptedBlockIsHeldBackForTheFinal) {
  toy_cipher toy(16, EVP_CIPH_ECB_MODE);
  for (int pad = 1; pad <= 16; ++pad) {
    bytes plain(16, static_cast<unsigned char>(pad));
    // Data bytes 0x30, 0x31 and so on come before the padding. For pad 4 the block is twelve data
    // bytes followed by four bytes of value 4.
    for (int i = 0; i < 16 - pad; ++i) plain[i] = static_cast<unsigned char>(0x30 + i);
    bytes block(16);
    // In ECB mode the toy record is a plain XOR with the key, so the test can make the ciphertext
    // block by hand.
    for (int i = 0; i < 16; ++i) block[i] = plain[i] ^ toy_key[i];
    auto ctx = new_cipher_ctx();
    ASSERT_EQ(EVP_DecryptInit_ex(ctx.get(), toy.get(), nullptr, toy_key, nullptr), 1);
    bytes out(32);
    // Starting at -1 shows that the zero expected after the update is really written by the call.
    int n = -1, f = -1;
    ASSERT_EQ(EVP_DecryptUpdate(ctx.get(), out.data(), &n, block.data(), 16), 1);
    EXPECT_EQ(n, 0);
    ASSERT_EQ(EVP_DecryptFinal_ex(ctx.get(), out.data(), &f), 1);
    // Runs from 15 bytes for pad 1 down to none for pad 16, where the whole block is padding.
    EXPECT_EQ(f, 16 - pad);
    EXPECT_EQ(hex(out.data(), static_cast<std::size_t>(f)), hex(plain.data(), 16 - pad));
  }
}

// Every way the padding can be wrong gives the one error "bad decrypt".
TEST_F(CipherCtxTest, BadPaddingGivesOneErrorWhereverItIsWrong) {
  toy_cipher toy(16, EVP_CIPH_ECB_MODE);
  std::vector<bytes> bad;
  bad.push_back(bytes(16, 0));   // pad byte 0
  bad.push_back(bytes(16, 17));  // larger than the block
  bad.push_back(bytes(16, 0xff));
  for (int pad = 2; pad <= 16; ++pad) {
    // Changes one padding byte at a time but leaves the last one, which holds the count. For pad 3
    // that is index 13, then 14. Pad 1 has no further byte to damage, so the outer loop starts at
    // 2.
    for (int wrong = 16 - pad; wrong < 15; ++wrong) {
      bytes p(16, static_cast<unsigned char>(pad));
      p[wrong] ^= 0x01;
      bad.push_back(p);
    }
  }
  for (const bytes& plain : bad) {
    bytes block(16);
    for (int i = 0; i < 16; ++i) block[i] = plain[i] ^ toy_key[i];
    auto ctx = new_cipher_ctx();
    ASSERT_EQ(EVP_DecryptInit_ex(ctx.get(), toy.get(), nullptr, toy_key, nullptr), 1);
    // The fill pattern 0x5a shows whether a refused final call wrote any of the decrypted block to
    // the output.
    bytes out(32), fin(16, 0x5a);
    int n = 0, f = -1;
    ASSERT_EQ(EVP_DecryptUpdate(ctx.get(), out.data(), &n, block.data(), 16), 1);
    EXPECT_EQ(EVP_DecryptFinal_ex(ctx.get(), fin.data(), &f), 0) << hex(plain);
    // A failed final must also report zero bytes, so a caller adding up counts gets nothing from
    // it.
    EXPECT_EQ(f, 0);
    EXPECT_EQ(fin, bytes(16, 0x5a));
    EXPECT_EQ(last_function(), EVP_F_EVP_DECRYPTFINAL_EX);
    // The same reason for every variant matters: different errors would tell a sender which part
    // of the padding was wrong.
    EXPECT_EQ(last_reason(), EVP_R_BAD_DECRYPT) << hex(plain);
  }
}

TEST_F(CipherCtxTest, DecryptFinalWithoutAWholeHeldBlock) {
  toy_cipher toy;
  auto ctx = new_cipher_ctx();
  bytes in(20), out(48);
  int n = 0, f = 0;
  // 0 leaves no block at all, 5 only a partial one, and 20 one whole block plus four bytes. None
  // of these ends with exactly one complete held block.
  for (int len : {0, 5, 20}) {
    ASSERT_EQ(EVP_DecryptInit_ex(ctx.get(), toy.get(), nullptr, toy_key, toy_iv), 1);
    ASSERT_EQ(EVP_DecryptUpdate(ctx.get(), out.data(), &n, in.data(), len), 1);
    EXPECT_EQ(EVP_DecryptFinal_ex(ctx.get(), out.data(), &f), 0) << len;
    // With padding on the reason differs from the one given with padding off,
    // DATA_NOT_MULTIPLE_OF_BLOCK_LENGTH.
    EXPECT_EQ(last_reason(), EVP_R_WRONG_FINAL_BLOCK_LENGTH) << len;
  }
}

TEST_F(CipherCtxTest, OverlappingBuffers) {
  // The test itself: identical ranges do not count, neighbours do.
  unsigned char buf[64];
  // Ranges overlap partially when their distance is not zero and is smaller than len, in either
  // direction. A shift of 15 with 16 bytes shares one byte and counts; a shift of 16 does not, nor
  // does a shift of 1 with a length of 1.
  const struct {
    const void* out;
    const void* in;
    int len;
    bool overlapping;
  } cases[] = {{buf, buf, 16, false},      {buf + 1, buf, 16, true},   {buf, buf + 1, 16, true},
               {buf + 16, buf, 16, false}, {buf, buf + 16, 16, false}, {buf + 15, buf, 16, true},
               {buf + 1, buf, 0, false},   {buf + 1, buf, 1, false},   {buf + 1, buf, 2, true}};
  for (const auto& c : cases) {
    EXPECT_EQ(is_partially_overlapping(c.out, c.in, c.len), c.overlapping)
        << static_cast<const unsigned char*>(c.out) - static_cast<const unsigned char*>(c.in) << " "
        << c.len;
  }

  toy_cipher toy;
  auto ctx = new_cipher_ctx();
  int n = 0;
  // Out one byte past in is refused with two or more bytes.
  ASSERT_EQ(EVP_EncryptInit_ex(ctx.get(), toy.get(), nullptr, toy_key, toy_iv), 1);
  EXPECT_EQ(EVP_EncryptUpdate(ctx.get(), buf + 1, &n, buf, 32), 0);
  EXPECT_EQ(last_function(), EVP_F_EVP_ENCRYPTDECRYPTUPDATE);
  EXPECT_EQ(last_reason(), EVP_R_PARTIALLY_OVERLAPPING_BUFFERS);
  // In place is fine while no block is held back...
  ASSERT_EQ(EVP_DecryptInit_ex(ctx.get(), toy.get(), nullptr, toy_key, toy_iv), 1);
  EXPECT_EQ(EVP_DecryptUpdate(ctx.get(), buf, &n, buf, 32), 1);
  // Two blocks went in; the second is kept back because it might be the padded last one.
  EXPECT_EQ(n, 16);
  // ...and refused once one is.
  EXPECT_EQ(EVP_DecryptUpdate(ctx.get(), buf + 16, &n, buf + 16, 16), 0);
  // The held block has to be written first, so the output runs one block ahead of the input and
  // would overwrite ciphertext not yet read.
  EXPECT_EQ(last_function(), EVP_F_EVP_DECRYPTUPDATE);
  EXPECT_EQ(last_reason(), EVP_R_PARTIALLY_OVERLAPPING_BUFFERS);
  // The refused call changed nothing: another buffer takes the data.
  unsigned char other[32];
  EXPECT_EQ(EVP_DecryptUpdate(ctx.get(), other, &n, buf + 16, 16), 1);
  // The held block comes out now, and the newly given one takes its place.
  EXPECT_EQ(n, 16);
}

// Re-initialising a CBC context with a key but no IV restarts from the
// starting IV; an IV alone changes only the IV.
TEST_F(CipherCtxTest, ReinitialisingKeepsOrReplacesTheIv) {
  toy_cipher toy;
  const bytes msg = qz_test::counting_bytes(32);
  const bytes first = encrypt(toy.get(), msg, {32});
  auto ctx = new_cipher_ctx();
  ASSERT_EQ(EVP_EncryptInit_ex(ctx.get(), toy.get(), nullptr, toy_key, toy_iv), 1);
  // Encrypting moves the running IV on, while the original IV stays stored in the context; the
  // next lines depend on that difference.
  EXPECT_EQ(hex(run_cipher(ctx.get(), msg, {32})), hex(first));
  EXPECT_EQ(hex(EVP_CIPHER_CTX_original_iv(ctx.get()), 16), hex(toy_iv, 16));
  ASSERT_EQ(EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, toy_key, nullptr), 1);
  // Setting a key with no IV has copied the original IV back over the running one, so the same
  // message gives the same ciphertext again.
  EXPECT_EQ(hex(EVP_CIPHER_CTX_iv(ctx.get()), 16), hex(toy_iv, 16));
  EXPECT_EQ(hex(run_cipher(ctx.get(), msg, {32})), hex(first));

  unsigned char iv2[16] = {};
  const int inits = toy_cipher::inits;
  ASSERT_EQ(EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, nullptr, iv2), 1);
  // The record's own init is called when there is a key. An IV alone changes the context only, so
  // the counter must stand still.
  EXPECT_EQ(toy_cipher::inits, inits);
  EXPECT_EQ(hex(EVP_CIPHER_CTX_iv(ctx.get()), 16), hex(iv2, 16));
  // Same key and message under another IV: equal output would mean that the new IV was not taken
  // up.
  EXPECT_NE(hex(run_cipher(ctx.get(), msg, {32})), hex(first));
}

TEST_F(CipherCtxTest, InitRulesForRecordAndDirection) {
  // The records outlive the context bound to them.
  toy_cipher toy;
  toy_cipher ocb(16, EVP_CIPH_OCB_MODE);
  toy_cipher custom(16, EVP_CIPH_OCB_MODE | EVP_CIPH_CUSTOM_IV);
  toy_cipher always(16, EVP_CIPH_ECB_MODE | EVP_CIPH_ALWAYS_CALL_INIT);
  auto ctx = new_cipher_ctx();
  // With neither a bound record nor one in the call there is nothing to initialise.
  EXPECT_EQ(EVP_CipherInit_ex(ctx.get(), nullptr, nullptr, toy_key, toy_iv, 1), 0);
  EXPECT_EQ(last_function(), EVP_F_EVP_CIPHERINIT_EX);
  EXPECT_EQ(last_reason(), EVP_R_NO_CIPHER_SET);
  // Any positive direction value is stored as 1, so later comparisons with 1 hold.
  ASSERT_EQ(EVP_CipherInit_ex(ctx.get(), toy.get(), nullptr, toy_key, toy_iv, 7), 1);
  EXPECT_EQ(EVP_CIPHER_CTX_encrypting(ctx.get()), 1);
  // -1 means that the direction stays as it was.
  ASSERT_EQ(EVP_CipherInit_ex(ctx.get(), nullptr, nullptr, nullptr, nullptr, -1), 1);
  EXPECT_EQ(EVP_CIPHER_CTX_encrypting(ctx.get()), 1);
  ASSERT_EQ(EVP_CipherInit_ex(ctx.get(), nullptr, nullptr, nullptr, nullptr, 0), 1);
  EXPECT_EQ(EVP_CIPHER_CTX_encrypting(ctx.get()), 0);
  // Stream and ECB records need no IV; a mode of its own must handle it.
  EXPECT_EQ(EVP_EncryptInit_ex(ctx.get(), ocb.get(), nullptr, toy_key, toy_iv), 0);
  // The flag hands IV treatment to the record, so the generic code no longer has to know the mode.
  // The same mode without the flag was refused just before.
  EXPECT_EQ(EVP_EncryptInit_ex(ctx.get(), custom.get(), nullptr, toy_key, toy_iv), 1);
  // ALWAYS_CALL_INIT runs the record's init without a key.
  toy_cipher::inits = 0;
  ASSERT_EQ(EVP_EncryptInit_ex(ctx.get(), always.get(), nullptr, nullptr, nullptr), 1);
  // Neither key nor IV was given, so this one call can only come from the flag.
  EXPECT_EQ(toy_cipher::inits, 1);
  // The context refers to the given record itself and not to a copy.
  EXPECT_EQ(EVP_CIPHER_CTX_cipher(ctx.get()), always.get());
  EXPECT_EQ(EVP_CIPHER_CTX_nid(ctx.get()), 5001);
  EXPECT_EQ(EVP_CIPHER_CTX_block_size(ctx.get()), 16);
}

// Key wrap needs the context's permission, which survives re-binding;
// padding off does not, and the plain inits clear both.
TEST_F(CipherCtxTest, WrapModeNeedsTheContextFlag) {
  toy_cipher wrap(8, EVP_CIPH_WRAP_MODE | EVP_CIPH_CUSTOM_IV, 8);
  auto ctx = new_cipher_ctx();
  // Without the flag the binding is refused, even though record and key are in order.
  EXPECT_EQ(EVP_EncryptInit_ex(ctx.get(), wrap.get(), nullptr, toy_key, nullptr), 0);
  EXPECT_EQ(last_reason(), EVP_R_WRAP_MODE_NOT_ALLOWED);
  EVP_CIPHER_CTX_set_flags(ctx.get(), EVP_CIPHER_CTX_FLAG_WRAP_ALLOW);
  EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
  // Binding resets the context's flags except for the wrap permission, so the padding choice made
  // just before is lost.
  ASSERT_EQ(EVP_EncryptInit_ex(ctx.get(), wrap.get(), nullptr, toy_key, nullptr), 1);
  EXPECT_NE(EVP_CIPHER_CTX_test_flags(ctx.get(), EVP_CIPHER_CTX_FLAG_WRAP_ALLOW), 0);
  EXPECT_EQ(EVP_CIPHER_CTX_test_flags(ctx.get(), EVP_CIPH_NO_PADDING), 0);
  // Unlike the _ex form, EVP_EncryptInit resets the context before binding. The permission is gone
  // by the time the mode is checked, so the call fails.
  EXPECT_EQ(EVP_EncryptInit(ctx.get(), wrap.get(), toy_key, nullptr), 0);
  EXPECT_EQ(last_reason(), EVP_R_WRAP_MODE_NOT_ALLOWED);
  EXPECT_EQ(EVP_CIPHER_CTX_test_flags(ctx.get(), EVP_CIPHER_CTX_FLAG_WRAP_ALLOW), 0);
}

TEST_F(CipherCtxTest, KeyLengthRules) {
  toy_cipher fixed;
  toy_cipher variable(16, EVP_CIPH_CBC_MODE | EVP_CIPH_VARIABLE_LENGTH);
  auto ctx = new_cipher_ctx();
  ASSERT_EQ(EVP_EncryptInit_ex(ctx.get(), fixed.get(), nullptr, nullptr, nullptr), 1);
  // A record with a fixed key length accepts that same length and refuses others, here 24.
  EXPECT_EQ(EVP_CIPHER_CTX_set_key_length(ctx.get(), 16), 1);
  EXPECT_EQ(EVP_CIPHER_CTX_set_key_length(ctx.get(), 24), 0);
  EXPECT_EQ(last_function(), EVP_F_EVP_CIPHER_CTX_SET_KEY_LENGTH);
  EXPECT_EQ(last_reason(), EVP_R_INVALID_KEY_LENGTH);
  // The refused call has left the earlier length in place.
  EXPECT_EQ(EVP_CIPHER_CTX_key_length(ctx.get()), 16);
  ASSERT_EQ(EVP_EncryptInit_ex(ctx.get(), variable.get(), nullptr, nullptr, nullptr), 1);
  // A variable-length record takes any positive value here, even one shorter or longer than its
  // default; 0 and -1 are refused below.
  for (int len : {1, 5, 64}) {
    EXPECT_EQ(EVP_CIPHER_CTX_set_key_length(ctx.get(), len), 1);
    EXPECT_EQ(EVP_CIPHER_CTX_key_length(ctx.get()), len);
  }
  EXPECT_EQ(EVP_CIPHER_CTX_set_key_length(ctx.get(), 0), 0);
  EXPECT_EQ(EVP_CIPHER_CTX_set_key_length(ctx.get(), -1), 0);
  EXPECT_EQ(last_reason(), EVP_R_INVALID_KEY_LENGTH);
  // The length takes effect with the next key.
  ASSERT_EQ(EVP_CIPHER_CTX_set_key_length(ctx.get(), 5), 1);
  // No record is passed, because binding one would set the key length back to the record's own.
  ASSERT_EQ(EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, toy_key, toy_iv), 1);
  // The toy record's init stores the key length it saw, which proves that 5 reached it along with
  // the key.
  EXPECT_EQ(static_cast<toy_cipher::state*>(EVP_CIPHER_CTX_get_cipher_data(ctx.get()))->key_len, 5);
}

// A control record: answers by the command, so that every result path of
// the generic control shows.
struct control_record {
  // Static, and so shared by all contexts and tests using this control; a test that compares the
  // log clears it first.
  static inline std::vector<int> seen;
  static inline void* copied_to = nullptr;
  static int ctrl(EVP_CIPHER_CTX*, int type, int arg, void* ptr) {
    seen.push_back(type);
    switch (type) {
      case EVP_CTRL_INIT:
        // Accepts only an argument of 0, so an initialisation that passes something else fails.
        return arg == 0 ? 1 : 0;
      case EVP_CTRL_SET_KEY_LENGTH:
        return arg == 32 ? 1 : 0;
      case EVP_CTRL_GET_IVLEN:
        *static_cast<int*>(ptr) = 12;
        return 1;
      case EVP_CTRL_RAND_KEY:
        std::memset(ptr, 0x42, 16);
        return 1;
      case EVP_CTRL_COPY:
        // For a copy the pointer is the destination context. It is kept so that a test can check
        // which context was handed over.
        copied_to = ptr;
        return 1;
      case EVP_CTRL_AEAD_TLS1_AAD:
        // A result above 1 has to reach the caller unchanged and not be reduced to success or
        // failure.
        return 16;
      default:
        // -1 says that the command is unknown, which the generic control turns into 0 and an
        // error; a plain 0 would mean a known command that failed.
        return -1;
    }
  }
};

TEST_F(CipherCtxTest, ControlResultsAndErrors) {
  toy_cipher plain;
  // The flags send initialisation, key length, IV length and random keys to the control instead of
  // the generic code, so each is answered by control_record.
  toy_cipher controlled(16, EVP_CIPH_CBC_MODE | EVP_CIPH_CTRL_INIT | EVP_CIPH_CUSTOM_KEY_LENGTH |
                                EVP_CIPH_CUSTOM_IV_LENGTH | EVP_CIPH_RAND_KEY);
  EVP_CIPHER_meth_set_ctrl(controlled.get(), control_record::ctrl);
  auto ctx = new_cipher_ctx();
  // Three failures are kept apart in this test: no record bound, a record without a control, and a
  // control that does not know the command.
  EXPECT_EQ(EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_INIT, 0, nullptr), 0);
  EXPECT_EQ(last_function(), EVP_F_EVP_CIPHER_CTX_CTRL);
  EXPECT_EQ(last_reason(), EVP_R_NO_CIPHER_SET);
  ASSERT_EQ(EVP_EncryptInit_ex(ctx.get(), plain.get(), nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_INIT, 0, nullptr), 0);
  EXPECT_EQ(last_reason(), EVP_R_CTRL_NOT_IMPLEMENTED);

  control_record::seen.clear();
  ASSERT_EQ(EVP_EncryptInit_ex(ctx.get(), controlled.get(), nullptr, nullptr, nullptr), 1);
  // The control init, then the IV length the CBC set-up asks for.
  EXPECT_EQ(control_record::seen, (std::vector<int>{EVP_CTRL_INIT, EVP_CTRL_GET_IVLEN}));
  EXPECT_EQ(EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_AEAD_TLS1_AAD, 13, nullptr), 16);
  EXPECT_EQ(EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IV_INV, 4, nullptr), 0);
  EXPECT_EQ(last_reason(), EVP_R_CTRL_OPERATION_NOT_IMPLEMENTED);
  EXPECT_EQ(EVP_CIPHER_CTX_set_key_length(ctx.get(), 32), 1);
  // 16 is the record's own key length, yet it is refused: with the custom flag the control alone
  // decides, and it accepts only 32.
  EXPECT_EQ(EVP_CIPHER_CTX_set_key_length(ctx.get(), 16), 0);
  // The context asks the control and gets 12, while the record itself still states 16.
  EXPECT_EQ(EVP_CIPHER_CTX_iv_length(ctx.get()), 12);
  EXPECT_EQ(EVP_CIPHER_iv_length(controlled.get()), 16);
  unsigned char key[16] = {};
  EXPECT_EQ(EVP_CIPHER_CTX_rand_key(ctx.get(), key), 1);
  // The last byte shows that the control filled the full 16-byte key and that the random generator
  // was not asked.
  EXPECT_EQ(key[15], 0x42);
  // The context still works after all of that.
  EXPECT_EQ(EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, toy_key, toy_iv), 1);
}

// A record that asks for its IV length from its control, which cannot
// answer: the length is -1, and the record handles its IV itself.
TEST_F(CipherCtxTest, IvLengthFromAControlThatCannotAnswer) {
  // Returns 0 for the IV length without writing one and treats other commands as unknown.
  struct silent {
    static int ctrl(EVP_CIPHER_CTX*, int type, int, void*) {
      return type == EVP_CTRL_GET_IVLEN ? 0 : -1;
    }
  };
  // The custom IV flag lets the initialisation pass without a usable IV length from the generic
  // code.
  toy_cipher toy(16, EVP_CIPH_CBC_MODE | EVP_CIPH_CUSTOM_IV | EVP_CIPH_CUSTOM_IV_LENGTH);
  EVP_CIPHER_meth_set_ctrl(toy.get(), silent::ctrl);
  auto ctx = new_cipher_ctx();
  ASSERT_EQ(EVP_EncryptInit_ex(ctx.get(), toy.get(), nullptr, toy_key, toy_iv), 1);
  EXPECT_EQ(EVP_CIPHER_CTX_iv_length(ctx.get()), -1);
  // An unknown length is reported through the value -1 only; the error queue stays empty.
  EXPECT_EQ(ERR_peek_last_error(), 0u);
}

TEST_F(CipherCtxTest, FailedControlInitLeavesACleanlyFailedContext) {
  // Refuses every command, so the control initialisation during binding fails.
  struct refuse {
    static int ctrl(EVP_CIPHER_CTX*, int, int, void*) { return 0; }
  };
  toy_cipher refusing(16, EVP_CIPH_CBC_MODE | EVP_CIPH_CTRL_INIT | EVP_CIPH_CUSTOM_IV_LENGTH);
  EVP_CIPHER_meth_set_ctrl(refusing.get(), refuse::ctrl);
  toy_cipher toy;
  auto ctx = new_cipher_ctx();
  EXPECT_EQ(EVP_EncryptInit_ex(ctx.get(), refusing.get(), nullptr, toy_key, toy_iv), 0);
  EXPECT_EQ(last_reason(), EVP_R_INITIALIZATION_ERROR);
  // The context must not stay bound to a record whose set-up failed, or later calls would work on
  // a half-prepared state.
  EXPECT_EQ(EVP_CIPHER_CTX_cipher(ctx.get()), nullptr);
  // The state left behind goes with the next init or the free.
  ASSERT_EQ(EVP_EncryptInit_ex(ctx.get(), toy.get(), nullptr, toy_key, toy_iv), 1);
  // Compares with a fresh context, so anything left over from the failed attempt would show as
  // different output.
  EXPECT_EQ(hex(run_cipher(ctx.get(), bytes(5, 1), {5})),
            hex(encrypt(toy.get(), bytes(5, 1), {5})));
}

// A random method of the test's own: key bytes 0x4B, or a failure.
int key_bytes_result = 1;
// Fills the buffer before returning the chosen result, so the failing case differs from the good
// one only in its return value.
int key_bytes(unsigned char* buf, int num) {
  std::memset(buf, 0x4B, static_cast<std::size_t>(num));
  return key_bytes_result;
}
// The function stands in both the ordinary and the pseudo-random slot, so either route ends in it;
// the other operations are left null.
const RAND_METHOD key_method = {nullptr, key_bytes, nullptr, nullptr, key_bytes, nullptr};

TEST_F(CipherCtxTest, RandomKeysComeFromTheGenerator) {
  toy_cipher toy;
  auto ctx = new_cipher_ctx();
  ASSERT_EQ(EVP_EncryptInit_ex(ctx.get(), toy.get(), nullptr, nullptr, nullptr), 1);
  // This record has no RAND_KEY flag, so the key has to come from the installed random method.
  ASSERT_EQ(RAND_set_rand_method(&key_method), 1);
  unsigned char key[16] = {};
  key_bytes_result = 1;
  EXPECT_EQ(EVP_CIPHER_CTX_rand_key(ctx.get(), key), 1);
  EXPECT_EQ(hex(bytes(key, key + sizeof key)), hex(bytes(sizeof key, 0x4B)));
  key_bytes_result = 0;
  // A failing generator must be passed on as 0 even though the buffer was filled.
  EXPECT_EQ(EVP_CIPHER_CTX_rand_key(ctx.get(), key), 0);
}

// Zero bytes reach only CCM records; negative lengths fail quietly.
TEST_F(CipherCtxTest, ZeroAndNegativeLengths) {
  // The CCM record also handles its own IV, since that mode has no generic IV set-up.
  for (unsigned long mode : {EVP_CIPH_CBC_MODE, EVP_CIPH_CCM_MODE | EVP_CIPH_CUSTOM_IV}) {
    toy_cipher toy(16, mode);
    auto ctx = new_cipher_ctx();
    ASSERT_EQ(EVP_EncryptInit_ex(ctx.get(), toy.get(), nullptr, toy_key, toy_iv), 1);
    unsigned char out[16];
    // A start value of -1 shows that the count is set to 0 even when there is nothing to do.
    int n = -1;
    EXPECT_EQ(EVP_EncryptUpdate(ctx.get(), out, &n, out, 0), 1);
    EXPECT_EQ(n, 0);
    // CCM needs the empty call because a message of zero bytes still has to be processed there;
    // for CBC the record must not be called at all.
    EXPECT_EQ(toy_cipher::cipher_calls, mode == EVP_CIPH_CBC_MODE ? 0 : 1);
    n = -1;
    // Refused with a count of 0 but without an error entry, so callers have only the return value
    // to go by.
    EXPECT_EQ(EVP_EncryptUpdate(ctx.get(), out, &n, out, -1), 0);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(ERR_peek_last_error(), 0u);
  }
}

// A record that buffers by itself gets update and final straight through
// and answers with byte counts.
TEST_F(CipherCtxTest, CustomCipherRecordsCountTheirOwnBytes) {
  // Returns counts the generic code could not have worked out itself: one less than the input, 7
  // for the final call, recognised by its null input, and -1 for three bytes to play a failure.
  struct counting {
    static int do_cipher(EVP_CIPHER_CTX*, unsigned char*, const unsigned char* in, size_t inl) {
      if (in == nullptr) return 7;
      return inl == 3 ? -1 : static_cast<int>(inl) - 1;
    }
  };
  toy_cipher toy(1, EVP_CIPH_STREAM_CIPHER | EVP_CIPH_FLAG_CUSTOM_CIPHER);
  EVP_CIPHER_meth_set_do_cipher(toy.get(), counting::do_cipher);
  for (int enc : {1, 0}) {
    auto ctx = new_cipher_ctx();
    ASSERT_EQ(EVP_CipherInit_ex(ctx.get(), toy.get(), nullptr, toy_key, nullptr, enc), 1);
    unsigned char buf[32];
    int n = -1;
    EXPECT_EQ(EVP_CipherUpdate(ctx.get(), buf, &n, buf + 16, 10), 1);
    // The record's own count is passed on, 10 - 1 = 9.
    EXPECT_EQ(n, 9);
    // A negative count from the record becomes a failed update.
    EXPECT_EQ(EVP_CipherUpdate(ctx.get(), buf, &n, buf + 16, 3), 0);
    // The overlap test comes before the record is called, so records that do their own buffering
    // are covered by it too.
    EXPECT_EQ(EVP_CipherUpdate(ctx.get(), buf + 1, &n, buf, 10), 0);
    EXPECT_EQ(last_reason(), EVP_R_PARTIALLY_OVERLAPPING_BUFFERS);
    EXPECT_EQ(EVP_CipherFinal_ex(ctx.get(), buf, &n), 1);
    // The 7 can only come from the call with null input, so the final did reach the record.
    EXPECT_EQ(n, 7);
  }
}

TEST_F(CipherCtxTest, WrongDirectionAndUnboundContexts) {
  toy_cipher toy;
  auto ctx = new_cipher_ctx();
  unsigned char buf[32];
  int n = 0;
  // Never initialised: decrypting by default, and no record to call.
  EXPECT_EQ(EVP_EncryptUpdate(ctx.get(), buf, &n, buf, 16), 0);
  // The direction is tested before the record, so an unbound context reports a wrong operation for
  // encryption and a missing record for decryption.
  EXPECT_EQ(last_reason(), EVP_R_INVALID_OPERATION);
  EXPECT_EQ(EVP_DecryptUpdate(ctx.get(), buf, &n, buf, 16), 0);
  EXPECT_EQ(last_reason(), EVP_R_NO_CIPHER_SET);
  EXPECT_EQ(EVP_DecryptFinal_ex(ctx.get(), buf, &n), 0);
  EXPECT_EQ(last_reason(), EVP_R_NO_CIPHER_SET);
  ASSERT_EQ(EVP_EncryptInit_ex(ctx.get(), toy.get(), nullptr, toy_key, toy_iv), 1);
  EXPECT_EQ(EVP_DecryptUpdate(ctx.get(), buf, &n, buf, 16), 0);
  EXPECT_EQ(last_function(), EVP_F_EVP_DECRYPTUPDATE);
  EXPECT_EQ(last_reason(), EVP_R_INVALID_OPERATION);
  EXPECT_EQ(EVP_DecryptFinal_ex(ctx.get(), buf, &n), 0);
  EXPECT_EQ(last_reason(), EVP_R_INVALID_OPERATION);
  // Only the direction changes here, and now the encrypting calls are the ones refused.
  ASSERT_EQ(EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, toy_key, toy_iv), 1);
  EXPECT_EQ(EVP_EncryptUpdate(ctx.get(), buf, &n, buf, 16), 0);
  EXPECT_EQ(last_function(), EVP_F_EVP_ENCRYPTUPDATE);
  EXPECT_EQ(EVP_EncryptFinal_ex(ctx.get(), buf, &n), 0);
  EXPECT_EQ(last_function(), EVP_F_EVP_ENCRYPTFINAL_EX);
  EXPECT_EQ(last_reason(), EVP_R_INVALID_OPERATION);
}

// Outputs whose count would pass the int range are refused before any byte
// is read; the pointers are placed so that no overlap is seen first.
TEST_F(CipherCtxTest, OutputThatWouldOverflowIsRefused) {
  toy_cipher toy;
  auto ctx = new_cipher_ctx();
  unsigned char in[16] = {};
  // Points INT_MAX bytes past in, so a range of INT_MAX bytes just fails to overlap. The address
  // is only compared and never written, because the call has to be refused first.
  auto* far = reinterpret_cast<unsigned char*>(reinterpret_cast<std::uintptr_t>(in) +
                                               std::uintptr_t{0x80000000u} - 1);
  int n = 0;
  ASSERT_EQ(EVP_EncryptInit_ex(ctx.get(), toy.get(), nullptr, toy_key, toy_iv), 1);
  unsigned char out[16];
  // One buffered byte tips the balance: 1 + 2147483647 is 2^31, whole blocks but one more than an
  // int can hold. Without it the output would be 2^31 - 16 and fit.
  ASSERT_EQ(EVP_EncryptUpdate(ctx.get(), out, &n, in, 1), 1);
  EXPECT_EQ(EVP_EncryptUpdate(ctx.get(), far, &n, in, INT_MAX), 0);
  EXPECT_EQ(last_reason(), EVP_R_OUTPUT_WOULD_OVERFLOW);
  // Neither the single byte nor the refused call reached the record.
  EXPECT_EQ(toy_cipher::cipher_calls, 0);

  ASSERT_EQ(EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, toy_key, toy_iv), 1);
  // Leaves a whole block held back. Together with the 2^31 - 16 bytes of whole blocks in the next
  // input, the output would again be 2^31.
  ASSERT_EQ(EVP_DecryptUpdate(ctx.get(), out, &n, in, 16), 1);
  EXPECT_EQ(EVP_DecryptUpdate(ctx.get(), far + 1, &n, in, INT_MAX), 0);
  EXPECT_EQ(last_function(), EVP_F_EVP_DECRYPTUPDATE);
  EXPECT_EQ(last_reason(), EVP_R_OUTPUT_WOULD_OVERFLOW);
}

TEST_F(CipherCtxTest, CopiesOfRunningContexts) {
  // The custom copy flag makes the generic copy call the record's control as well, after which
  // copied_to can be checked.
  toy_cipher toy(16, EVP_CIPH_CBC_MODE | EVP_CIPH_CUSTOM_COPY);
  EVP_CIPHER_meth_set_ctrl(toy.get(), control_record::ctrl);
  const bytes msg = qz_test::counting_bytes(45);
  const bytes want = encrypt(toy.get(), msg, {45});
  auto ctx = new_cipher_ctx();
  ASSERT_EQ(EVP_EncryptInit_ex(ctx.get(), toy.get(), nullptr, toy_key, toy_iv), 1);
  bytes out(64);
  int n = 0;
  // Of the 21 bytes 16 are written and 5 stay buffered, so the copy is made with a partial block
  // pending.
  ASSERT_EQ(EVP_EncryptUpdate(ctx.get(), out.data(), &n, msg.data(), 21), 1);
  auto copy = new_cipher_ctx();
  ASSERT_EQ(EVP_CIPHER_CTX_copy(copy.get(), ctx.get()), 1);
  EXPECT_EQ(control_record::copied_to, copy.get());
  // Each context needs its own cipher state; a shared one would be advanced twice and freed twice.
  EXPECT_NE(EVP_CIPHER_CTX_get_cipher_data(copy.get()), EVP_CIPHER_CTX_get_cipher_data(ctx.get()));
  // Finishes the message in both contexts: 5 buffered and 24 new bytes give 32 with padding, and
  // after the first 16 that makes the 48 expected for 45 bytes. If the contexts shared anything,
  // the second run would differ.
  for (EVP_CIPHER_CTX* c : {ctx.get(), copy.get()}) {
    bytes rest(msg.begin() + 21, msg.end());
    bytes tail = run_cipher(c, rest, {24});
    bytes got(out.begin(), out.begin() + n);
    got.insert(got.end(), tail.begin(), tail.end());
    EXPECT_EQ(hex(got), hex(want));
  }
  ctx.reset();
  auto unbound = new_cipher_ctx();
  // The destination is bound and the source is not; there is no state to take over, so the copy is
  // refused.
  EXPECT_EQ(EVP_CIPHER_CTX_copy(copy.get(), unbound.get()), 0);
  EXPECT_EQ(last_function(), EVP_F_EVP_CIPHER_CTX_COPY);
  EXPECT_EQ(last_reason(), EVP_R_INPUT_NOT_INITIALIZED);
}

// A cleanup whose answer the test can switch, so the same record first refuses to be released and
// then agrees.
struct sticky {
  static inline bool allow = false;
  static int cleanup(EVP_CIPHER_CTX*) { return allow ? 1 : 0; }
};

TEST_F(CipherCtxTest, ResetIsRefusedWhenTheRecordCannotLetGo) {
  toy_cipher toy;
  EVP_CIPHER_meth_set_cleanup(toy.get(), sticky::cleanup);
  auto ctx = new_cipher_ctx();
  ASSERT_EQ(EVP_EncryptInit_ex(ctx.get(), toy.get(), nullptr, toy_key, toy_iv), 1);
  sticky::allow = false;
  EXPECT_EQ(EVP_CIPHER_CTX_reset(ctx.get()), 0);
  // A refused reset keeps the record bound, so the release can be tried again later.
  EXPECT_EQ(EVP_CIPHER_CTX_cipher(ctx.get()), toy.get());
  // Has to be switched back before the test ends, since freeing the context runs the same cleanup.
  sticky::allow = true;
  EXPECT_EQ(EVP_CIPHER_CTX_reset(ctx.get()), 1);
  EXPECT_EQ(EVP_CIPHER_CTX_cipher(ctx.get()), nullptr);
  // A null context has nothing to release, and that counts as success.
  EXPECT_EQ(EVP_CIPHER_CTX_reset(nullptr), 1);
}

TEST_F(CipherCtxTest, RecordBuilderAndAccessors) {
  // The arguments are the identifier, the block size and the key length; everything not yet set
  // must read as null.
  EVP_CIPHER* empty = EVP_CIPHER_meth_new(1, 16, 16);
  EXPECT_EQ(EVP_CIPHER_nid(empty), 1);
  EXPECT_EQ(EVP_CIPHER_block_size(empty), 16);
  EXPECT_EQ(EVP_CIPHER_key_length(empty), 16);
  EXPECT_EQ(EVP_CIPHER_meth_get_init(empty), nullptr);
  EXPECT_EQ(EVP_CIPHER_meth_get_do_cipher(empty), nullptr);
  EXPECT_EQ(EVP_CIPHER_meth_get_cleanup(empty), nullptr);
  EXPECT_EQ(EVP_CIPHER_meth_get_set_asn1_params(empty), nullptr);
  EXPECT_EQ(EVP_CIPHER_meth_get_get_asn1_params(empty), nullptr);
  EXPECT_EQ(EVP_CIPHER_meth_get_ctrl(empty), nullptr);
  toy_cipher toy;
  EVP_CIPHER* dup = EVP_CIPHER_meth_dup(toy.get());
  // The duplicate equals the original byte for byte, so function pointers and state size are taken
  // over too.
  EXPECT_EQ(std::memcmp(dup, toy.get(), sizeof *dup), 0);
  EVP_CIPHER_meth_set_flags(dup, EVP_CIPH_ECB_MODE);
  // Changing the duplicate's flags must not reach the record it was made from.
  EXPECT_EQ(EVP_CIPHER_flags(toy.get()), static_cast<unsigned long>(EVP_CIPH_CBC_MODE));
  EXPECT_EQ(EVP_CIPHER_impl_ctx_size(dup), static_cast<int>(sizeof(toy_cipher::state)));
  EVP_CIPHER_meth_free(dup);
  EVP_CIPHER_meth_free(empty);

  auto ctx = new_cipher_ctx();
  ASSERT_EQ(EVP_EncryptInit_ex(ctx.get(), toy.get(), nullptr, toy_key, toy_iv), 1);
  int data = 0;
  EVP_CIPHER_CTX_set_app_data(ctx.get(), &data);
  EXPECT_EQ(EVP_CIPHER_CTX_get_app_data(ctx.get()), &data);
  EVP_CIPHER_CTX_set_num(ctx.get(), 9);
  EXPECT_EQ(EVP_CIPHER_CTX_num(ctx.get()), 9);
  // The accessor gives out the context's own buffer and not a copy.
  EXPECT_EQ(EVP_CIPHER_CTX_buf_noconst(ctx.get()), ctx->buf);
  // Replacing the state hands the old one to the caller.
  void* old = EVP_CIPHER_CTX_set_cipher_data(ctx.get(), nullptr);
  EXPECT_NE(old, nullptr);
  // Puts the original state back, so that the context frees it at the end; between the two calls
  // it belonged to the test.
  EXPECT_EQ(EVP_CIPHER_CTX_set_cipher_data(ctx.get(), old), nullptr);
  EVP_CIPHER_CTX_set_flags(ctx.get(), 0x1 | 0x100);
  EVP_CIPHER_CTX_clear_flags(ctx.get(), 0x1);
  // Clearing one bit must leave the other set, and the wide mask shows that no further flags were
  // on.
  EXPECT_EQ(EVP_CIPHER_CTX_test_flags(ctx.get(), 0xffff), 0x100);
}

}  // namespace
