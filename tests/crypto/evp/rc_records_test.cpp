// The RC2, RC4, RC4-HMAC-MD5 and RC5 records: effective key bits and their
// ASN.1 parameters, rounds, the key lengths the records refuse, and the
// TLS record path of RC4-HMAC-MD5 against a model over nettle's RC4 and
// HMAC-MD5.
#include <gtest/gtest.h>

#include <cstring>

#include "crypto/evp/other_cipher_helpers.h"
#include "support/opener_fixture.h"
#include "tolvane/asn1.h"
#include "tolvane/crypto.h"
#include "tolvane/err.h"
#include "tolvane/rc4.h"

#ifdef QZ_HAVE_PEER_NETTLE
#include <nettle/arcfour.h>
#include <nettle/hmac.h>
#endif

namespace {

using other_evp::crypt;
using qz_test::bytes;
using qz_test::unhex;

class RcRecords : public qz_test::OpenerTest {};

// Takes the oldest queued error and drops the rest, so the next check starts from an empty queue.
// With nothing queued it returns 0, which KeyLengthsTheRecordsRefuse uses to mean success.
int last_reason() {
  const unsigned long e = ERR_get_error();
  ERR_clear_error();
  return ERR_GET_REASON(e);
}

// RFC 2268 section 5, with the effective key bits set between binding and
// keying.
TEST_F(RcRecords, Rc2EffectiveKeyBits) {
  // The effective bits are independent of the key's length: the second key has 7 bytes, or 56
  // bits, but is used with 64, and the last has 33 bytes with 129.
  const struct {
    const char* key;
    int bits;
    const char *pt, *ct;
  } cases[] = {
      {"0000000000000000", 63, "0000000000000000", "ebb773f993278eff"},
      {"88bca90e90875a", 64, "0000000000000000", "6ccf4308974c267f"},
      {"88bca90e90875a7f0f79c384627bafb2", 128, "0000000000000000", "2269552ab0f85ca6"},
      {"88bca90e90875a7f0f79c384627bafb216f80a6f85920584c42fceb0be255daf1e", 129,
       "0000000000000000", "5b78d3a43dfff1f1"},
  };
  for (const auto& c : cases) {
    const bytes key = unhex(c.key), pt = unhex(c.pt);
    aes_evp::ctx_guard g;
    // Binds the cipher without a key. The length and the effective bits shape the key schedule, so
    // both must be in place before the key is given.
    ASSERT_EQ(EVP_EncryptInit_ex(g.ctx, EVP_rc2_ecb(), nullptr, nullptr, nullptr), 1);
    // The key is later passed as a bare pointer, so the context has to know beforehand how many
    // bytes to read.
    ASSERT_EQ(EVP_CIPHER_CTX_set_key_length(g.ctx, static_cast<int>(key.size())), 1);
    ASSERT_EQ(EVP_CIPHER_CTX_ctrl(g.ctx, EVP_CTRL_SET_RC2_KEY_BITS, c.bits, nullptr), 1);
    ASSERT_EQ(EVP_EncryptInit_ex(g.ctx, nullptr, nullptr, key.data(), nullptr), 1);
    unsigned char out[8];
    ASSERT_EQ(EVP_Cipher(g.ctx, out, pt.data(), 8), 1);
    EXPECT_EQ(qz_test::hex(out, 8), c.ct) << c.key;
  }
  aes_evp::ctx_guard g;
  ASSERT_EQ(EVP_EncryptInit_ex(g.ctx, EVP_rc2_cbc(), nullptr, nullptr, nullptr), 1);
  // Zero effective bits are refused, and so is the next command, which belongs to RC5.
  EXPECT_EQ(EVP_CIPHER_CTX_ctrl(g.ctx, EVP_CTRL_SET_RC2_KEY_BITS, 0, nullptr), 0);
  EXPECT_EQ(EVP_CIPHER_CTX_ctrl(g.ctx, EVP_CTRL_GET_RC5_ROUNDS, 0, nullptr), 0);
  ERR_clear_error();
}

// The key bits of each record as written, and what reading each version
// into an RC2-CBC context sets.
TEST_F(RcRecords, Rc2ParametersCarryTheKeySize) {
  const bytes iv = unhex("0102030405060708");
  // The version is a code for the effective key bits and not their number: 160 stands for 40 bits,
  // 120 for 64 and 58 for 128.
  const struct {
    const EVP_CIPHER* cipher;
    int bits;
    long version;
  } table[] = {{EVP_rc2_40_cbc(), 40, 160}, {EVP_rc2_64_cbc(), 64, 120}, {EVP_rc2_cbc(), 128, 58}};
  for (const auto& row : table) {
    aes_evp::ctx_guard w;
    const bytes key(static_cast<size_t>(EVP_CIPHER_key_length(row.cipher)), 0x42);
    ASSERT_EQ(EVP_EncryptInit_ex(w.ctx, row.cipher, nullptr, key.data(), iv.data()), 1);
    int bits = 0;
    ASSERT_EQ(EVP_CIPHER_CTX_ctrl(w.ctx, EVP_CTRL_GET_RC2_KEY_BITS, 0, &bits), 1);
    EXPECT_EQ(bits, row.bits);
    ASN1_TYPE* type = ASN1_TYPE_new();
    ASSERT_EQ(EVP_CIPHER_param_to_asn1(w.ctx, type), 1);
    long version = 0;
    unsigned char read_iv[8];
    // The call returns the length of the octet string, here the 8 bytes of the IV.
    EXPECT_EQ(ASN1_TYPE_get_int_octetstring(type, &version, read_iv, 8), 8);
    EXPECT_EQ(version, row.version);
    EXPECT_EQ(qz_test::hex(read_iv, 8), qz_test::hex(iv));

    aes_evp::ctx_guard r;
    // The reader starts as the 128-bit record and has no key yet, so that the parameters alone
    // turn it into the writer's variant.
    ASSERT_EQ(EVP_DecryptInit_ex(r.ctx, EVP_rc2_cbc(), nullptr, nullptr, nullptr), 1);
    ASSERT_EQ(EVP_CIPHER_asn1_to_param(r.ctx, type), 8);
    // Reading sets the key length along with the effective bits: 40 bits give 5 bytes, 64 give 8
    // and 128 give 16.
    EXPECT_EQ(EVP_CIPHER_CTX_key_length(r.ctx), row.bits / 8);
    ASSERT_EQ(EVP_CIPHER_CTX_ctrl(r.ctx, EVP_CTRL_GET_RC2_KEY_BITS, 0, &bits), 1);
    EXPECT_EQ(bits, row.bits);
    // Keyed as the writer was, the reader opens its text.
    ASSERT_EQ(EVP_DecryptInit_ex(r.ctx, nullptr, nullptr, key.data(), nullptr), 1);
    const bytes msg(16, 0x33);
    const auto sealed = aes_evp::crypt(row.cipher, key, iv, msg, true);
    unsigned char back[16];
    int n = 0;
    // With padding on, the decryptor would hold back the last block until the final call. Without
    // it, one update returns both blocks.
    EVP_CIPHER_CTX_set_padding(r.ctx, 0);
    ASSERT_EQ(EVP_DecryptUpdate(r.ctx, back, &n, sealed.out.data(), 16), 1);
    EXPECT_EQ(bytes(back, back + 16), msg);
    ASN1_TYPE_free(type);
  }
}

TEST_F(RcRecords, Rc2ParametersRefuseUnknownVersionsAndIvSizes) {
  unsigned char iv[8] = {};
  // One fault at a time: an unknown version with an IV of the right size, then a known version
  // with an IV one byte short.
  for (const auto& [version, iv_len] : {std::pair{100L, 8}, std::pair{58L, 7}}) {
    ASN1_TYPE* type = ASN1_TYPE_new();
    ASSERT_EQ(ASN1_TYPE_set_int_octetstring(type, version, iv, iv_len), 1);
    aes_evp::ctx_guard r;
    ASSERT_EQ(EVP_DecryptInit_ex(r.ctx, EVP_rc2_cbc(), nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(EVP_CIPHER_asn1_to_param(r.ctx, type), -1);
    if (iv_len == 8) EXPECT_EQ(ERR_GET_REASON(ERR_peek_error()), EVP_R_UNSUPPORTED_KEY_SIZE);
    // A refused read leaves the context at its default length of 16 bytes.
    EXPECT_EQ(EVP_CIPHER_CTX_key_length(r.ctx), 16);
    ERR_clear_error();
    ASN1_TYPE_free(type);
  }
  // A key size without a version number is written as version 0.
  aes_evp::ctx_guard w;
  ASSERT_EQ(EVP_EncryptInit_ex(w.ctx, EVP_rc2_cbc(), nullptr, nullptr, nullptr), 1);
  // 56 bits has no code among the versions above, and no key is needed to write the parameters.
  ASSERT_EQ(EVP_CIPHER_CTX_ctrl(w.ctx, EVP_CTRL_SET_RC2_KEY_BITS, 56, nullptr), 1);
  ASN1_TYPE* type = ASN1_TYPE_new();
  ASSERT_EQ(EVP_CIPHER_param_to_asn1(w.ctx, type), 1);
  // Starts at -1 so that the 0 expected below must have come from the parameters.
  long version = -1;
  EXPECT_EQ(ASN1_TYPE_get_int_octetstring(type, &version, iv, 8), 8);
  EXPECT_EQ(version, 0);
  ASN1_TYPE_free(type);
}

// RFC 2040's chain of RC5-32/12/16 blocks, then the round counts.
TEST_F(RcRecords, Rc5Rounds) {
  bytes pt(8, 0);
  for (const auto& [key, ct] :
       {std::pair{"00000000000000000000000000000000", "21a5dbee154b8f6d"},
        std::pair{"915f4619be41b2516355a50110a9ce91", "f7c013ac5b2b8952"}}) {
    const auto out = crypt(EVP_rc5_ecb(), unhex(key), {}, pt, true);
    EXPECT_EQ(qz_test::hex(out.out), ct);
    // Each ciphertext is the next plaintext, so the second pair matches only if the first block
    // came out right.
    pt = out.out;
  }
  const bytes key(16, 0x11), block(8, 0x22);
  bytes by_rounds[3];
  // The counter is advanced at the end of the body, so by_rounds[1] holds the result for 12
  // rounds.
  for (int i = 0; const int rounds : {8, 12, 16}) {
    aes_evp::ctx_guard g;
    ASSERT_EQ(EVP_EncryptInit_ex(g.ctx, EVP_rc5_ecb(), nullptr, nullptr, nullptr), 1);
    int current = 0;
    ASSERT_EQ(EVP_CIPHER_CTX_ctrl(g.ctx, EVP_CTRL_GET_RC5_ROUNDS, 0, &current), 1);
    EXPECT_EQ(current, 12);
    ASSERT_EQ(EVP_CIPHER_CTX_ctrl(g.ctx, EVP_CTRL_SET_RC5_ROUNDS, rounds, nullptr), 1);
    // The rounds must be set before the key, because RC5's schedule has 2 * (rounds + 1) words: 18
    // for 8 rounds, 26 for 12 and 34 for 16.
    ASSERT_EQ(EVP_EncryptInit_ex(g.ctx, nullptr, nullptr, key.data(), nullptr), 1);
    by_rounds[i].resize(8);
    ASSERT_EQ(EVP_Cipher(g.ctx, by_rounds[i].data(), block.data(), 8), 1);
    ++i;
  }
  EXPECT_NE(by_rounds[0], by_rounds[1]);
  EXPECT_NE(by_rounds[1], by_rounds[2]);
  // Setting 12 explicitly gives the same block as leaving the rounds alone, so 12 is the default
  // in use and not just the number reported.
  EXPECT_EQ(by_rounds[1], crypt(EVP_rc5_ecb(), key, {}, block, true).out);
  aes_evp::ctx_guard g;
  ASSERT_EQ(EVP_EncryptInit_ex(g.ctx, EVP_rc5_cbc(), nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(EVP_CIPHER_CTX_ctrl(g.ctx, EVP_CTRL_SET_RC5_ROUNDS, 10, nullptr), 0);
  EXPECT_EQ(last_reason(), EVP_R_UNSUPPORTED_NUMBER_OF_ROUNDS);
}

// Lengths the schedules cannot take never reach them: the generic layer
// refuses lengths below 1, the RC5 key set-up lengths above 255.
TEST_F(RcRecords, KeyLengthsTheRecordsRefuse) {
  for (const EVP_CIPHER* cipher : {EVP_bf_cbc(), EVP_rc2_cbc(), EVP_rc4(), EVP_rc5_cbc(),
                                   EVP_cast5_cbc(), EVP_rc4_hmac_md5()}) {
    for (int len : {0, -1}) {
      aes_evp::ctx_guard g;
      ASSERT_EQ(EVP_EncryptInit_ex(g.ctx, cipher, nullptr, nullptr, nullptr), 1);
      EXPECT_EQ(EVP_CIPHER_CTX_set_key_length(g.ctx, len), 0) << EVP_CIPHER_nid(cipher);
      EXPECT_EQ(last_reason(), EVP_R_INVALID_KEY_LENGTH);
      // A refused length must leave the cipher's own length in the context.
      EXPECT_EQ(EVP_CIPHER_CTX_key_length(g.ctx), EVP_CIPHER_key_length(cipher));
    }
  }
  const bytes long_key(256, 0x5a);
  for (size_t len : {size_t{255}, size_t{256}}) {
    aes_evp::ctx_guard g;
    ASSERT_EQ(EVP_EncryptInit_ex(g.ctx, EVP_rc5_ecb(), nullptr, nullptr, nullptr), 1);
    // Both lengths pass here, as the generic layer sets no upper limit for this cipher. The 256 is
    // refused only when the key is set up.
    ASSERT_EQ(EVP_CIPHER_CTX_set_key_length(g.ctx, static_cast<int>(len)), 1);
    EXPECT_EQ(EVP_EncryptInit_ex(g.ctx, nullptr, nullptr, long_key.data(), nullptr),
              len == 255 ? 1 : 0);
    // For 255 the queue is empty and last_reason gives 0.
    EXPECT_EQ(last_reason(), len == 255 ? 0 : EVP_R_BAD_KEY_LENGTH);
  }
  // Fixed-length records refuse any change.
  for (const EVP_CIPHER* cipher : {EVP_aes_128_cbc(), EVP_aria_128_cbc(), EVP_des_ede3_cbc()}) {
    aes_evp::ctx_guard g;
    ASSERT_EQ(EVP_EncryptInit_ex(g.ctx, cipher, nullptr, nullptr, nullptr), 1);
    // 8 differs from the key length of each of these ciphers: 16 bytes for the two 128-bit ones
    // and 24 for triple DES.
    EXPECT_EQ(EVP_CIPHER_CTX_set_key_length(g.ctx, 8), 0);
    EXPECT_EQ(last_reason(), EVP_R_INVALID_KEY_LENGTH);
  }
}

TEST_F(RcRecords, Rc4UsesTheContextsKeyLength) {
  const bytes key = unhex("0102030405060708090a0b0c0d0e0f10"), data(40, 0);
  // Encrypting zeros yields the key stream itself. If the context's length of 7 were ignored and
  // more of the key used, the stream would differ from the one made below.
  const auto seven = crypt(EVP_rc4(), bytes(key.begin(), key.begin() + 7), {}, data, true);
  RC4_KEY ks;
  RC4_set_key(&ks, 7, key.data());
  bytes expected(data.size());
  RC4(&ks, data.size(), data.data(), expected.data());
  EXPECT_EQ(seven.out, expected);
}

#ifdef QZ_HAVE_PEER_NETTLE

// The TLS 1.0 MAC-then-encrypt of one record: HMAC-MD5 over the 13-byte
// header and the payload, then RC4 over payload and MAC, the stream
// running on from record to record.
struct tls_model {
  // Carries its position from one seal to the next, so records must be sealed in the order in
  // which the tested cipher sees them.
  arcfour_ctx rc4;
  hmac_md5_ctx mac;
  tls_model(const bytes& key, const bytes& mac_key) {
    arcfour_set_key(&rc4, key.size(), key.data());
    hmac_md5_set_key(&mac, mac_key.size(), mac_key.data());
  }
  bytes seal(const unsigned char header[13], const bytes& payload) {
    bytes record = payload;
    // Makes room for the 16-byte MAC behind the payload: 20 bytes of payload become a record of
    // 36.
    record.resize(payload.size() + MD5_DIGEST_SIZE);
    hmac_md5_update(&mac, 13, header);
    hmac_md5_update(&mac, payload.size(), payload.data());
    // Besides writing the MAC, nettle resets the state for a new message under the same key, so
    // each record's MAC starts afresh while the RC4 stream goes on.
    hmac_md5_digest(&mac, MD5_DIGEST_SIZE, record.data() + payload.size());
    arcfour_crypt(&rc4, record.size(), record.data(), record.data());
    return record;
  }
};

void tls_header(unsigned char header[13], std::uint64_t seq, size_t len) {
  // The sequence number is written with its highest byte first: for seq 7 the first seven bytes
  // are 0 and the eighth is 7.
  for (int i = 0; i < 8; ++i) header[i] = static_cast<unsigned char>(seq >> (56 - 8 * i));
  // Type 23 is application data, and 3, 1 is the wire form of TLS 1.0.
  header[8] = 23;
  header[9] = 3;
  header[10] = 1;
  // Two bytes, high one first, so len must stay below 65536: 36 is written as 0, 36.
  header[11] = static_cast<unsigned char>(len >> 8);
  header[12] = static_cast<unsigned char>(len);
}

// Drives the cipher in the order a record layer needs: cipher key and MAC key once, then for each
// record the header through aad() followed by the data through run().
struct stitched {
  aes_evp::ctx_guard g;
  stitched(const bytes& key, const bytes& mac_key, bool encrypt) {
    // EXPECT is used because the ASSERT macros return from the function, which a constructor does
    // not allow.
    EXPECT_EQ(
        EVP_CipherInit_ex(g.ctx, EVP_rc4_hmac_md5(), nullptr, key.data(), nullptr, encrypt ? 1 : 0),
        1);
    EXPECT_EQ(
        EVP_CIPHER_CTX_ctrl(g.ctx, EVP_CTRL_AEAD_SET_MAC_KEY, static_cast<int>(mac_key.size()),
                            const_cast<unsigned char*>(mac_key.data())),
        1);
  }
  // Returns 16, the MAC's length, for a header that is accepted. The pointer is not const because
  // a decrypting context rewrites the length field in place.
  int aad(unsigned char* header, int len = 13) {
    return EVP_CIPHER_CTX_ctrl(g.ctx, EVP_CTRL_AEAD_TLS1_AAD, len, header);
  }
  // len covers payload and MAC in both directions, so an encrypting caller passes 16 more than the
  // bytes it supplies in in.
  int run(unsigned char* out, const unsigned char* in, size_t len) {
    return EVP_Cipher(g.ctx, out, in, static_cast<unsigned>(len));
  }
};

TEST_F(RcRecords, Rc4HmacMd5RecordsMatchTheModel) {
  const bytes key = unhex("000102030405060708090a0b0c0d0e0f");
  // The 80-byte key exceeds HMAC-MD5's block of 64 bytes and so takes the path where the key is
  // hashed first.
  for (const bytes& mac_key : {unhex("f0e1d2c3b4a5968778695a4b3c2d1e0f"), bytes(80, 0x6b)}) {
    tls_model model(key, mac_key);
    // Both contexts live through all three records, as the RC4 stream is not restarted between
    // them.
    stitched enc(key, mac_key, true), dec(key, mac_key, false);
    for (std::uint64_t seq = 0; seq < 3; ++seq) {
      // The payloads are 20, 37 and 54 bytes. With the 13-byte header the last makes 67 and so
      // crosses an MD5 block boundary.
      const bytes payload(static_cast<size_t>(20 + 17 * seq), static_cast<unsigned char>(seq));
      unsigned char header[13];
      tls_header(header, seq, payload.size());
      const bytes expected = model.seal(header, payload);
      EXPECT_EQ(enc.aad(header), 16);
      bytes record(payload.size() + 16);
      EXPECT_EQ(enc.run(record.data(), payload.data(), record.size()), 1);
      EXPECT_EQ(qz_test::hex(record), qz_test::hex(expected)) << seq;

      unsigned char received[13];
      // A receiver knows just the length of the whole record, so this header says 36 for the first
      // one. aad() subtracts the MAC and leaves 20, the length that was authenticated.
      tls_header(received, seq, record.size());
      EXPECT_EQ(dec.aad(received), 16);
      EXPECT_EQ(received[11] << 8 | received[12], static_cast<int>(payload.size()));
      // Decrypts in place. A result of 1 also means that the MAC matched.
      EXPECT_EQ(dec.run(record.data(), record.data(), record.size()), 1);
      EXPECT_EQ(bytes(record.begin(), record.begin() + static_cast<long>(payload.size())), payload);
    }
  }
}

TEST_F(RcRecords, Rc4HmacMd5RefusalsAndForgeries) {
  const bytes key(16, 0x01), mac_key(16, 0x02), payload(20, 0x03);
  unsigned char header[13];
  tls_header(header, 7, payload.size());
  stitched enc(key, mac_key, true);
  // The record refuses with -1, which the generic layer reports as 0.
  EXPECT_EQ(enc.aad(header, 12), 0);
  EXPECT_EQ(last_reason(), EVP_R_CTRL_OPERATION_NOT_IMPLEMENTED);
  ASSERT_EQ(enc.aad(header), 16);
  bytes record(36);
  // The announced 20 bytes and the MAC need exactly 36. The next call succeeds without a new
  // header, so the refusal does not use up the announced one.
  EXPECT_EQ(enc.run(record.data(), payload.data(), 35), 0);
  ASSERT_EQ(enc.run(record.data(), payload.data(), 36), 1);

  stitched dec(key, mac_key, false);
  // 15 bytes cannot even hold the 16-byte MAC, so the header itself is refused.
  tls_header(header, 7, 15);
  EXPECT_EQ(dec.aad(header), 0);
  ERR_clear_error();
  bytes forged = record;
  // RC4 carries a flipped bit straight into the same place of the plaintext, so it is left to the
  // MAC to notice.
  forged[5] ^= 0x10;
  tls_header(header, 7, 36);
  ASSERT_EQ(dec.aad(header), 16);
  EXPECT_EQ(header[12], 20);
  // Filled with 0x99 so that the zeros expected at the end must have been written by the failed
  // call.
  bytes out(36, 0x99);
  EXPECT_EQ(dec.run(out.data(), forged.data(), forged.size()), 0);
  // The failed record leaves no plaintext behind.
  EXPECT_EQ(out, bytes(36, 0));
}

// Without a record header the record is RC4 whose input (or output) feeds
// the running MAC state, which a later header restarts.
TEST_F(RcRecords, Rc4HmacMd5WithoutAHeaderIsRc4) {
  const bytes key = unhex("0102030405"), data(33, 0x44);
  aes_evp::ctx_guard g;
  ASSERT_TRUE(other_evp::key_context(g.ctx, EVP_rc4_hmac_md5(), key, {}, true));
  bytes out(data.size());
  // With no header announced, all 33 bytes are treated as data, and the output is no longer than
  // the input because no MAC is added.
  ASSERT_EQ(EVP_Cipher(g.ctx, out.data(), data.data(), data.size()), 1);
  EXPECT_EQ(out, crypt(EVP_rc4(), key, {}, data, true).out);
}

#endif

}  // namespace
