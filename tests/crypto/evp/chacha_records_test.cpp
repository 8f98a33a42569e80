// The ChaCha20 and ChaCha20-Poly1305 records through cipher contexts:
// RFC 8439 and Wycheproof, pieces of any size, the block counter's carry,
// nonce lengths, tags, copies and the TLS record path on both of its
// sides (payloads up to 64 bytes and longer).
#include <cstring>
#include <string>

#include "crypto/chacha/chacha.h"
#include "support/opener_fixture.h"
#include "support/vector_files.h"
#include "tolvane/crypto.h"
#include "tolvane/err.h"
#include "tolvane/evp.h"

namespace {

using qz_test::bytes;
using qz_test::hex;
using qz_test::unhex;

using ChachaRecords = qz_test::OpenerTest;

// The ChaCha20 stream with a 16-byte IV (block counter, then nonce), the
// input fed in the given pieces, the rest in one.
bytes chacha20(const bytes& key, const bytes& iv, const bytes& in, const std::vector<std::size_t>& pieces = {}) {
  // Runs one context over the whole input, so the position inside a keystream block has to survive
  // from call to call. The pieces must not add up to more than the input, since the last call
  // takes in.size() - at bytes; that may be zero.
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  EXPECT_EQ(EVP_EncryptInit_ex(ctx, EVP_chacha20(), nullptr, key.data(), iv.data()), 1);
  bytes out(in.size());
  std::size_t at = 0;
  int n = 0;
  for (std::size_t piece : pieces) {
    EXPECT_EQ(EVP_EncryptUpdate(ctx, out.data() + at, &n, in.data() + at, static_cast<int>(piece)), 1);
    at += piece;
  }
  EXPECT_EQ(EVP_EncryptUpdate(ctx, out.data() + at, &n, in.data() + at, static_cast<int>(in.size() - at)), 1);
  EVP_CIPHER_CTX_free(ctx);
  return out;
}

// Builds the 16-byte IV: the counter as four little-endian bytes, then the nonce. Counter 1 gives
// 01 00 00 00 and a 12-byte nonce fills the rest.
bytes counter_block(std::uint32_t counter, const bytes& nonce) {
  bytes iv{static_cast<unsigned char>(counter), static_cast<unsigned char>(counter >> 8),
           static_cast<unsigned char>(counter >> 16), static_cast<unsigned char>(counter >> 24)};
  iv.insert(iv.end(), nonce.begin(), nonce.end());
  return iv;
}

TEST_F(ChachaRecords, ChaCha20Rfc8439) {
  int cases = 0;
  for (const auto& r : qz_test::nist_records("cavp/ciphers/ChaCha20/rfc7539.txt")) {
    // Records that carry no ciphertext are not encryption vectors and are passed over without
    // being counted.
    if (!r.contains("CIPHERTEXT")) continue;
    const bytes iv = counter_block(static_cast<std::uint32_t>(std::stoul(r.at("INITIAL_BLOCK_COUNTER"))),
                                   unhex(r.at("NONCE")));
    EXPECT_EQ(chacha20(unhex(r.at("KEY")), iv, unhex(r.at("PLAINTEXT"))), unhex(r.at("CIPHERTEXT")));
    ++cases;
  }
  // A lower bound on the count, so that a file giving no usable records cannot pass as success.
  EXPECT_GE(cases, 3);
  // Section 2.4.2: 114 bytes from block counter 1, whole and as 1, 63 and
  // 50 bytes.
  bytes key(32);
  for (int i = 0; i < 32; ++i) key[i] = static_cast<unsigned char>(i);
  const bytes iv = counter_block(1, unhex("000000000000004a00000000"));
  const bytes text = qz_test::text_bytes(
      "Ladies and Gentlemen of the class of '99: If I could offer you only one tip for the future, "
      "sunscreen would be it.");
  const bytes whole = chacha20(key, iv, text);
  // The first 16 bytes are checked against a fixed value; the split runs below are then compared
  // with this whole run.
  EXPECT_EQ(hex(whole).substr(0, 32), "6e2e359a2568f98041ba0728dd0d6981");
  // 1 + 63 ends exactly on the 64-byte block boundary, and the remaining 50 bytes start a new
  // block.
  EXPECT_EQ(chacha20(key, iv, text, {1, 63}), whole);
  // Piece sizes 1, 17, 33, 49 and 65. Size 49 fits twice into 114 bytes and leaves 16 for the last
  // call; size 1 fits 114 times and leaves nothing.
  for (std::size_t piece = 1; piece <= 65; piece += 16)
    EXPECT_EQ(chacha20(key, iv, text, std::vector<std::size_t>(text.size() / piece, piece)), whole) << piece;
}

// Counter word 0 at 0xFFFFFFFF: the next block has word 0 at 0 and word 1
// one higher.
TEST_F(ChachaRecords, ChaCha20CounterCarriesIntoTheNonce) {
  // Read as little-endian words the nonce is 1, 0xfffffffe and 0x05040302, the last three words of
  // first below. The carry must turn the 1 into 2.
  const bytes key(32, 7), nonce = unhex("01000000feffffff02030405");
  // Three whole blocks and 10 bytes of zeros, so the output is the keystream itself.
  const bytes in(3 * 64 + 10, 0);
  // The first call stops at byte 30, inside the block with counter 0xFFFFFFFF, so the wrap happens
  // during the second call.
  const bytes out = chacha20(key, counter_block(0xFFFFFFFFu, nonce), in, {30});
  std::uint32_t k[8];
  for (int i = 0; i < 8; ++i) k[i] = 0x07070707u;
  const std::uint32_t first[4] = {0xFFFFFFFFu, 1, 0xfffffffeu, 0x05040302u};
  const std::uint32_t carried[4] = {0, 2, 0xfffffffeu, 0x05040302u};
  bytes expected(in.size());
  // The expected stream is made in two calls that part at the wrap: block one under the highest
  // counter, the rest under a counter block with the carry already written in. The reference
  // therefore does not depend on how the low-level function treats a wrap.
  ChaCha20_ctr32(expected.data(), in.data(), 64, k, first);
  ChaCha20_ctr32(expected.data() + 64, in.data() + 64, in.size() - 64, k, carried);
  EXPECT_EQ(out, expected);
}

// ok is true only when all steps succeeded. out has the message's length even when ok is false, so
// its contents mean nothing without ok.
struct aead_result {
  bytes out, tag;
  bool ok;
};

aead_result seal(const bytes& key, const bytes& iv, const bytes& aad, const bytes& msg) {
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  aead_result r{bytes(msg.size()), bytes(16), false};
  int n = 0;
  // The order matters: the cipher is bound first without a key, then the nonce length is set, and
  // only then do key and nonce go in. Additional data is passed with a null output ahead of the
  // message, and the tag is read after the final call. The chain stops at the first failing step.
  r.ok = EVP_EncryptInit_ex(ctx, EVP_chacha20_poly1305(), nullptr, nullptr, nullptr) == 1 &&
         EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_SET_IVLEN, static_cast<int>(iv.size()), nullptr) == 1 &&
         EVP_EncryptInit_ex(ctx, nullptr, nullptr, key.data(), iv.data()) == 1 &&
         EVP_EncryptUpdate(ctx, nullptr, &n, aad.data(), static_cast<int>(aad.size())) == 1 &&
         EVP_EncryptUpdate(ctx, r.out.data(), &n, msg.data(), static_cast<int>(msg.size())) == 1 &&
         EVP_EncryptFinal_ex(ctx, r.out.data(), &n) == 1 &&
         EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_GET_TAG, 16, r.tag.data()) == 1;
  EVP_CIPHER_CTX_free(ctx);
  return r;
}

