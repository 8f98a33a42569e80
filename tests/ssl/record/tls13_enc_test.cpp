// TLS 1.3 record protection: the protected records of RFC 8448's first
// trace opened and resealed to the same bytes, the other AEADs against
// nettle, and the limits.
#include <gtest/gtest.h>

#include <cstring>

#include "ssl/ssl_cipher_local.h"
#include "tests/ssl/record/nettle_records.h"
#include "tests/ssl/record/record_fixture.h"
#include "tolvane/err.h"

namespace {

using namespace record_test;

// Runs tls13_enc in place on hand-built records and compares the bytes with published traces or
// with nettle. The fixture makes suite_ the negotiated cipher, so a test chooses the AEAD through
// suite_.enc_mask, which has to agree with the cipher given to keys(). The usual order is keys()
// for one direction, sequence() where the number matters, then record() and the call. Records
// returned by record() all point into buf_, so building another one overwrites the bytes of the
// one before.
constexpr int outer_type = 23;

class Tls13EncTest : public RecordTest {
 protected:
  void SetUp() override {
    RecordTest::SetUp();
    use_tls(0x304);
    // The connection holds a pointer to the member, so later writes to suite_.enc_mask take effect
    // without setting it again.
    s3()->tmp.new_cipher = &suite_;
  }

  // As the key change sets them up: CCM takes a 12-byte nonce and the
  // suite's tag length first.
  void keys(bool sending, const EVP_CIPHER* cipher, const bytes& key, const bytes& iv,
            int ccm_tag = 16) {
    EVP_CIPHER_CTX*& ctx = sending ? s()->enc_write_ctx : s()->enc_read_ctx;
    EVP_CIPHER_CTX_free(ctx);
    ctx = EVP_CIPHER_CTX_new();
    const int enc = sending ? 1 : 0;
    // For CCM the first init selects the cipher without a key, because the nonce and tag lengths
    // must be known when the key is loaded. Clearing cipher then makes the shared init below add
    // the key and keep the cipher already chosen. No IV is passed to either init, as the nonce
    // differs for each record.
    if (EVP_CIPHER_mode(cipher) == EVP_CIPH_CCM_MODE) {
      ASSERT_EQ(EVP_CipherInit_ex(ctx, cipher, nullptr, nullptr, nullptr, enc), 1);
      ASSERT_GT(EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_SET_IVLEN, 12, nullptr), 0);
      ASSERT_GT(EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_SET_TAG, ccm_tag, nullptr), 0);
      cipher = nullptr;
    }
    ASSERT_EQ(EVP_CipherInit_ex(ctx, cipher, nullptr, key.data(), nullptr, enc), 1);
    std::memcpy(sending ? s()->write_iv : s()->read_iv, iv.data(), iv.size());
  }
  void sequence(bool sending, std::uint64_t n) {
    // Stores n big-endian: 0x0102 gives seq[6] = 1, seq[7] = 2 and zeros before them.
    unsigned char* seq = sending ? s()->rlayer.write_sequence : s()->rlayer.read_sequence;
    for (int i = 7; i >= 0; --i, n >>= 8) seq[i] = static_cast<unsigned char>(n);
  }
  SSL3_RECORD record(const bytes& payload, std::size_t room) {
    buf_ = payload;
    // The extra room lets sealing append the tag in place, while rec.length leaves it out: 34
    // bytes with room 16 make a 50-byte buffer and length 34. The pointers are taken after the
    // resize because it may move the buffer.
    buf_.resize(payload.size() + room);
    SSL3_RECORD rec{};
    rec.type = outer_type;
    rec.rec_version = 0x303;
    rec.data = rec.input = buf_.data();
    rec.length = payload.size();
    return rec;
  }

  SSL_CIPHER suite_{};
};

struct rfc8448_record {
  const char* name;
  const char* keys;  // prefix of the write key and IV names
  std::uint64_t seq;
  unsigned char inner_type;
};

