// TLS 1.0-1.2 record protection against records that nettle builds from the
// same keys: AES-GCM, AES-CCM, AES-CCM-8, ChaCha20-Poly1305 and AES-CBC with
// HMAC (MAC-then-encrypt and encrypt-then-MAC), sealed to the same bytes and
// opened; and the refusals.
#include <gtest/gtest.h>

#include <cstring>

#include "ssl/record/ssl3_record_enc_local.h"
#include "tests/ssl/record/nettle_records.h"
#include "tests/ssl/record/record_fixture.h"
#include "tolvane/err.h"

namespace {

using namespace record_test;

constexpr int app_data = 23;

const bytes key16 = unhex("000102030405060708090a0b0c0d0e0f");
const bytes key32 = unhex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
const bytes iv12 = unhex("a0a1a2a3a4a5a6a7a8a9aaab");
const bytes iv16 = unhex("b0b1b2b3b4b5b6b7b8b9babbbcbdbebf");
const bytes mac_key = unhex("c0c1c2c3c4c5c6c7c8c9cacbcccdcecfd0d1d2d3");
const bytes seq = unhex("0000000000000007");

bytes plaintext(std::size_t n) {
  bytes p(n);
  for (std::size_t i = 0; i < n; ++i) p[i] = static_cast<unsigned char>(i * 7 + 1);
  return p;
}

bytes mac_header(const bytes& sequence, std::size_t length) {
  bytes h(TLS_MAC_HEADER_LEN);
  tls_mac_header(h.data(), sequence.data(), app_data, 0x303, length);
  return h;
}

class RecordEncTest : public RecordTest {
 protected:
  void SetUp() override {
    RecordTest::SetUp();
    std::memcpy(s()->rlayer.write_sequence, seq.data(), 8);
    std::memcpy(s()->rlayer.read_sequence, seq.data(), 8);
  }