// Decrypts ct; a tag of none sets no expected tag.
aead_result open(const bytes& key, const bytes& iv, const bytes& aad, const bytes& ct, const bytes* tag) {
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  // Opening produces no tag, so that member stays empty.
  aead_result r{bytes(ct.size()), {}, false};
  int n = 0;
  // Mirrors seal(), with the expected tag handed over before the final call, because that call
  // makes the comparison. With a null tag the step counts as passed and the final call has nothing
  // to compare with.
  r.ok = EVP_DecryptInit_ex(ctx, EVP_chacha20_poly1305(), nullptr, nullptr, nullptr) == 1 &&
         EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_SET_IVLEN, static_cast<int>(iv.size()), nullptr) == 1 &&
         EVP_DecryptInit_ex(ctx, nullptr, nullptr, key.data(), iv.data()) == 1 &&
         (tag == nullptr || EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_SET_TAG, static_cast<int>(tag->size()),
                                                const_cast<unsigned char*>(tag->data())) == 1) &&
         EVP_DecryptUpdate(ctx, nullptr, &n, aad.data(), static_cast<int>(aad.size())) == 1 &&
         EVP_DecryptUpdate(ctx, r.out.data(), &n, ct.data(), static_cast<int>(ct.size())) == 1 &&
         EVP_DecryptFinal_ex(ctx, r.out.data(), &n) == 1;
  EVP_CIPHER_CTX_free(ctx);
  return r;
}