TEST_F(Tls13EncTest, Rfc8448RecordsOpenAndResealToTheSameBytes) {
  suite_.enc_mask = SSL_AES128GCM;
  const qz_test::json trace =
      qz_test::json_parser(qz_test::read_file("rfc8448/simple-1rtt.json")).parse()["named"];
  // Sequence numbers count per key, not per connection, so the server's ticket, data and alert are
  // 0, 1 and 2 under its application key.
  const rfc8448_record records[] = {
      {"server_EncryptedExtensions+Certificate+CertificateVerify+Finished", "server_handshake", 0,
       22},
      {"client_Finished", "client_handshake", 0, 22},
      {"server_NewSessionTicket", "server_application", 0, 22},
      {"client_application_data", "client_application", 0, 23},
      {"server_application_data", "server_application", 1, 23},
      {"client_alert", "client_application", 1, 21},
      {"server_alert", "server_application", 2, 21},
  };
  for (const rfc8448_record& r : records) {
    SCOPED_TRACE(r.name);
    const std::string prefix = r.keys;
    const bytes key = unhex(trace[prefix + "_write_key"].str);
    const bytes iv = unhex(trace[prefix + "_write_iv"].str);
    const bytes wire = unhex(trace[std::string(r.name) + "_record_wire"].str);
    const bytes inner =
        cat({unhex(trace[std::string(r.name) + "_record_plaintext"].str), bytes{r.inner_type}});
    ASSERT_GT(wire.size(), 5u);
    // The 5-byte header is cut off, since tls13_enc sees it only through the record's type,
    // version and length. The check above keeps begin() + 5 within the data.
    const bytes payload(wire.begin() + 5, wire.end());

    keys(false, EVP_aes_128_gcm(), key, iv);
    sequence(false, r.seq);
    SSL3_RECORD in = record(payload, 0);
    ASSERT_EQ(tls13_enc(s(), &in, 1, 0), 1);
    EXPECT_EQ(contents(in), inner);

    // The same key now serves the write side, so the test plays both peers. Equal key, nonce,
    // header and plaintext must give the trace's bytes again.
    keys(true, EVP_aes_128_gcm(), key, iv);
    sequence(true, r.seq);
    SSL3_RECORD out = record(inner, 16);
    ASSERT_EQ(tls13_enc(s(), &out, 1, 1), 1);
    EXPECT_EQ(qz_test::hex(contents(out)), qz_test::hex(payload));
  }
}

struct aead_case {
  const char* name;
  std::uint32_t enc_mask;
  const EVP_CIPHER* (*cipher)(void);
  std::size_t key_len;
  std::size_t tag;
};

// The nonce is the static IV with the sequence number XORed into its end;
// the additional data is the wire header.
TEST_F(Tls13EncTest, AeadSuitesMatchNettle) {
  const aead_case cases[] = {
      {"AES-128-GCM", SSL_AES128GCM, EVP_aes_128_gcm, 16, 16},
      {"AES-128-CCM", SSL_AES128CCM, EVP_aes_128_ccm, 16, 16},
      {"AES-128-CCM-8", SSL_AES128CCM8, EVP_aes_128_ccm, 16, 8},
      {"ChaCha20-Poly1305", SSL_CHACHA20POLY1305, EVP_chacha20_poly1305, 32, 16},
  };
  const bytes iv = unhex("000102030405060708090aaabb");
  // The hex string holds 13 bytes and the first 12 are kept, so the IV ends in 0a aa. With
  // sequence 0x0102 the nonce below ends in 0b a8.
  const bytes static_iv(iv.begin(), iv.begin() + 12);
  const bytes inner = cat({bytes(33, 0x5A), bytes{23}});
  for (const aead_case& c : cases) {
    SCOPED_TRACE(c.name);
    suite_.enc_mask = c.enc_mask;
    const bytes key(c.key_len, 0x42);
    keys(true, c.cipher(), key, static_iv, static_cast<int>(c.tag));
    sequence(true, 0x0102);
    // Room for the longest tag; the 8-byte CCM tag uses half of it.
    SSL3_RECORD out = record(inner, 16);
    ASSERT_EQ(tls13_enc(s(), &out, 1, 1), 1);
    bytes nonce = static_iv;
    nonce[10] ^= 0x01;
    nonce[11] ^= 0x02;
    const std::size_t wire_len = inner.size() + c.tag;
    // The header's length counts the tag: 34 + 16 = 50, or 42 with the 8-byte tag.
    const bytes aad = {23, 3, 3, static_cast<unsigned char>(wire_len >> 8),
                       static_cast<unsigned char>(wire_len)};
    const bytes expected = c.enc_mask == SSL_CHACHA20POLY1305
                               ? nettle_chacha20_poly1305(key, nonce, aad, inner)
                           : c.enc_mask == SSL_AES128GCM
                               ? nettle_aes128_gcm(key, nonce, aad, inner)
                               : nettle_aes128_ccm(key, nonce, aad, inner, c.tag);
    EXPECT_EQ(qz_test::hex(contents(out)), qz_test::hex(expected));

    keys(false, c.cipher(), key, static_iv, static_cast<int>(c.tag));
    sequence(false, 0x0102);
    SSL3_RECORD in = record(expected, 0);
    ASSERT_EQ(tls13_enc(s(), &in, 1, 0), 1);
    EXPECT_EQ(contents(in), inner);
    bytes tampered = expected;
    tampered.back() ^= 1;
    // Set again so that the flipped tag bit is the sole reason to fail; a sequence number that had
    // moved on would also break the tag.
    sequence(false, 0x0102);
    SSL3_RECORD bad = record(tampered, 0);
    EXPECT_EQ(tls13_enc(s(), &bad, 1, 0), -1);
  }
}

