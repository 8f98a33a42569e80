// DTLS records under keys, checked against nettle: AES-128-GCM with the
// epoch in the additional data, AES-128-CBC with HMAC-SHA1 in both MAC
// orders; records that fail authentication are dropped without an alert;
// the writer's headers, epochs and sequence numbers.
#include <string>

#include "tests/ssl/record/dtls_fixture.h"
#include "tests/ssl/record/nettle_records.h"

namespace dtls_test {
namespace {

using record_test::cat;
using record_test::nettle_aes128_cbc;
using record_test::nettle_aes128_gcm;
using record_test::nettle_hmac;

// Seals records with nettle and feeds them to the DTLS reader, and compares what the writer sends
// with the same independent construction or with expected header fields. The sealers and the
// connection share the file's fixed keys, so install_keys must run before keyed records are read
// or written. Dropped records are observed indirectly: a read returns the next good one, with no
// datagram sent and the error queue empty. The last tests run without keys and check epochs,
// versions, size limits and alerts in plain records.
constexpr int rt_alert = 21;
constexpr int rt_app = 23;

bytes text(const std::string& t) { return bytes(t.begin(), t.end()); }

// epoch ‖ 48-bit sequence ‖ type ‖ version ‖ length.
bytes mac_header(int epoch, std::uint64_t seq, int type, std::size_t len) {
  bytes h = {static_cast<unsigned char>(epoch >> 8), static_cast<unsigned char>(epoch)};
  for (int i = 5; i >= 0; --i) h.push_back(static_cast<unsigned char>(seq >> (8 * i)));
  // This is not the wire order, where type and version come first. Epoch 1, sequence 5 and 18
  // bytes of application data give 00 01, 00 00 00 00 00 05, 17, FE FD, 00 12.
  h.insert(h.end(), {static_cast<unsigned char>(type), 0xFE, 0xFD,
                     static_cast<unsigned char>(len >> 8), static_cast<unsigned char>(len)});
  return h;
}

const bytes key(16, 0x4b);
const bytes salt = {1, 2, 3, 4};
// Must begin with the salt's four bytes, since the sealer builds its nonce from salt and explicit
// part.
const bytes gcm_iv = {1, 2, 3, 4, 0, 0, 0, 0, 0, 0, 0, 0};
const bytes mac_key(20, 0x6d);
const bytes cbc_iv(16, 0x76);

// A GCM record as an independent sealer makes it.
bytes gcm_record(int epoch, std::uint64_t seq, const bytes& plain, const bytes& explicit_nonce) {
  // The authenticated length is the plaintext's, while the wire header counts 8 bytes of nonce and
  // 16 of tag on top.
  const bytes sealed = nettle_aes128_gcm(key, cat({salt, explicit_nonce}),
                                         mac_header(epoch, seq, rt_app, plain.size()), plain);
  return record(rt_app, epoch, seq, cat({explicit_nonce, sealed}));
}

// A CBC record, MAC before or after the encryption.
bytes cbc_record(int epoch, std::uint64_t seq, const bytes& plain, bool etm) {
  if (etm) {
    bytes padded = plain;
    // Gives 1 to 16, never 0: 15 bytes of plaintext get pad 16, so 17 bytes are added and the
    // total is 32.
    const std::size_t pad = 16 - (plain.size() + 1) % 16;
    padded.insert(padded.end(), pad + 1, static_cast<unsigned char>(pad));
    // The MAC covers the IV as well as the ciphertext, and its header carries their joint length.
    const bytes body = cat({cbc_iv, nettle_aes128_cbc(key, cbc_iv, padded)});
    const bytes mac =
        nettle_hmac("SHA1", mac_key, cat({mac_header(epoch, seq, rt_app, body.size()), body}));
    return record(rt_app, epoch, seq, cat({body, mac}));
  }
  bytes padded =
      cat({plain, nettle_hmac("SHA1", mac_key,
                              cat({mac_header(epoch, seq, rt_app, plain.size()), plain}))});
  // The MAC is padded along with the data: 15 + 20 = 35 bytes give pad 12, and 35 + 13 = 48.
  const std::size_t pad = 16 - (padded.size() + 1) % 16;
  padded.insert(padded.end(), pad + 1, static_cast<unsigned char>(pad));
  return record(rt_app, epoch, seq, cat({cbc_iv, nettle_aes128_cbc(key, cbc_iv, padded)}));
}

class DtlsKeyedTest : public DtlsRecordTest {
 protected:
  void SetUp() override {
    DtlsRecordTest::SetUp();
    s()->method = dtlsv1_2_method();
    s()->session = SSL_SESSION_new();
    ASSERT_NE(s()->session, nullptr);
    // Matches the epoch the sealers are given; epoch 0 belongs to records before the first key
    // change.
    d()->r_epoch = d()->w_epoch = 1;
  }