TEST_F(ChachaRecords, Wycheproof) {
  const qz_test::json file = qz_test::wycheproof("chacha20_poly1305_test.json");
  qz_test::tally tally;
  for (const auto& group : file["testGroups"].items) {
    for (const auto& t : group["tests"].items) {
      tally.count(t["result"].str);
      const bytes key = t["key"].hex_bytes(), iv = t["iv"].hex_bytes(), aad = t["aad"].hex_bytes();
      const bytes msg = t["msg"].hex_bytes(), ct = t["ct"].hex_bytes(), tag = t["tag"].hex_bytes();
      const int id = t["tcId"].integer();
      // The cipher takes nonces of 1 to 12 bytes. For other lengths only the refusal by the
      // control is tested, and the vector itself must be marked invalid.
      if (iv.empty() || iv.size() > 12) {
        // Nonces of other lengths are refused by the IV length control.
        EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
        ASSERT_EQ(EVP_EncryptInit_ex(ctx, EVP_chacha20_poly1305(), nullptr, nullptr, nullptr), 1);
        EXPECT_EQ(EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_SET_IVLEN, static_cast<int>(iv.size()), nullptr), 0);
        EVP_CIPHER_CTX_free(ctx);
        EXPECT_EQ(t["result"].str, "invalid") << id;
        continue;
      }
      const aead_result opened = open(key, iv, aad, ct, &tag);
      // A valid vector is checked in both directions: it opens to the message, and sealing the
      // message gives the same ciphertext and tag. Vectors with a different result string must
      // fail to open.
      if (t["result"].str == "valid") {
        EXPECT_TRUE(opened.ok) << id;
        EXPECT_EQ(opened.out, msg) << id;
        const aead_result sealed = seal(key, iv, aad, msg);
        EXPECT_EQ(sealed.out, ct) << id;
        EXPECT_EQ(sealed.tag, tag) << id;
      } else {
        EXPECT_FALSE(opened.ok) << id;
      }
    }
  }
  // Refused vectors may leave entries in the error queue, which are dropped before the test ends.
  ERR_clear_error();
  tally.report("chacha20_poly1305_test.json");
}

TEST_F(ChachaRecords, DecryptWithoutAnExpectedTagFails) {
  const bytes key(32, 1), iv(12, 2), aad = unhex("0102"), msg(40, 3);
  const aead_result sealed = seal(key, iv, aad, msg);
  ASSERT_TRUE(sealed.ok);
  // The same ciphertext is opened three ways: with no tag, with the right one and with one bit of
  // the last byte changed. Only the second may succeed.
  EXPECT_FALSE(open(key, iv, aad, sealed.out, nullptr).ok);
  EXPECT_TRUE(open(key, iv, aad, sealed.out, &sealed.tag).ok);
  bytes wrong = sealed.tag;
  wrong[15] ^= 1;
  EXPECT_FALSE(open(key, iv, aad, sealed.out, &wrong).ok);
}

TEST_F(ChachaRecords, NonceLengthsAndTagControls) {
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  ASSERT_EQ(EVP_EncryptInit_ex(ctx, EVP_chacha20_poly1305(), nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(EVP_CIPHER_CTX_iv_length(ctx), 12);
  // 13 and 0 lie just outside the accepted range of 1 to 12. The length of 8 set next must then be
  // what the context reports, in place of the default 12.
  EXPECT_EQ(EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_SET_IVLEN, 13, nullptr), 0);
  EXPECT_EQ(EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_SET_IVLEN, 0, nullptr), 0);
  ASSERT_EQ(EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_SET_IVLEN, 8, nullptr), 1);
  EXPECT_EQ(EVP_CIPHER_CTX_iv_length(ctx), 8);
  // One byte larger than a tag, so that the oversized length of 17 used below still matches the
  // array.
  unsigned char tag[17];
  EXPECT_EQ(EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_GET_TAG, 17, tag), 0);
  EXPECT_EQ(EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_SET_TAG, 17, tag), 0);
  // The fixed IV must be 12 bytes long, as in tls_ctx(), so 8 is refused.
  EXPECT_EQ(EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_SET_IV_FIXED, 8, tag), 0);
  EXPECT_EQ(EVP_CIPHER_CTX_ctrl(ctx, 0x7f, 0, nullptr), 0) << "unknown control";
  EVP_CIPHER_CTX_free(ctx);
  ERR_clear_error();
  // An 8-byte nonce takes counter words 2 and 3: the stream is that of
  // ChaCha20 with the nonce at the end of the IV, from block 1.
  const bytes key(32, 9), nonce8 = unhex("0102030405060708"), msg(70, 0);
  const aead_result sealed = seal(key, nonce8, {}, msg);
  ASSERT_TRUE(sealed.ok);
  // The counter half is eight bytes here, with only the lowest set to 1: block 0 of the stream
  // supplies the Poly1305 key, so message bytes start at block 1.
  bytes iv(8, 0);
  iv[0] = 1;
  iv.insert(iv.end(), nonce8.begin(), nonce8.end());
  EXPECT_EQ(sealed.out, chacha20(key, iv, msg));
}