TEST_F(Tls13EncTest, LengthsAndSequenceLimits) {
  suite_.enc_mask = SSL_AES128GCM;
  const bytes key(16, 1), iv(12, 2);
  keys(true, EVP_aes_128_gcm(), key, iv);
  keys(false, EVP_aes_128_gcm(), key, iv);
  // Tag plus one byte: the inner content type alone.
  SSL3_RECORD out = record(bytes{22}, 16);
  ASSERT_EQ(tls13_enc(s(), &out, 1, 1), 1);
  SSL3_RECORD in = record(contents(out), 0);
  ASSERT_EQ(tls13_enc(s(), &in, 1, 0), 1);
  EXPECT_EQ(contents(in), bytes{22});
  SSL3_RECORD tag_only = record(bytes(16, 0), 0);
  // Sixteen bytes hold a tag but no content type. The result is 0, unlike the -1 for a tag that
  // does not match.
  EXPECT_EQ(tls13_enc(s(), &tag_only, 1, 0), 0);

  // The last sequence number would wrap: refused.
  sequence(true, ~std::uint64_t{0});
  // Going on from all ones would return to zero and repeat a nonce under the same key.
  SSL3_RECORD last = record(bytes(5, 1), 16);
  EXPECT_EQ(tls13_enc(s(), &last, 1, 1), -1);

  // Alerts before the keys change stay in the clear.
  SSL3_RECORD alert = record(bytes{2, 40}, 0);
  alert.type = 21;
  ASSERT_EQ(tls13_enc(s(), &alert, 1, 1), 1);
  EXPECT_EQ(contents(alert), (bytes{2, 40}));
}

TEST_F(Tls13EncTest, RefusalsRaiseInternalError) {
  keys(true, EVP_aes_128_gcm(), bytes(16, 1), bytes(12, 2));
  struct refusal {
    const char* what;
    std::uint32_t enc_mask;
    std::size_t n_recs;
  };
  for (refusal r : {refusal{"two records", SSL_AES128GCM, 2}, refusal{"not an AEAD suite", SSL_AES128, 1}}) {
    suite_.enc_mask = r.enc_mask;
    SSL3_RECORD recs[2] = {record(bytes(4, 0), 16), record(bytes(4, 0), 16)};
    // ERR_peek_error gives the oldest entry, so errors left by an earlier case must go first.
    ERR_clear_error();
    EXPECT_EQ(tls13_enc(s(), recs, r.n_recs, 1), -1) << r.what;
    EXPECT_EQ(ERR_GET_REASON(ERR_peek_error()), ERR_R_INTERNAL_ERROR) << r.what;
  }
  s3()->tmp.new_cipher = nullptr;
  SSL3_RECORD rec = record(bytes(4, 0), 16);
  EXPECT_EQ(tls13_enc(s(), &rec, 1, 1), -1);
  // Early data goes under the resumed session's suite, which must allow it.
  s()->early_data_state = 4;
  s()->session->cipher = &suite_;
  suite_.enc_mask = SSL_AES128GCM;
  EXPECT_EQ(tls13_enc(s(), &rec, 1, 1), -1);
  s()->session->ext.max_early_data = 16384;
  SSL3_RECORD early = record(bytes(4, 0), 16);
  // new_cipher is still null here, so success shows that the suite came from the session.
  EXPECT_EQ(tls13_enc(s(), &early, 1, 1), 1);
}

}  // namespace
