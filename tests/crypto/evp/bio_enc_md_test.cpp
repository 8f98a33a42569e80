// The cipher and digest filters: AES-CBC through the cipher filter under
// split reads and writes, against the one-shot cipher calls and nettle
// (host); bad padding; the final block once; the duplicate's own copy of
// the cipher state; the set-cipher callback; a base64 -> cipher -> memory
// chain; the digest filter's pass-through, gets and duplicate.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "crypto/evp/filter_chain.h"
#include "support/opener_fixture.h"
#include "support/vector_files.h"
#include "tolvane/evp.h"

#ifdef QZ_HAVE_PEER_NETTLE
#include <nettle/aes.h>
#include <nettle/base64.h>
#include <nettle/cbc.h>
#endif

namespace {

using filter_test::contents;
using filter_test::read_all;
using filter_test::source;

// Key and IV are shared by the filter, the one-shot calls and the nettle peer, which is what makes
// their outputs comparable byte for byte.
const unsigned char key[16] = {0x2b, 0x7e, 0x15, 0x16, 0x28, 0xae, 0xd2, 0xa6,
                               0xab, 0xf7, 0x15, 0x88, 0x09, 0xcf, 0x4f, 0x3c};
const unsigned char iv[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

class CipherFilterTest : public qz_test::OpenerTest {
 protected:
  // enc is 1 to encrypt and 0 to decrypt. The caller owns the filter and frees it with the chain
  // it is pushed on.
  static BIO* cipher_filter(int enc) {
    BIO* b = BIO_new(BIO_f_cipher());
    EXPECT_EQ(BIO_set_cipher(b, EVP_aes_128_cbc(), key, iv, enc), 1);
    return b;
  }

  // The one-shot cipher calls.
  static std::string one_shot(const std::string& in, int enc) {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_CipherInit_ex(ctx, EVP_aes_128_cbc(), nullptr, key, iv, enc);
    // Padding adds 1 to 16 bytes, so 32 spare bytes are enough.
    std::string out(in.size() + 32, '\0');
    int n = 0;
    int last = 0;
    EVP_CipherUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &n,
                     reinterpret_cast<const unsigned char*>(in.data()), static_cast<int>(in.size()));
    // The final call adds the padding block when encrypting and checks and strips it when
    // decrypting, so ciphertext with bad padding fails the test here.
    EXPECT_EQ(EVP_CipherFinal_ex(ctx, reinterpret_cast<unsigned char*>(out.data()) + n, &last), 1);
    EVP_CIPHER_CTX_free(ctx);
    out.resize(static_cast<std::size_t>(n + last));
    return out;
  }

  std::string encrypted(const std::string& data, int chunk) {
    BIO* mem = BIO_new(BIO_s_mem());
    BIO* chain = BIO_push(cipher_filter(1), mem);
    filter_test::write_all(chain, data, chunk);
    // Until the flush, the last incomplete block stays in the cipher; without it the memory would
    // lack the padded final block.
    EXPECT_EQ(BIO_flush(chain), 1);
    const std::string out = contents(mem);
    BIO_free_all(chain);
    return out;
  }

  // A trickle_limit of 0 reads straight from the source. status receives the filter's verdict on
  // the final block, 1 for good padding and 0 for bad.
  std::string decrypted(const std::string& ciphertext, int chunk, int trickle_limit, long* status) {
    BIO* chain = source(ciphertext);
    if (trickle_limit > 0) chain = BIO_push(filter_test::trickle(trickle_limit), chain);
    chain = BIO_push(cipher_filter(0), chain);
    // The stream is read to its end first, since the final block is checked there, and the status
    // is fetched before the chain is freed.
    const std::string out = read_all(chain, chunk);
    *status = BIO_get_cipher_status(chain);
    BIO_free_all(chain);
    return out;
  }
};

#ifdef QZ_HAVE_PEER_NETTLE
// Takes its argument by value because the padding is appended to it.
std::string nettle_aes_cbc(std::string data) {
  // PKCS padding by hand: 3000 bytes get 8 bytes of value 8, and 10000, a multiple of 16, get a
  // whole block of 16.
  const std::size_t pad = 16 - data.size() % 16;
  data.append(pad, static_cast<char>(pad));
  aes128_ctx ctx;
  aes128_set_encrypt_key(&ctx, key);
  // cbc_encrypt overwrites the IV it is given with the last ciphertext block, so it works on a
  // copy and the shared iv stays as it is.
  unsigned char chain_iv[16];
  std::memcpy(chain_iv, iv, 16);
  std::string out(data.size(), '\0');
  cbc_encrypt(&ctx, reinterpret_cast<nettle_cipher_func*>(aes128_encrypt), AES_BLOCK_SIZE, chain_iv, data.size(),
              reinterpret_cast<uint8_t*>(out.data()), reinterpret_cast<const uint8_t*>(data.data()));
  return out;
}
#endif

TEST_F(CipherFilterTest, RoundTripsUnderSplitReadsAndWrites) {
  const std::string data = filter_test::pattern_text(10000);
  // 10000 bytes are 625 full blocks, so the ciphertext is 10016 bytes and its last block is pure
  // padding.
  const std::string ciphertext = one_shot(data, 1);
#ifdef QZ_HAVE_PEER_NETTLE
  EXPECT_EQ(ciphertext, nettle_aes_cbc(data));
#endif
  for (int chunk : {1, 15, 16, 17, 4095, 4096, 4097, 10000}) EXPECT_EQ(encrypted(data, chunk), ciphertext) << chunk;
  for (int chunk : {1, 7, 16, 256, 257, 300, 4096, 5000, 20000}) {
    for (int limit : {0, 1, 16, 100, 4097}) {
      // Preset to a value that is neither verdict, so a status that was not filled in cannot pass
      // for 1.
      long status = -1;
      EXPECT_EQ(decrypted(ciphertext, chunk, limit, &status), data) << chunk << " " << limit;
      EXPECT_EQ(status, 1);
    }
  }
  // Lengths around one block: 0 and 15 bytes give 16 bytes of ciphertext, 16 and 17 give 32. For
  // the empty string no data is written and the flush alone must produce the padding block.
  for (std::size_t n : {0u, 1u, 15u, 16u, 17u}) {
    const std::string short_data = data.substr(0, n);
    EXPECT_EQ(encrypted(short_data, 5), one_shot(short_data, 1)) << n;
    long status = -1;
    EXPECT_EQ(decrypted(one_shot(short_data, 1), 5, 0, &status), short_data) << n;
  }
}

TEST_F(CipherFilterTest, BadPaddingKeepsTheDataBeforeTheLastBlock) {
  const std::string data = filter_test::pattern_text(100);
  std::string ciphertext = one_shot(data, 1);
  // 100 bytes encrypt to 112, so this is byte 95, the last of the sixth block. In CBC it garbles
  // that block's plaintext and flips the same bits in the next one, where the padding byte 0x0c
  // becomes 0x56, more than a block and so invalid.
  ciphertext[ciphertext.size() - 17] ^= 0x5a;  // the last block's padding decrypts wrongly
  for (int chunk : {1, 50, 1000}) {
    long status = -1;
    const std::string got = decrypted(ciphertext, chunk, 0, &status);
    // Six of the seven blocks come out. The sixth is garbled, hence only the first 80 bytes are
    // compared, and the seventh is withheld.
    ASSERT_EQ(got.size(), 96u) << chunk;
    EXPECT_EQ(got.substr(0, 80), data.substr(0, 80)) << "the block before the changed byte";
    EXPECT_EQ(status, 0) << chunk;
  }
}

TEST_F(CipherFilterTest, FlushingTwiceWritesTheFinalBlockOnce) {
  BIO* mem = BIO_new(BIO_s_mem());
  BIO* chain = BIO_push(cipher_filter(1), mem);
  EXPECT_EQ(BIO_write(chain, "twenty bytes of text", 20), 20);
  EXPECT_EQ(BIO_flush(chain), 1);
  // The second flush still succeeds but adds nothing; another final call would have appended a
  // further block.
  EXPECT_EQ(BIO_flush(chain), 1);
  EXPECT_EQ(contents(mem), one_shot("twenty bytes of text", 1));
  BIO_free_all(chain);
}

TEST_F(CipherFilterTest, DuplicateContinuesFromACopyOfTheCipherState) {
  const std::string data = filter_test::pattern_text(100);
  BIO* chain = BIO_push(cipher_filter(1), BIO_new(BIO_s_mem()));
  // The first 16 bytes leave as a ciphertext block, and the other 4 wait in the cipher.
  EXPECT_EQ(BIO_write(chain, data.data(), 20), 20);
  // The duplicate takes over those 4 bytes and the CBC chaining value, but its memory BIO starts
  // empty.
  BIO* copy = BIO_dup_chain(chain);
  ASSERT_NE(copy, nullptr);
  // Both get the same remaining 80 bytes. If they shared one cipher state, the second would carry
  // on where the first had finished and its output would differ.
  for (BIO* b : {chain, copy}) {
    EXPECT_EQ(BIO_write(b, data.data() + 20, 80), 80);
    EXPECT_EQ(BIO_flush(b), 1);
  }
  const std::string whole = one_shot(data, 1);
  EXPECT_EQ(contents(BIO_next(chain)), whole);
  // Of the 112 bytes of ciphertext the copy holds the last 96.
  EXPECT_EQ(contents(BIO_next(copy)), whole.substr(16)) << "the first block went out before the copy";
  BIO_free_all(copy);
  BIO_free_all(chain);
}

// calls keeps the arguments of each callback call. answer_before decides whether the operation
// goes ahead, and answer_after replaces its result.
struct CallbackLog {
  std::vector<std::vector<long>> calls;
  long answer_before = 1;
  long answer_after = 7;
};
// The callback receives no pointer to the test's data, so it finds the log here. It must point to
// a live log for as long as the callback is installed.
CallbackLog* callback_log = nullptr;

long record_callback(BIO*, int oper, const char* argp, int argi, long argl, long ret) {
  // argp is stored as 1 or 0, telling whether it is the cipher being set, since a pointer does not
  // fit the list of longs.
  callback_log->calls.push_back({oper, argp == reinterpret_cast<const char*>(EVP_aes_128_cbc()) ? 1 : 0, argi, argl, ret});
  // BIO_CB_RETURN in oper marks the call made after the operation.
  return (oper & BIO_CB_RETURN) != 0 ? callback_log->answer_after : callback_log->answer_before;
}

TEST_F(CipherFilterTest, SetCipherAnnouncesItselfToTheCallback) {
  CallbackLog log;
  callback_log = &log;
  BIO* b = BIO_new(BIO_f_cipher());
  BIO_set_callback(b, record_callback);
  // The caller sees 7, the callback's second answer, in place of the operation's own 1.
  EXPECT_EQ(BIO_set_cipher(b, EVP_aes_128_cbc(), key, iv, 1), 7);
  ASSERT_EQ(log.calls.size(), 2u);
  EXPECT_EQ(log.calls[0], (std::vector<long>{BIO_CB_CTRL, 1, BIO_CTRL_SET, 1, 0}));
  // The last field is ret: 0 in the call before the operation, 1 in the call after it.
  EXPECT_EQ(log.calls[1], (std::vector<long>{BIO_CB_CTRL | BIO_CB_RETURN, 1, BIO_CTRL_SET, 1, 1}));
  log.answer_before = 0;
  EXPECT_EQ(BIO_set_cipher(b, EVP_aes_128_cbc(), key, iv, 0), 0) << "the callback refused";
  // One more call and not two: after a refusal the operation does not run, so there is no second
  // announcement.
  EXPECT_EQ(log.calls.size(), 3u);
  // Taken off while log still exists, because the callback writes through callback_log.
  BIO_set_callback(b, nullptr);
  BIO_free(b);
  callback_log = nullptr;
}

TEST_F(CipherFilterTest, Base64OverCipherOverMemory) {
  const std::string data = filter_test::pattern_text(3000);
  BIO* mem = BIO_new(BIO_s_mem());
  // Writes pass the base64 filter first and the cipher second.
  BIO* chain = BIO_push(BIO_new(BIO_f_base64()), BIO_push(cipher_filter(1), mem));
  filter_test::write_all(chain, data, 333);
  // One flush on top has to finish both filters in order: the base64 tail goes into the cipher
  // before the cipher writes its final block.
  EXPECT_EQ(BIO_flush(chain), 1);
  const std::string text = contents(mem);
  BIO_free_all(chain);
  // The memory BIO holds the ciphertext of the base64 text.
  long status = -1;
  const std::string lines = decrypted(text, 4096, 0, &status);
  EXPECT_EQ(status, 1);
#ifdef QZ_HAVE_PEER_NETTLE
  std::string raw(BASE64_ENCODE_RAW_LENGTH(data.size()), '\0');
  base64_encode_raw(raw.data(), data.size(), reinterpret_cast<const uint8_t*>(data.data()));
  std::string expected;
  // Rebuilds the filter's line layout from nettle's unbroken text: 4000 characters make 62 lines
  // of 64 and one of 32, each with a line break.
  for (std::size_t i = 0; i < raw.size(); i += 64) expected += raw.substr(i, 64) + "\n";
  EXPECT_EQ(lines, expected);
  EXPECT_EQ(text, nettle_aes_cbc(expected));
#endif
  // The same order as for writing: reads pull ciphertext through the cipher and then through the
  // base64 decoder.
  BIO* reader = BIO_push(BIO_new(BIO_f_base64()), BIO_push(cipher_filter(0), source(text)));
  EXPECT_EQ(read_all(reader, 100), data);
  BIO_free_all(reader);
}

class DigestFilterTest : public qz_test::OpenerTest {};

std::string sha256(const std::string& data) {
  unsigned char md[32];
  EVP_Digest(data.data(), data.size(), md, nullptr, EVP_sha256(), nullptr);
  // Built with an explicit length, as a digest may contain zero bytes.
  return std::string(reinterpret_cast<char*>(md), 32);
}

TEST_F(DigestFilterTest, PassesDataThroughAndDigestsIt) {
  const std::string data = filter_test::pattern_text(5000);
  BIO* mem = BIO_new(BIO_s_mem());
  BIO* writer = BIO_push(BIO_new(BIO_f_md()), mem);
  ASSERT_EQ(BIO_set_md(writer, EVP_sha256()), 1);
  filter_test::write_all(writer, data, 777);
  EXPECT_EQ(contents(mem), data);
  char md[40];
  // 31 is one byte short of a SHA-256 digest.
  EXPECT_EQ(BIO_gets(writer, md, 31), 0) << "too small: the digest keeps running";
  // Copied before the next gets, which finishes the writer's digest; the copy can then go on
  // hashing by itself.
  BIO* copy = BIO_dup_chain(writer);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(BIO_gets(writer, md, sizeof(md)), 32);
  EXPECT_EQ(std::string(md, 32), sha256(data));
  EXPECT_EQ(BIO_write(copy, "!", 1), 1);
  EXPECT_EQ(BIO_gets(copy, md, sizeof(md)), 32);
  EXPECT_EQ(std::string(md, 32), sha256(data + "!")) << "the duplicate digests on from a copy";
  const EVP_MD* got = nullptr;
  EXPECT_EQ(BIO_get_md(copy, &got), 1);
  EXPECT_EQ(got, EVP_sha256());
  BIO_free_all(copy);
  BIO_free_all(writer);

  BIO* reader = BIO_push(BIO_new(BIO_f_md()), BIO_push(filter_test::trickle(50), source(data)));
  ASSERT_EQ(BIO_set_md(reader, EVP_sha256()), 1);
  EXPECT_EQ(read_all(reader, 300), data);
  // On the reading side the digest covers the bytes that were read through the filter, whatever
  // the split into pieces of 50.
  EXPECT_EQ(BIO_gets(reader, md, sizeof(md)), 32);
  EXPECT_EQ(std::string(md, 32), sha256(data));
  EXPECT_EQ(BIO_reset(reader), 1);
  EXPECT_EQ(BIO_gets(reader, md, sizeof(md)), 32);
  EXPECT_EQ(std::string(md, 32), sha256("")) << "reset restarts the digest";
  BIO_free_all(reader);
}

// Refused before the data passes the filter: nothing is taken from the
// next BIO or handed to it, so a retry loses or repeats nothing.
TEST_F(DigestFilterTest, WithoutADigestDataIsRefused) {
  BIO* chain = BIO_push(BIO_new(BIO_f_md()), source("some data"));
  char buf[40];
  EXPECT_EQ(BIO_read(chain, buf, sizeof(buf)), -1);
  EXPECT_EQ(BIO_gets(chain, buf, sizeof(buf)), -1);
  EXPECT_EQ(BIO_write(chain, "x", 1), 0);
  // All 9 bytes come from the source directly, so the refused read took none of them.
  EXPECT_EQ(BIO_read(BIO_next(chain), buf, sizeof(buf)), 9) << "the data is still there";
  BIO_free_all(chain);

  BIO* sink = BIO_new(BIO_s_mem());
  BIO* writer = BIO_push(BIO_new(BIO_f_md()), sink);
  EXPECT_EQ(BIO_write(writer, "data", 4), 0);
  EXPECT_EQ(BIO_ctrl_pending(sink), 0u);
  // The refusal is not a retry request: repeating the write would not help until a digest is set.
  EXPECT_FALSE(BIO_should_retry(writer));
  BIO_free_all(writer);
}

}  // namespace