TEST_F(ChachaRecords, CopyMidMessage) {
  const bytes key(32, 4), iv(12, 5), msg(100, 6);
  EVP_CIPHER_CTX* a = EVP_CIPHER_CTX_new();
  EVP_CIPHER_CTX* b = EVP_CIPHER_CTX_new();
  ASSERT_EQ(EVP_EncryptInit_ex(a, EVP_chacha20_poly1305(), nullptr, key.data(), iv.data()), 1);
  int n = 0;
  bytes out_a(100), out_b(100);
  // Stops inside a 64-byte block, so the copy has to carry over unused keystream and a partly fed
  // authenticator.
  ASSERT_EQ(EVP_EncryptUpdate(a, out_a.data(), &n, msg.data(), 30), 1);
  ASSERT_EQ(EVP_CIPHER_CTX_copy(b, a), 1);
  // The second context continues at offset 30, so its buffer needs the first 30 bytes from before
  // the copy.
  out_b = out_a;
  ASSERT_EQ(EVP_EncryptUpdate(a, out_a.data() + 30, &n, msg.data() + 30, 70), 1);
  ASSERT_EQ(EVP_EncryptUpdate(b, out_b.data() + 30, &n, msg.data() + 30, 70), 1);
  ASSERT_EQ(EVP_EncryptFinal_ex(a, out_a.data(), &n), 1);
  ASSERT_EQ(EVP_EncryptFinal_ex(b, out_b.data(), &n), 1);
  unsigned char tag_a[16], tag_b[16];
  ASSERT_EQ(EVP_CIPHER_CTX_ctrl(a, EVP_CTRL_AEAD_GET_TAG, 16, tag_a), 1);
  ASSERT_EQ(EVP_CIPHER_CTX_ctrl(b, EVP_CTRL_AEAD_GET_TAG, 16, tag_b), 1);
  EXPECT_EQ(out_a, out_b);
  EXPECT_EQ(bytes(tag_a, tag_a + 16), bytes(tag_b, tag_b + 16));
  // Equal results from both contexts could still be wrong in the same way, so they are also
  // compared with a one-call sealing.
  const aead_result sealed = seal(key, iv, {}, msg);
  EXPECT_EQ(out_a, sealed.out);
  EXPECT_EQ(bytes(tag_a, tag_a + 16), sealed.tag);
  EVP_CIPHER_CTX_free(a);
  EVP_CIPHER_CTX_free(b);
}

// A TLS record context with the fixed IV set.
EVP_CIPHER_CTX* tls_ctx(const bytes& key, const bytes& fixed_iv, int enc) {
  // The key is set with no nonce; the 12 fixed bytes come through a control and are combined with
  // the sequence number of each record later. The caller frees the context.
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  EXPECT_EQ(EVP_CipherInit_ex(ctx, EVP_chacha20_poly1305(), nullptr, key.data(), nullptr, enc), 1);
  EXPECT_EQ(EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_SET_IV_FIXED, 12, const_cast<unsigned char*>(fixed_iv.data())), 1);
  return ctx;
}

// Lays out the 13 header bytes: an eight-byte big-endian sequence number, one type byte, two
// version bytes and a two-byte big-endian length. A length of 300 becomes 01 2c.
bytes tls_header(std::uint64_t seq, std::size_t length) {
  bytes h(13);
  for (int i = 0; i < 8; ++i) h[i] = static_cast<unsigned char>(seq >> (56 - 8 * i));
  h[8] = 23;
  h[9] = 3;
  h[10] = 3;
  h[11] = static_cast<unsigned char>(length >> 8);
  h[12] = static_cast<unsigned char>(length);
  return h;
}