  int write(const bytes& data) {
    std::size_t written = 0;
    const int ret = dtls1_write_bytes(s(), rt_app, data.data(), data.size(), &written);
    return ret == 1 ? static_cast<int>(written) : ret;
  }
};

TEST_F(DtlsKeyedTest, GcmRecordsCarryTheEpochInTheirAdditionalData) {
  install_keys(EVP_aes_128_gcm(), key, gcm_iv);
  s()->rlayer.write_sequence[7] = 5;
  const bytes plain = text("datagram under GCM");
  ASSERT_EQ(write(plain), static_cast<int>(plain.size()));
  ASSERT_EQ(link_.out.size(), 1u);
  const bytes& sent = link_.out[0];
  ASSERT_EQ(sent.size(), 13 + 8 + plain.size() + 16);
  // The writer picks the explicit nonce, so it is read back from behind the 13-byte header to seal
  // the same record again.
  const bytes explicit_nonce(sent.begin() + 13, sent.begin() + 21);
  EXPECT_EQ(sent, gcm_record(1, 5, plain, explicit_nonce));
  EXPECT_EQ(s()->rlayer.write_sequence[7], 6);

  // Ours and nettle's records open; a forged one, a replayed one and one of
  // the wrong epoch's keys are dropped without an alert.
  bytes forged = gcm_record(1, 7, text("forged"), explicit_nonce);
  forged.back() ^= 1;
  const bytes other_epoch = gcm_record(0, 8, text("epoch 0"), explicit_nonce);
  feed(sent);
  feed(forged);
  // The same bytes as the first datagram, so only the replay check can reject them.
  feed(sent);
  feed(record(rt_app, 1, 8, other_epoch));
  feed(gcm_record(1, 9, text("from nettle"), {9, 9, 9, 9, 9, 9, 9, 9}));
  bytes got;
  ASSERT_EQ(read(rt_app, &got), 1);
  EXPECT_EQ(got, plain);
  ASSERT_EQ(read(rt_app, &got), 1);
  EXPECT_EQ(got, text("from nettle"));
  EXPECT_EQ(link_.out.size(), 1u);
  EXPECT_EQ(ERR_peek_error(), 0u);
}

class DtlsCbcTest : public DtlsKeyedTest, public testing::WithParamInterface<bool> {};

TEST_P(DtlsCbcTest, RecordsOpenAndBadOnesAreDropped) {
  const bool etm = GetParam();
  install_keys(EVP_aes_128_cbc(), key, cbc_iv, EVP_sha1(), mac_key);
  if (etm) s()->s3->flags |= 0x100 | 0x400;
  bytes bad_mac = cbc_record(1, 1, text("bad mac"), etm);
  // With encrypt-then-MAC this hits the MAC itself. Otherwise it hits the last ciphertext byte,
  // which garbles the whole final block: 11 bytes of MAC and 5 of padding.
  bad_mac.back() ^= 0x80;
  bytes bad_padding = cbc_record(1, 2, text("bad padding"), etm);
  // 21 from the end steps over the 20-byte MAC to the last ciphertext byte, so both orders have
  // the same byte changed.
  bad_padding[bad_padding.size() - (etm ? 21 : 1)] ^= 0x01;
  bytes short_record = record(rt_app, 1, 3, bytes(16, 0));
  feed(bad_mac);
  feed(bad_padding);
  feed(short_record);
  feed(cbc_record(1, 4, text("cbc from nettle"), etm));
  bytes got;
  ASSERT_EQ(read(rt_app, &got), 1);
  EXPECT_EQ(got, text("cbc from nettle"));
  EXPECT_TRUE(link_.out.empty());
  EXPECT_EQ(ERR_peek_error(), 0u);

  // What we write opens again.
  const bytes plain = text("cbc round trip, two blocks long");
  ASSERT_EQ(write(plain), static_cast<int>(plain.size()));
  ASSERT_EQ(link_.out.size(), 1u);
  // Both directions share one key set, so the reader can open it. Its sequence number 0 is below
  // the 4 already accepted, but unseen and within the replay window.
  feed(link_.out[0]);
  ASSERT_EQ(read(rt_app, &got), 1);
  EXPECT_EQ(got, plain);
}

INSTANTIATE_TEST_SUITE_P(MacOrder, DtlsCbcTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                           return info.param ? "EncryptThenMac" : "MacThenEncrypt";
                         });

// The header of written record i: epoch and 48-bit sequence.
std::pair<int, int> epoch_and_seq(const bytes& datagram) {
  // Takes only the lowest sequence byte, enough for numbers below 256.
  return {datagram[3] << 8 | datagram[4], datagram[10]};
}

TEST_F(DtlsRecordTest, WriterKeepsEpochsAndSequencesForRetransmission) {
  std::size_t written = 0;
  const unsigned char hs[] = {1, 2, 3};
  for (int i = 0; i < 2; ++i) ASSERT_EQ(dtls1_write_bytes(s(), 22, hs, 3, &written), 1);
  dtls1_reset_seq_numbers(s(), 0x2);
  ASSERT_EQ(dtls1_write_bytes(s(), 22, hs, 3, &written), 1);
  // The earlier flight again, then back to the current epoch.
  DTLS_RECORD_LAYER_set_saved_w_epoch(&s()->rlayer, 0);
  ASSERT_EQ(dtls1_write_bytes(s(), 22, hs, 3, &written), 1);
  DTLS_RECORD_LAYER_set_saved_w_epoch(&s()->rlayer, 1);
  ASSERT_EQ(dtls1_write_bytes(s(), 22, hs, 3, &written), 1);
  ASSERT_EQ(link_.out.size(), 5u);
  // Each epoch keeps its own counter: the resent record continues epoch 0 at 2 after 0 and 1, and
  // epoch 1 then resumes at 1.
  const std::pair<int, int> expected[] = {{0, 0}, {0, 1}, {1, 0}, {0, 2}, {1, 1}};
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(epoch_and_seq(link_.out[i]), expected[i]) << i;
}

TEST_F(DtlsRecordTest, AnyVersionMethodWritesDtls10UntilAVersionIsChosen) {
  std::size_t written = 0;
  const unsigned char hs[] = {3};
  ASSERT_EQ(dtls1_write_bytes(s(), 22, hs, 1, &written), 1);
  // The connection's version is 0xFEFD from the start, so the method alone changes the header.
  s()->method = dtlsv1_2_method();
  ASSERT_EQ(dtls1_write_bytes(s(), 22, hs, 1, &written), 1);
  ASSERT_EQ(link_.out.size(), 2u);
  EXPECT_EQ((link_.out[0][1] << 8) | link_.out[0][2], 0xFEFF);
  EXPECT_EQ((link_.out[1][1] << 8) | link_.out[1][2], 0xFEFD);
}

TEST_F(DtlsRecordTest, ApplicationWritesAboveOneRecordAreRefusedWithoutAlert) {
  const bytes big(16385, 0x61);
  std::size_t written = 0;
  EXPECT_EQ(dtls1_write_app_data_bytes(s(), rt_app, big.data(), big.size(), &written), -1);
  EXPECT_EQ(last_reason(), SSL_R_DTLS_MESSAGE_TOO_BIG);
  EXPECT_EQ(dtls1_write_app_data_bytes(s(), rt_app, big.data(), 0, &written), 0);
  ASSERT_EQ(dtls1_write_app_data_bytes(s(), rt_app, big.data(), 16384, &written), 1);
  EXPECT_EQ(written, 16384u);
  // One datagram in total shows that the refused and the empty write sent nothing.
  ASSERT_EQ(link_.out.size(), 1u);
  EXPECT_EQ(link_.out[0].size(), 13u + 16384u);
}

TEST_F(DtlsRecordTest, AlertsGoOutAsOneRecord) {
  s()->s3->send_alert[0] = 2;
  s()->s3->send_alert[1] = 40;
  EXPECT_EQ(dtls1_dispatch_alert(s()), 1);
  ASSERT_EQ(link_.out.size(), 1u);
  // The version is 0xFEFF because the any-version method is still in place.
  EXPECT_EQ(link_.out[0], record(rt_alert, 0, 0, {2, 40}, 0xFEFF));
  EXPECT_EQ(s()->s3->alert_dispatch, 0);
}

}  // namespace
}  // namespace dtls_test