  // Seals plain (after `reserve` bytes of nonce or IV space) and gives the
  // record's bytes.
  bytes seal(const bytes& plain, std::size_t reserve) {
    SSL3_RECORD rec = outgoing(app_data, plain, reserve);
    EXPECT_EQ(tls1_enc(s(), &rec, 1, 1), 1);
    return contents(rec);
  }
  // Opens a received record; its plaintext, or nothing when refused.
  int open(const bytes& wire, bytes* plain) {
    SSL3_RECORD rec = incoming(app_data, wire);
    int ret = tls1_enc(s(), &rec, 1, 0);
    if (ret == 1) *plain = contents(rec);
    return ret;
  }
};

struct aead_case {
  const char* name;
  const EVP_CIPHER* (*cipher)(void);
  int ccm_tag;
};

// GCM and CCM carry the 8-byte explicit nonce (GCM: the context's counter,
// CCM: the sequence number); ChaCha20-Poly1305 XORs the sequence into its
// static nonce.
TEST_F(RecordEncTest, AeadRecordsMatchNettle) {
  const aead_case cases[] = {{"AES-128-GCM", EVP_aes_128_gcm, 0},
                             {"AES-128-CCM", EVP_aes_128_ccm, 16},
                             {"AES-128-CCM-8", EVP_aes_128_ccm, 8},
                             {"ChaCha20-Poly1305", EVP_chacha20_poly1305, 0}};
  for (const aead_case& c : cases) {
    SCOPED_TRACE(c.name);
    clear_keys();
    std::memcpy(s()->rlayer.write_sequence, seq.data(), 8);
    std::memcpy(s()->rlayer.read_sequence, seq.data(), 8);
    ccm_tag = c.ccm_tag;
    const bool chacha = c.cipher == EVP_chacha20_poly1305;
    const bytes& key = chacha ? key32 : key16;
    install(true, {c.cipher(), key, iv12});
    install(false, {c.cipher(), key, iv12});
    const bytes plain = plaintext(100);
    const bytes aad = mac_header(seq, plain.size());
    bytes expected;
    if (chacha) {
      bytes nonce = iv12;
      for (int i = 0; i < 8; ++i) nonce[4 + i] ^= seq[i];
      expected = nettle_chacha20_poly1305(key, nonce, aad, plain);
    } else {
      const bytes explicit_nonce = c.ccm_tag != 0 ? seq : bytes(iv12.begin() + 4, iv12.end());
      const bytes nonce = cat({bytes(iv12.begin(), iv12.begin() + 4), explicit_nonce});
      const bytes sealed = c.ccm_tag != 0
                               ? nettle_aes128_ccm(key, nonce, aad, plain, c.ccm_tag)
                               : nettle_aes128_gcm(key, nonce, aad, plain);
      expected = cat({explicit_nonce, sealed});
    }
    EXPECT_EQ(qz_test::hex(seal(plain, chacha ? 0 : 8)), qz_test::hex(expected));
    EXPECT_EQ(qz_test::hex(bytes(s()->rlayer.write_sequence, s()->rlayer.write_sequence + 8)),
              "0000000000000008");

    bytes opened;
    ASSERT_EQ(open(expected, &opened), 1);
    EXPECT_EQ(opened, plain);
    // A changed byte fails the tag, quietly: the reader reports it.
    bytes tampered = expected;
    tampered[tampered.size() / 2] ^= 1;
    ERR_clear_error();
    EXPECT_EQ(open(tampered, &opened), -1);
    EXPECT_EQ(ERR_peek_error(), 0u);
  }
}

// TLS 1.0: CBC with the context's chained IV, so the record is fully
// determined; the padding always adds at least its length byte.
TEST_F(RecordEncTest, ImplicitIvCbcRecordsMatchNettle) {
  use_tls(0x301);
  struct pad_case {
    std::size_t length;  // data + MAC
    std::size_t padding;
  };
  for (pad_case c : {pad_case{100, 12}, pad_case{96, 16}, pad_case{0, 16}}) {
    clear_keys();
    install(true, {EVP_aes_128_cbc(), key16, iv16});
    const bytes plain = plaintext(c.length);
    const bytes padded = cat({plain, bytes(c.padding, static_cast<unsigned char>(c.padding - 1))});
    EXPECT_EQ(seal(plain, 0), nettle_aes128_cbc(key16, iv16, padded)) << c.length;
  }
}

// TLS 1.2 MAC-then-encrypt: the MAC over sequence, header and data; the
// explicit IV is random and the rest of the record chains from it.
TEST_F(RecordEncTest, MacThenEncryptCbcRecordsMatchNettle) {
  const protection p{EVP_aes_128_cbc(), key16, iv16, EVP_sha1(), mac_key};
  install(true, p);
  install(false, p);
  const bytes plain = plaintext(37);
  const bytes mac = nettle_hmac("SHA1", mac_key, cat({mac_header(seq, plain.size()), plain}));

  SSL3_RECORD for_mac = outgoing(app_data, plain, 0);
  unsigned char md[SSL3_CBC_MAX_MD_SIZE];
  ASSERT_EQ(tls1_mac(s(), &for_mac, md, 1), 1);
  EXPECT_EQ(bytes(md, md + 20), mac);
  const bytes body = cat({plain, mac, bytes(7, 6)});  // 37 + 20 + 7 = 64
  const bytes sealed = seal(cat({plain, mac}), 16);
  ASSERT_EQ(sealed.size(), 16 + body.size());
  const bytes record_iv(sealed.begin(), sealed.begin() + 16);
  EXPECT_EQ(bytes(sealed.begin() + 16, sealed.end()), nettle_aes128_cbc(key16, record_iv, body));

  // Opening a record of nettle's, then its MAC the reader's way.
  const bytes wire = cat({iv16, nettle_aes128_cbc(key16, iv16, body)});
  SSL3_RECORD rec = incoming(app_data, wire);
  ASSERT_EQ(tls1_enc(s(), &rec, 1, 0), 1);
  EXPECT_TRUE(mac_matches(rec));
  EXPECT_EQ(contents(rec), plain);

  bytes bad_mac = body;
  bad_mac[40] ^= 0x80;
  std::memcpy(s()->rlayer.read_sequence, seq.data(), 8);
  SSL3_RECORD rec2 = incoming(app_data, cat({iv16, nettle_aes128_cbc(key16, iv16, bad_mac)}));
  ASSERT_EQ(tls1_enc(s(), &rec2, 1, 0), 1);
  EXPECT_FALSE(mac_matches(rec2));

  bytes bad_padding = body;
  bad_padding[60] = 5;
  bytes opened;
  EXPECT_EQ(open(cat({iv16, nettle_aes128_cbc(key16, iv16, bad_padding)}), &opened), -1);
}

// Encrypt-then-MAC: the reader checks the MAC over the ciphertext first
// (the plain path), then only the padding comes off.
TEST_F(RecordEncTest, EncryptThenMacRecordsMatchNettle) {
  install(false, {EVP_aes_128_cbc(), key16, iv16, EVP_sha256(), mac_key});
  s3()->flags |= TLS1_FLAGS_ENCRYPT_THEN_MAC_READ;
  const bytes plain = plaintext(40);
  const bytes ciphertext = cat({iv16, nettle_aes128_cbc(key16, iv16, cat({plain, bytes(8, 7)}))});
  const bytes mac = nettle_hmac("SHA256", mac_key, cat({mac_header(seq, ciphertext.size()), ciphertext}));
  SSL3_RECORD rec = incoming(app_data, ciphertext);
  unsigned char md[SSL3_CBC_MAX_MD_SIZE];
  ASSERT_EQ(tls1_mac(s(), &rec, md, 0), 1);
  EXPECT_EQ(bytes(md, md + 32), mac);
  ASSERT_EQ(tls1_enc(s(), &rec, 1, 0), 1);
  EXPECT_EQ(contents(rec), plain);
}

TEST_F(RecordEncTest, RefusesCiphertextOfImpossibleLength) {
  install(false, {EVP_aes_128_cbc(), key16, iv16, EVP_sha1(), mac_key});
  bytes opened;
  EXPECT_EQ(open(bytes(17, 0), &opened), 0);
  EXPECT_EQ(open(bytes(32, 0), &opened), 0);  // shorter than IV + MAC + 1
  clear_keys();
  install(false, {EVP_aes_128_gcm(), key16, iv12});
  EXPECT_EQ(open(bytes(10, 0), &opened), -1);
}

TEST_F(RecordEncTest, WithoutKeysTheRecordPassesThrough) {
  const bytes plain = plaintext(20);
  SSL3_RECORD rec = outgoing(app_data, plain, 0);
  bytes out(20);
  rec.data = out.data();
  ASSERT_EQ(tls1_enc(s(), &rec, 1, 1), 1);
  EXPECT_EQ(out, plain);
  EXPECT_EQ(rec.input, out.data());
}

TEST_F(RecordEncTest, SeveralRecordsNeedAPipelineCipher) {
  install(true, {EVP_aes_128_gcm(), key16, iv12});
  SSL3_RECORD recs[2] = {outgoing(app_data, plaintext(10), 8), outgoing(app_data, plaintext(10), 8)};
  ERR_clear_error();
  EXPECT_EQ(tls1_enc(s(), recs, 2, 1), -1);
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_error()), SSL_R_PIPELINE_FAILURE);
  ERR_clear_error();
  EXPECT_EQ(tls1_enc(s(), recs, 0, 1), 0);
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_error()), ERR_R_INTERNAL_ERROR);
}

}  // namespace