// Records on both sides of the 64-byte payload bound: the record is the
// RFC 8439 sealing under nonce = fixed IV XOR sequence number with the
// header as additional data, and it opens in place.
TEST_F(ChachaRecords, TlsRecords) {
  const bytes key = unhex("808182838485868788898a8b8c8d8e8f909192939495969798999a9b9c9d9e9f");
  const bytes fixed_iv = unhex("070000004041424344454647");
  const std::uint64_t seq = 0x0102030405060708;
  // 64 is the longest payload on the short path and 65 the first on the long one; 0 leaves a
  // record that is nothing but the tag.
  for (std::size_t plen : {0u, 1u, 63u, 64u, 65u, 300u}) {
    bytes payload(plen);
    for (std::size_t i = 0; i < plen; ++i) payload[i] = static_cast<unsigned char>(i * 3 + 1);
    bytes nonce = fixed_iv;
    // The sequence number goes into the last eight nonce bytes, highest byte first. Here 0x40 XOR
    // 0x01 gives 0x41 at index 4, and 0x41 XOR 0x02 gives 0x43 at index 5.
    for (int i = 0; i < 8; ++i) nonce[4 + i] ^= static_cast<unsigned char>(seq >> (56 - 8 * i));
    const aead_result expected = seal(key, nonce, tls_header(seq, plen), payload);

    EVP_CIPHER_CTX* enc = tls_ctx(key, fixed_iv, 1);
    bytes header = tls_header(seq, plen);
    // The control answers with the number of bytes the record grows by, the 16-byte tag.
    ASSERT_EQ(EVP_CIPHER_CTX_ctrl(enc, EVP_CTRL_AEAD_TLS1_AAD, 13, header.data()), 16);
    bytes record = payload;
    // Encryption runs in place and puts the tag behind the payload, so the buffer is enlarged
    // beforehand and its full size is passed.
    record.resize(plen + 16);
    ASSERT_EQ(EVP_Cipher(enc, record.data(), record.data(), static_cast<unsigned int>(record.size())),
              static_cast<int>(record.size()));
    bytes expected_record = expected.out;
    expected_record.insert(expected_record.end(), expected.tag.begin(), expected.tag.end());
    EXPECT_EQ(record, expected_record) << plen;
    EVP_CIPHER_CTX_free(enc);

    EVP_CIPHER_CTX* dec = tls_ctx(key, fixed_iv, 0);
    // For decryption the header announces payload plus tag. The record still has to verify against
    // the sealing made with plen in its header, so the 16 bytes are taken off before
    // authentication.
    header = tls_header(seq, plen + 16);
    ASSERT_EQ(EVP_CIPHER_CTX_ctrl(dec, EVP_CTRL_AEAD_TLS1_AAD, 13, header.data()), 16);
    bytes opened = record;
    // The return value counts the tag as well, so the payload is only the first plen bytes of the
    // buffer.
    ASSERT_EQ(EVP_Cipher(dec, opened.data(), opened.data(), static_cast<unsigned int>(opened.size())),
              static_cast<int>(opened.size()));
    EXPECT_EQ(bytes(opened.begin(), opened.begin() + static_cast<long>(plen)), payload) << plen;
    // A forged record: -1, and zeros in place of the payload.
    ASSERT_EQ(EVP_CIPHER_CTX_ctrl(dec, EVP_CTRL_AEAD_TLS1_AAD, 13, header.data()), 16);
    bytes forged = record;
    // Changes one bit of the tag and leaves the ciphertext intact, so the refusal comes from the
    // tag comparison alone.
    forged.back() ^= 0x80;
    EXPECT_EQ(EVP_Cipher(dec, forged.data(), forged.data(), static_cast<unsigned int>(forged.size())), -1);
    EXPECT_EQ(bytes(forged.begin(), forged.begin() + static_cast<long>(plen)), bytes(plen, 0)) << plen;
    EVP_CIPHER_CTX_free(dec);
  }
}

TEST_F(ChachaRecords, TlsRecordLengths) {
  const bytes key(32, 1), fixed_iv(12, 2);
  EVP_CIPHER_CTX* dec = tls_ctx(key, fixed_iv, 0);
  // 15 bytes cannot even hold the 16-byte tag, so a decrypting context refuses the header.
  bytes header = tls_header(1, 15);
  EXPECT_EQ(EVP_CIPHER_CTX_ctrl(dec, EVP_CTRL_AEAD_TLS1_AAD, 13, header.data()), 0);
  EXPECT_EQ(EVP_CIPHER_CTX_ctrl(dec, EVP_CTRL_AEAD_TLS1_AAD, 12, header.data()), 0);
  header = tls_header(1, 40);
  ASSERT_EQ(EVP_CIPHER_CTX_ctrl(dec, EVP_CTRL_AEAD_TLS1_AAD, 13, header.data()), 16);
  // The header announced 40 bytes. A record one byte longer is refused with -1.
  bytes record(41);
  EXPECT_EQ(EVP_Cipher(dec, record.data(), record.data(), 41), -1);
  EVP_CIPHER_CTX_free(dec);
  ERR_clear_error();
}

}  // namespace
