// The DES, triple-DES and DESX records beyond the published vectors: keys
// taken as given, random keys with parity, two-key triple DES, the
// trailing partial ECB block, 1-bit CFB by bits, and the RFC 3217 key wrap.
#include <gtest/gtest.h>

#include <cstring>

#include "crypto/evp/other_cipher_helpers.h"
#include "support/opener_fixture.h"
#include "support/test_random.h"
#include "tolvane/crypto.h"
#include "tolvane/des.h"
#include "tolvane/err.h"

namespace {

using other_evp::crypt;
using qz_test::bytes;
using qz_test::unhex;

// The base SetUp runs before the switch to the test random source. Random bytes are drawn later by
// the tests that ask a context for a random key or let a wrap pick its IV.
class DesRecords : public qz_test::OpenerTest {
 protected:
  void SetUp() override {
    OpenerTest::SetUp();
    qz_test::use_test_random();
  }
};

// Three single-DES keys of 8 bytes, each byte with an odd number of one bits, so they pass a
// parity check as they stand. Joined, they give the 16-byte and 24-byte triple-DES keys.
const bytes k1 = unhex("0123456789abcdef"), k2 = unhex("fedcba9876543210"),
            k3 = unhex("89abcdef01234567");
// 24 bytes are three whole DES blocks, so the block modes have no partial block to handle.
const bytes text = unhex("4e6f772069732074 68652074696d6520 666f7220616c6c20");

bytes concat(std::initializer_list<bytes> parts) {
  bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Two-key triple DES encrypts with K1, decrypts with K2 and encrypts with K1 again. The 16-byte
// key k1|k2 must therefore give the same output as the 24-byte key k1|k2|k1 in every mode paired
// here.
TEST_F(DesRecords, TwoKeyTripleDesIsThreeKeyWithK1Again) {
  const bytes iv = unhex("1234567890abcdef");
  const struct {
    const EVP_CIPHER *ede, *ede3;
  } pairs[] = {{EVP_des_ede(), EVP_des_ede3()},
               {EVP_des_ede_cbc(), EVP_des_ede3_cbc()},
               {EVP_des_ede_cfb(), EVP_des_ede3_cfb()},
               {EVP_des_ede_ofb(), EVP_des_ede3_ofb()}};
  for (const auto& p : pairs) {
    const auto two = crypt(p.ede, concat({k1, k2}), iv, text, true);
    const auto three = crypt(p.ede3, concat({k1, k2, k1}), iv, text, true);
    EXPECT_TRUE(two.ok && three.ok && two.out == three.out) << EVP_CIPHER_nid(p.ede);
  }
  // These compare pointers, not contents: the name with the mode and the one without must return
  // the very same record.
  EXPECT_EQ(EVP_des_ede(), EVP_des_ede_ecb());
  EXPECT_EQ(EVP_des_ede3(), EVP_des_ede3_ecb());
}

TEST_F(DesRecords, BadParityAndWeakKeysAreTakenAsGiven) {
  // The two keys fail different checks. In the weak key each byte is 0x01, which has one bit set
  // and so good parity. The other key is k1 with its first byte 0x01 turned to 0x00, which has no
  // bit set and so even parity.
  const bytes weak = unhex("0101010101010101"), no_parity = unhex("0023456789abcdef");
  for (const bytes& key : {weak, no_parity}) {
    const auto out = crypt(EVP_des_ecb(), key, {}, text, true);
    EXPECT_TRUE(out.ok);
    DES_key_schedule ks;
    // The unchecked setter builds the schedule without judging the key, so it gives a reference
    // for what the record must do with the same bytes.
    DES_set_key_unchecked(
        reinterpret_cast<const_DES_cblock*>(const_cast<unsigned char*>(key.data())), &ks);
    unsigned char block[8];
    DES_ecb_encrypt(reinterpret_cast<const_DES_cblock*>(const_cast<unsigned char*>(text.data())),
                    &block, &ks, DES_ENCRYPT);
    // The direct call encrypts one block, so it is compared with the first 8 bytes of the record's
    // output.
    EXPECT_EQ(qz_test::hex(block, 8), qz_test::hex(bytes(out.out.begin(), out.out.begin() + 8)));
  }
}

TEST_F(DesRecords, RandomKeysHaveOddParity) {
  for (const EVP_CIPHER* cipher : {EVP_des_cbc(), EVP_des_ede_cbc(), EVP_des_ede3_cbc()}) {
    aes_evp::ctx_guard g;
    // The cipher is bound without a key, because the random key call needs the record to know how
    // many bytes to make.
    ASSERT_EQ(EVP_EncryptInit_ex(g.ctx, cipher, nullptr, nullptr, nullptr), 1);
    // The buffer fits the longest key and starts as zeros, so that bytes written past a shorter
    // key show up below.
    unsigned char key[24] = {};
    ASSERT_EQ(EVP_CIPHER_CTX_rand_key(g.ctx, key), 1);
    const int len = EVP_CIPHER_key_length(cipher);
    // Parity is checked for each 8-byte part: one part for DES, two for two-key and three for
    // three-key triple DES.
    for (int part = 0; part < len / 8; ++part)
      EXPECT_EQ(DES_check_key_parity(reinterpret_cast<const_DES_cblock*>(key + 8 * part)), 1);
    // For single DES this covers bytes 8 to 23; for the 24-byte key the loop has nothing left to
    // check.
    for (int i = len; i < 24; ++i) EXPECT_EQ(key[i], 0);
  }
}

// The data function sees whole blocks only; the context keeps the rest.
TEST_F(DesRecords, EcbLeavesTheTrailingPartialBlock) {
  aes_evp::ctx_guard g;
  ASSERT_EQ(EVP_EncryptInit_ex(g.ctx, EVP_des_ecb(), nullptr, k1.data(), nullptr), 1);
  unsigned char out[12];
  std::memset(out, 0xa5, sizeof out);
  // 12 bytes hold one whole block and 4 bytes over. The call still returns 1, and bytes 8 to 11
  // must keep the 0xa5 fill.
  ASSERT_EQ(EVP_Cipher(g.ctx, out, text.data(), 12), 1);
  for (int i = 8; i < 12; ++i) EXPECT_EQ(out[i], 0xa5);
  const auto whole = crypt(EVP_des_ecb(), k1, {}, bytes(text.begin(), text.begin() + 8), true);
  EXPECT_EQ(qz_test::hex(out, 8), qz_test::hex(whole.out));
}

TEST_F(DesRecords, Cfb1ByBitsAndByBytes) {
  const bytes iv = unhex("1234567890abcdef");
  for (const auto& [cipher, key] :
       {std::pair{EVP_des_cfb1(), k1}, std::pair{EVP_des_ede3_cfb1(), concat({k1, k2, k3})}}) {
    // The bytewise result is the reference for both bit-length runs below.
    const auto bytewise = crypt(cipher, key, iv, text, true);
    ASSERT_TRUE(bytewise.ok);
    // The same stream one bit at a time.
    aes_evp::ctx_guard g;
    ASSERT_TRUE(other_evp::key_context(g.ctx, cipher, key, iv, true));
    // With this flag the length given to EVP_Cipher counts bits instead of bytes. It is set again
    // after the second keying too, ahead of the 3-bit call.
    EVP_CIPHER_CTX_set_flags(g.ctx, EVP_CIPH_FLAG_LENGTH_BITS);
    bytes bitwise(text.size());
    for (size_t bit = 0; bit < text.size() * 8; ++bit) {
      // CFB1 takes its bit from the top of the byte. For bit 10, byte 1 is shifted left by 2 to
      // bring that bit to position 7, and the cast drops what moved beyond the byte.
      unsigned char in = static_cast<unsigned char>(text[bit / 8] << (bit % 8));
      unsigned char out = 0x55;
      ASSERT_EQ(EVP_Cipher(g.ctx, &out, &in, 1), 1);
      // A one-bit call may change the top bit only; the other seven must keep the 0x55 pattern.
      EXPECT_EQ(out & 0x7f, 0x55 & 0x7f);
      // The output bit goes back to the place its input came from: for bit 10 it is shifted right
      // by 2 into byte 1. The OR relies on bitwise starting as zeros.
      bitwise[bit / 8] |= static_cast<unsigned char>((out & 0x80) >> (bit % 8));
    }
    EXPECT_EQ(bitwise, bytewise.out);
    // Three bits touch only the top three bits of the byte.
    ASSERT_TRUE(other_evp::key_context(g.ctx, cipher, key, iv, true));
    EVP_CIPHER_CTX_set_flags(g.ctx, EVP_CIPH_FLAG_LENGTH_BITS);
    // The top three bits start clear and the low five set, so the two masks below tell written
    // bits from kept ones.
    unsigned char out = 0x1f;
    ASSERT_EQ(EVP_Cipher(g.ctx, &out, text.data(), 3), 1);
    EXPECT_EQ(out & 0xe0, bytewise.out[0] & 0xe0);
    EXPECT_EQ(out & 0x1f, 0x1f);
  }
}

TEST_F(DesRecords, DesxWhitensAroundDes) {
  // The order in the 24-byte key matters: first the DES key, then the input whitener, then the
  // output whitener.
  const bytes key = concat({k1, k2, k3}), iv = unhex("1234567890abcdef");
  const auto out = crypt(EVP_desx_cbc(), key, iv, text, true);
  ASSERT_TRUE(out.ok);
  // DESX: C = K2 ^ DES(K1, P ^ K_in ^ chain).
  bytes chain = iv, expected;
  for (size_t at = 0; at < text.size(); at += 8) {
    bytes block(8);
    for (int i = 0; i < 8; ++i) block[i] = text[at + i] ^ k2[i] ^ chain[i];
    // One block of ECB is the bare DES step, which leaves the whitening and chaining to this loop.
    const auto e = crypt(EVP_des_ecb(), k1, {}, block, true);
    for (int i = 0; i < 8; ++i) block[i] = e.out[i] ^ k3[i];
    expected.insert(expected.end(), block.begin(), block.end());
    // The next block chains on the ciphertext after output whitening, not on the raw DES result.
    chain = block;
  }
  EXPECT_EQ(qz_test::hex(out.out), qz_test::hex(expected));
  EXPECT_EQ(crypt(EVP_desx_cbc(), key, iv, out.out, false).out, text);
}

// RFC 3217 wrapping through a context that allows wrap ciphers.
struct wrap_context {
  aes_evp::ctx_guard g;
  wrap_context(const bytes& kek, bool wrap) {
    // The permission has to be set before the init, which refuses a wrap cipher without it, as the
    // last test of the suite shows.
    EVP_CIPHER_CTX_set_flags(g.ctx, EVP_CIPHER_CTX_FLAG_WRAP_ALLOW);
    ok = EVP_CipherInit_ex(g.ctx, EVP_des_ede3_wrap(), nullptr, kek.data(), nullptr, wrap) == 1;
  }
  // For the wrap record the result is the number of bytes produced, 40 for a wrap and 24 for an
  // unwrap here, or -1 on failure. This differs from the ECB and CFB1 calls above, which return 1.
  int run(unsigned char* out, const unsigned char* in, size_t len) {
    return EVP_Cipher(g.ctx, out, in, static_cast<unsigned>(len));
  }
  // A constructor has no return value, so the init result is kept here for the tests to assert.
  bool ok;
};

// 24 bytes: three DES keys for the wrapping itself.
const bytes kek = unhex("0123456789abcdeffedcba9876543210f0e1d2c3b4a59687");
// The wrapped form of these 24 bytes is 40 long: an 8-byte IV and an 8-byte checksum are added.
const bytes cek = unhex("2923bf85e06dd6ae529149f1f1bae9eab3a7da3d860d3e98");
// Made with pycryptodome's triple DES and SHA-1 from the RFC's steps, with
// the IV 5dd4cbfc96f5453b.
const bytes wrapped =
    unhex("7ea90368c4f0c4984e49c9018c180fcd8acabd71200ec14e3012acde8f9fe73758ffe6f35593dd8e");

TEST_F(DesRecords, KeyWrapUnwrapsTheModelsWrap) {
  for (bool in_place : {false, true}) {
    wrap_context w(kek, false);
    ASSERT_TRUE(w.ok);
    // buf is a fresh copy for each pass, since the in-place pass overwrites its input.
    bytes buf = wrapped, out(40, 0);
    unsigned char* dst = in_place ? buf.data() : out.data();
    ASSERT_EQ(w.run(dst, buf.data(), buf.size()), 24);
    EXPECT_EQ(qz_test::hex(dst, 24), qz_test::hex(cek)) << in_place;
  }
}

TEST_F(DesRecords, KeyWrapRoundTripsWithAFreshIvEachTime) {
  bytes first;
  for (bool in_place : {false, true}) {
    wrap_context w(kek, true);
    ASSERT_TRUE(w.ok);
    // A null output only asks for the size: 24 bytes of key need 40 bytes of room.
    EXPECT_EQ(w.run(nullptr, cek.data(), cek.size()), 40);
    bytes buf(40, 0), out(40, 0);
    std::memcpy(buf.data(), cek.data(), cek.size());
    unsigned char* dst = in_place ? buf.data() : out.data();
    ASSERT_EQ(w.run(dst, buf.data(), cek.size()), 40);
    // The result is copied out, as dst may point into buf, which ends with this pass.
    const bytes sealed(dst, dst + 40);
    if (first.empty()) {
      first = sealed;
    } else {
      // Key and input are the same in both passes, so the outputs can differ only through the IV
      // drawn for each wrap.
      EXPECT_NE(sealed, first);
    }
    wrap_context u(kek, false);
    bytes back(24);
    ASSERT_EQ(u.run(back.data(), sealed.data(), sealed.size()), 24);
    EXPECT_EQ(back, cek);
  }
}

// Partially overlapping buffers are refused as a failed update.
TEST_F(DesRecords, KeyWrapRefusesPartiallyOverlappingBuffers) {
  for (bool wrap : {true, false}) {
    wrap_context w(kek, wrap);
    ASSERT_TRUE(w.ok);
    bytes buf(64, 7);
    int outl = -1;
    ERR_clear_error();
    // The output starts 8 bytes into the 24-byte input, so 16 bytes are shared. The call must fail
    // before it writes: the whole buffer still holds 7 afterwards.
    EXPECT_EQ(EVP_CipherUpdate(w.g.ctx, buf.data() + 8, &outl, buf.data(), 24), 0) << wrap;
    EXPECT_EQ(ERR_GET_REASON(ERR_get_error()), EVP_R_PARTIALLY_OVERLAPPING_BUFFERS) << wrap;
    EXPECT_EQ(buf, bytes(64, 7)) << wrap;
  }
}

TEST_F(DesRecords, KeyWrapRefusesTamperingAndBadLengths) {
  // Steps of 7 flip a bit at offsets 0, 7, 14, 21, 28 and 35, which reaches each 8-byte block of
  // the 40 bytes except the one from 8 to 15 only through offset 14.
  for (size_t i = 0; i < wrapped.size(); i += 7) {
    wrap_context u(kek, false);
    bytes bad = wrapped, out(40, 0x77);
    bad[i] ^= 0x01;
    EXPECT_EQ(u.run(out.data(), bad.data(), bad.size()), -1) << i;
    // The failed check leaves no key material in the output.
    for (size_t j = 0; j < 24; ++j) EXPECT_EQ(out[j], 0) << i;
  }
  wrap_context u(kek, false);
  unsigned char out[48];
  // 16 bytes are whole blocks but leave no room for a key beside the IV and checksum; 20 bytes are
  // not whole blocks at all.
  EXPECT_EQ(u.run(out, wrapped.data(), 16), -1);
  EXPECT_EQ(u.run(out, wrapped.data(), 20), -1);
  wrap_context w(kek, true);
  // A key to be wrapped must be whole 8-byte blocks too, and 12 is not a multiple of 8.
  EXPECT_EQ(w.run(out, cek.data(), 12), -1);
  // An output that runs into the input without being it.
  bytes buf(64);
  EXPECT_EQ(w.run(buf.data() + 8, buf.data(), 24), -1);
  // ERR_get_error takes the oldest entry, so this also relies on the failed runs before it having
  // queued no error of their own.
  EXPECT_EQ(ERR_GET_REASON(ERR_get_error()), EVP_R_PARTIALLY_OVERLAPPING_BUFFERS);
  // Without the context's permission the record is refused.
  aes_evp::ctx_guard g;
  EXPECT_EQ(EVP_CipherInit_ex(g.ctx, EVP_des_ede3_wrap(), nullptr, kek.data(), nullptr, 1), 0);
  ERR_clear_error();
}

}  // namespace
