// The record writer: fragment sizes and pipelines, the empty record before
// TLS 1.0 CBC data, record versions, TLS 1.3 inner type and padding, MAC
// placement, and writes the BIO takes only in part.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

#include "tests/ssl/rec_write_fixture.h"

namespace {

using ssl_test::cipher;
using ssl_test::wire_record;

constexpr int rt_handshake = 22;
constexpr int rt_application_data = 23;

class RecordWriteTest : public ssl_test::RecordWriteTest {};

// 40000 bytes split into two full records of 16384 and a rest of 7232.
TEST_F(RecordWriteTest, FragmentsAtTheMaximumAndKeepEveryByte) {
  const auto data = pattern(40000);
  std::size_t written = 0;
  ASSERT_EQ(ssl3_write_bytes(s(), rt_application_data, data.data(), data.size(), &written), 1);
  EXPECT_EQ(written, 40000u);
  const auto recs = written_records();
  ASSERT_EQ(recs.size(), 3u);
  std::vector<unsigned char> joined;
  for (const wire_record& r : recs) {
    EXPECT_EQ(r.type, rt_application_data);
    EXPECT_EQ(r.version, 0x0303);
    joined.insert(joined.end(), r.body.begin(), r.body.end());
  }
  EXPECT_EQ(recs[0].body.size(), 16384u);
  EXPECT_EQ(recs[1].body.size(), 16384u);
  EXPECT_EQ(recs[2].body.size(), 7232u);
  EXPECT_EQ(joined, data);
  EXPECT_EQ(s()->rwstate, SSL_NOTHING);
}

TEST_F(RecordWriteTest, SpreadsAWriteOverPipelinesInOneCipherCall) {
  use_write_cipher(EVP_CIPH_GCM_MODE, 12, true);
  s()->max_pipelines = 4;
  // The number of pipelines comes from this size: 10000 bytes at 4096 each need three of the four
  // allowed.
  s()->split_send_fragment = 4096;
  cipher.growth = 16;
  const auto data = pattern(10000);
  std::size_t written = 0;
  ASSERT_EQ(ssl3_write_bytes(s(), rt_application_data, data.data(), data.size(), &written), 1);
  EXPECT_EQ(written, 10000u);
  // Explicit nonce room (8) ahead of each record's data.
  ASSERT_EQ(cipher.lengths.size(), 1u);
  // The data is shared out evenly instead of filling 4096 first: 10000 / 3 is 3333 with 1 left
  // over, and the first record takes the extra byte.
  EXPECT_EQ(cipher.lengths[0], (std::vector<std::size_t>{8 + 3334, 8 + 3333, 8 + 3333}));
  const auto recs = written_records();
  ASSERT_EQ(recs.size(), 3u);
  EXPECT_EQ(recs[0].body.size(), 8 + 3334 + 16u);
  // The test cipher leaves the data as it is, so the second record shows bytes 3334 to 6666 behind
  // its 8 nonce bytes.
  EXPECT_TRUE(std::equal(data.begin() + 3334, data.begin() + 6667, recs[1].body.begin() + 8));
  // Every record's payload starts 8-byte aligned behind its header.
  for (std::uintptr_t at : cipher.addresses) EXPECT_EQ(at % 8, 0u);
}

TEST_F(RecordWriteTest, PipelinesNeedACapableCipher) {
  use_write_cipher(EVP_CIPH_GCM_MODE, 12, false);
  s()->max_pipelines = 4;
  s()->split_send_fragment = 4096;
  const auto data = pattern(10000);
  std::size_t written = 0;
  ASSERT_EQ(ssl3_write_bytes(s(), rt_application_data, data.data(), data.size(), &written), 1);
  EXPECT_EQ(cipher.lengths.size(), 1u);
  // The split size only decides how many pipelines to use. Without the cipher flag all 10000 bytes
  // go into one record, as they are under the 16384 maximum.
  EXPECT_EQ(cipher.lengths[0], std::vector<std::size_t>{8 + 10000});
}

TEST_F(RecordWriteTest, ImplicitIvCbcPutsAnEmptyRecordBeforeEachWrite) {
  use_method(0x301, SSLv3_method());
  // The cipher slot is assigned after use_method, in the same order as in the fixture's SetUp.
  enc_.enc = ssl_test::test_enc;
  use_write_cipher(EVP_CIPH_CBC_MODE, 16, false);
  // With an implicit IV a record chains on from the last cipher block of the one before; the empty
  // record puts a new block between earlier traffic and this data.
  s3()->need_empty_fragments = 1;
  cipher.growth = 16;
  const auto data = pattern(100);
  // The second round shows that the empty record belongs to each write and is not sent just once
  // per connection.
  for (int round = 0; round < 2; ++round) {
    std::size_t written = 0;
    ASSERT_EQ(ssl3_write_bytes(s(), rt_application_data, data.data(), data.size(), &written), 1);
    const auto recs = written_records();
    ASSERT_EQ(recs.size(), 2u) << "round " << round;
    // No data plus the 16 bytes that the test cipher appends.
    EXPECT_EQ(recs[0].body.size(), 16u);
    EXPECT_EQ(recs[1].body.size(), 100 + 16u);
    EXPECT_EQ(recs[1].version, 0x0301);
  }
  // Handshake records get none.
  std::size_t written = 0;
  ASSERT_EQ(ssl3_write_bytes(s(), rt_handshake, data.data(), data.size(), &written), 1);
  EXPECT_EQ(written_records().size(), 1u);
}

TEST_F(RecordWriteTest, ExplicitIvCbcReservesTheIvInstead) {
  use_method(0x302, tlsv1_1_method());
  enc_.enc = ssl_test::test_enc;
  use_write_cipher(EVP_CIPH_CBC_MODE, 16, false);
  const auto data = pattern(100);
  std::size_t written = 0;
  ASSERT_EQ(ssl3_write_bytes(s(), rt_application_data, data.data(), data.size(), &written), 1);
  const auto recs = written_records();
  ASSERT_EQ(recs.size(), 1u);
  // From TLS 1.1 on, CBC records carry their own IV: 16 bytes of room, then the 100 data bytes.
  // The cipher appends nothing in this test.
  EXPECT_EQ(recs[0].body.size(), 16 + 100u);
  EXPECT_TRUE(std::equal(data.begin(), data.end(), recs[0].body.begin() + 16));
}

TEST_F(RecordWriteTest, RecordVersionOfTheFirstClientHello) {
  struct row {
    int version;
    int hand_state;
    int renegotiate;
    int expect;
  } rows[] = {
      {0x0303, 12, 0, 0x0301},  // first ClientHello
      {0x0304, 12, 0, 0x0301}, {0x0301, 12, 0, 0x0301},
      {0x0303, 12, 1, 0x0303},                          // a renegotiation's ClientHello
      {0x0303, 0, 0, 0x0303},  {0x0304, 0, 0, 0x0303},  // TLS 1.3 records say TLS 1.2
  };
  for (const row& r : rows) {
    // Version and state are set directly, so no handshake has to run. The 0x0301 cap applies only
    // in state 12 outside a renegotiation; otherwise the version is sent, with 0x0304 shown as
    // 0x0303.
    s()->version = r.version;
    s()->statem.hand_state = r.hand_state;
    s()->renegotiate = r.renegotiate;
    std::size_t written = 0;
    ASSERT_EQ(ssl3_write_bytes(s(), rt_handshake, "hello", 5, &written), 1);
    const auto recs = written_records();
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_EQ(recs[0].version, r.expect) << std::hex << r.version << " state " << r.hand_state;
  }
}

// Asks for the same amount whatever the record's type and length.
std::size_t ten_bytes_of_padding(SSL*, int, std::size_t, void*) { return 10; }

TEST_F(RecordWriteTest, Tls13HidesTheTypeAndPads) {
  struct row {
    std::size_t len;
    std::size_t block_padding;
    bool callback;
    // The type byte counts towards the block: 100 + 1 is padded by 155 to 256, 255 + 1 already
    // fills a block, and with a block of 100 the 101 bytes grow to 200. The callback row gives 100
    // + 1 + 10.
    std::size_t protected_len;  // data + inner type + padding
  } rows[] = {
      {100, 256, false, 256},     {255, 256, false, 256},     {511, 256, false, 512},
      {100, 100, false, 200},                                  // not a power of two
      {100, 0, true, 111},        {16383, 256, false, 16384},  // padding stops at the maximum
                                                               // fragment
      {16384, 256, false, 16385},                              // a full record gets none
      {100, 0, false, 101},
  };
  use_method(0x304, tlsv1_3_method());
  enc_.enc = ssl_test::test_enc;
  use_write_cipher(EVP_CIPH_GCM_MODE, 12, false);
  for (const row& r : rows) {
    // Both settings are written for each row, so that neither carries over from the row before.
    s()->block_padding = r.block_padding;
    s()->record_padding_cb = r.callback ? ten_bytes_of_padding : nullptr;
    const auto data = pattern(r.len);
    std::size_t written = 0;
    ASSERT_EQ(ssl3_write_bytes(s(), rt_handshake, data.data(), data.size(), &written), 1);
    const auto recs = written_records();
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_EQ(recs[0].type, rt_application_data);
    EXPECT_EQ(recs[0].version, 0x0303);
    // The cipher appends nothing here, so the body on the wire has exactly the protected length.
    ASSERT_EQ(recs[0].body.size(), r.protected_len) << r.len << "/" << r.block_padding;
    // No explicit nonce in TLS 1.3: the data, its real type, then zeros.
    const auto& in = cipher.inputs.at(0);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), in.begin()));
    EXPECT_EQ(in[r.len], rt_handshake);
    EXPECT_TRUE(
        std::all_of(in.begin() + r.len + 1, in.end(), [](unsigned char c) { return c == 0; }));
  }
}

// Filled by the callback below, which ignores its user argument. It outlives a test, so a test
// must clear it before use.
std::vector<std::pair<int, std::vector<unsigned char>>> reported;
void record_report(int write_p, int, int content_type, const void* buf, std::size_t len, SSL*,
                   void*) {
  EXPECT_EQ(write_p, 1);
  const auto* p = static_cast<const unsigned char*>(buf);
  reported.emplace_back(content_type, std::vector<unsigned char>(p, p + len));
}

TEST_F(RecordWriteTest, ReportsTheHeaderAndTheInnerType) {
  use_method(0x304, tlsv1_3_method());
  enc_.enc = ssl_test::test_enc;
  use_write_cipher(EVP_CIPH_GCM_MODE, 12, false);
  cipher.growth = 16;
  reported.clear();
  s()->msg_callback = record_report;
  std::size_t written = 0;
  ASSERT_EQ(ssl3_write_bytes(s(), rt_handshake, "abc", 3, &written), 1);
  ASSERT_EQ(reported.size(), 2u);
  // 256 marks a record header and 257 an inner content type; neither value appears on the wire.
  EXPECT_EQ(reported[0].first, 256);
  // The header shows application data and a length of 20: 3 data bytes, the type byte and 16
  // appended by the cipher. The real type is reported separately.
  EXPECT_EQ(reported[0].second, (std::vector<unsigned char>{23, 3, 3, 0, 3 + 1 + 16}));
  EXPECT_EQ(reported[1].first, 257);
  EXPECT_EQ(reported[1].second, std::vector<unsigned char>{rt_handshake});
}

TEST_F(RecordWriteTest, MacBeforeOrAfterTheCipher) {
  use_write_cipher(EVP_CIPH_CBC_MODE, 16, false);
  use_write_mac();
  const auto data = pattern(40);
  std::size_t written = 0;
  // MAC-then-encrypt: the cipher protects data and MAC.
  ASSERT_EQ(ssl3_write_bytes(s(), rt_application_data, data.data(), data.size(), &written), 1);
  // The cipher receives 16 bytes of IV room, 40 of data and 32 of MAC, while the MAC was computed
  // over the 40 data bytes alone.
  EXPECT_EQ(cipher.lengths.back(), std::vector<std::size_t>{16 + 40 + 32});
  EXPECT_EQ(ssl_test::mac_lengths.back(), 40u);
  auto recs = written_records();
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_EQ(recs[0].body.size(), 16 + 40 + 32u);
  // Encrypt-then-MAC: the MAC covers IV and ciphertext and follows them.
  s3()->flags |= 0x400;
  cipher.growth = 8;
  ASSERT_EQ(ssl3_write_bytes(s(), rt_application_data, data.data(), data.size(), &written), 1);
  // The MAC is no longer among the cipher's input. The cipher turns 56 bytes into 64, the MAC
  // covers those 64, and the record ends up with 96.
  EXPECT_EQ(cipher.lengths.back(), std::vector<std::size_t>{16 + 40});
  EXPECT_EQ(ssl_test::mac_lengths.back(), 16 + 40 + 8u);
  recs = written_records();
  ASSERT_EQ(recs.size(), 1u);
  ASSERT_EQ(recs[0].body.size(), 16 + 40 + 8 + 32u);
  EXPECT_EQ(recs[0].body.back(), 0x4D);
  // Byte 63 is the last one that the cipher appended; the MAC starts right behind it.
  EXPECT_EQ(recs[0].body[16 + 40 + 7], 0xEE);
}

TEST_F(RecordWriteTest, AZeroLengthWriteSendsNothing) {
  // Starts at a value that cannot be the result, which shows that the call really stores 0.
  std::size_t written = 99;
  ASSERT_EQ(ssl3_write_bytes(s(), rt_application_data, "", 0, &written), 1);
  EXPECT_EQ(written, 0u);
  EXPECT_TRUE(written_bytes().empty());
}

int handshake_runs = 0;
// Leaves the connection as a completed handshake would: out of init and with no key update
// pending, so the write that called it can go on.
int finishing_handshake(SSL* s) {
  ++handshake_runs;
  s->statem.in_init = 0;
  s->key_update = SSL_KEY_UPDATE_NONE;
  return 1;
}

TEST_F(RecordWriteTest, APendingKeyUpdateRunsTheHandshakeFirst) {
  handshake_runs = 0;
  s()->handshake_func = finishing_handshake;
  s()->key_update = SSL_KEY_UPDATE_REQUESTED;
  std::size_t written = 0;
  ASSERT_EQ(ssl3_write_bytes(s(), rt_application_data, "abc", 3, &written), 1);
  EXPECT_EQ(handshake_runs, 1);
  // Not from inside the handshake itself.
  s()->key_update = SSL_KEY_UPDATE_REQUESTED;
  // Messages of the handshake go through this same write function, so running the handshake again
  // from here would recurse.
  s()->statem.in_handshake = 1;
  ASSERT_EQ(ssl3_write_bytes(s(), rt_handshake, "abc", 3, &written), 1);
  EXPECT_EQ(handshake_runs, 1);
  s()->statem.in_handshake = 0;
}

int alert_ahead(SSL* s) {
  // The dispatcher has to clear the flag itself, or the alert would count as still queued at the
  // next write.
  s->s3->alert_dispatch = 0;
  return BIO_write(s->wbio, "ALERT", 5);
}

TEST_F(RecordWriteTest, AQueuedAlertGoesOutBeforeNewRecords) {
  method_.ssl_dispatch_alert = alert_ahead;
  s3()->alert_dispatch = 1;
  std::size_t written = 0;
  ASSERT_EQ(ssl3_write_bytes(s(), rt_application_data, "abc", 3, &written), 1);
  // The alert is five raw bytes and not a record, so the output is read as bytes and not parsed by
  // written_records.
  const auto bytes = written_bytes();
  ASSERT_EQ(bytes.size(), 5 + 5 + 3u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 5), "ALERT");
  EXPECT_EQ(bytes[5], rt_application_data);
}

class RecordWriteFailureTest : public ssl_test::RecordWriteTest {
 protected:
  // A fatal failure shows in three places: the -1 result, the reason on the error queue and the
  // connection's error state.
  void expect_failure(int reason) {
    std::size_t written = 0;
    EXPECT_EQ(ssl3_write_bytes(s(), rt_application_data, "abc", 3, &written), -1);
    EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), reason);
    EXPECT_EQ(s()->statem.state, FLOW_ERROR);
  }
};

TEST_F(RecordWriteFailureTest, NoWriteBio) {
  // This frees the memory BIO, so out_ is dangling from here on and written_bytes must not be
  // called.
  SSL_set0_wbio(s(), nullptr);
  expect_failure(SSL_R_BIO_NOT_SET);
}

TEST_F(RecordWriteFailureTest, CipherFailure) {
  cipher.result = 0;
  expect_failure(ERR_R_INTERNAL_ERROR);
}

TEST_F(RecordWriteFailureTest, MorePipelinesThanRecords) {
  // The setting alone is refused; a 3-byte write would need just one pipeline.
  s()->max_pipelines = 33;
  expect_failure(ERR_R_INTERNAL_ERROR);
}

TEST_F(RecordWriteTest, ReleaseBuffersModeDropsTheWriteBufferAfterAWrite) {
  s()->mode |= SSL_MODE_RELEASE_BUFFERS;
  std::size_t written = 0;
  ASSERT_EQ(ssl3_write_bytes(s(), rt_application_data, "abc", 3, &written), 1);
  EXPECT_EQ(s()->rlayer.numwpipes, 0u);
  EXPECT_EQ(s()->rlayer.wbuf[0].buf, nullptr);
}

// A write BIO that takes what its pair's buffer has room for.
class BlockingWriteTest : public ssl_test::RecordWriteTest {
 protected:
  void SetUp() override {
    // Inside this class the name means the base in ssl_test, not the empty class of the same name
    // above.
    RecordWriteTest::SetUp();
    ASSERT_TRUE(BIO_new_bio_pair(&near_, 1000, &far_, 1000));
    // The connection takes ownership of near_ and frees the memory BIO, so these tests read
    // through drain() and not through out_. far_ stays with the fixture.
    SSL_set0_wbio(s(), near_);
  }
  void TearDown() override {
    BIO_free(far_);
    RecordWriteTest::TearDown();
  }
  std::vector<unsigned char> drain() {
    std::vector<unsigned char> bytes(BIO_ctrl_pending(far_));
    if (!bytes.empty()) BIO_read(far_, bytes.data(), static_cast<int>(bytes.size()));
    return bytes;
  }
  // The refusals take the fatal path; these tests go on past it.
  void recover() {
    s()->statem.state = 0;
    // If in_init stayed set, the next write would try to run the handshake before sending.
    s()->statem.in_init = 0;
  }
  BIO* near_ = nullptr;
  BIO* far_ = nullptr;
};

TEST_F(BlockingWriteTest, ResumesBehindWhatWentOutAndChecksTheRetry) {
  const auto data = pattern(3000);
  std::size_t written = 0;
  ASSERT_EQ(ssl3_write_bytes(s(), rt_application_data, data.data(), data.size(), &written), -1);
  EXPECT_EQ(s()->rwstate, SSL_WRITING);
  std::vector<unsigned char> wire = drain();
  // The single record takes 3005 bytes with its header; 1000 went out and 2005 wait in the write
  // buffer.
  EXPECT_EQ(wire.size(), 1000u);

  // A shorter retry or another buffer is refused; the records stay.
  ERR_clear_error();
  // The pending record was built from 3000 bytes, so a retry offering 2999 cannot cover it.
  EXPECT_EQ(ssl3_write_bytes(s(), rt_application_data, data.data(), 2999, &written), -1);
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), SSL_R_BAD_LENGTH);
  recover();
  // Same bytes at another address: without the moving-buffer mode the address alone is enough for
  // a refusal.
  const auto copy = data;
  ERR_clear_error();
  EXPECT_EQ(ssl3_write_bytes(s(), rt_application_data, copy.data(), copy.size(), &written), -1);
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), SSL_R_BAD_WRITE_RETRY);
  recover();

  // The caller may move its buffer in this mode.
  s()->mode |= SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER;
  // Each round can take another 1000 bytes, so 1000, 1000 and 5 complete the record in the third.
  // The bound of ten keeps a stuck writer from looping forever.
  for (int i = 0; i < 10 && written != data.size(); ++i) {
    const int ret = ssl3_write_bytes(s(), rt_application_data, copy.data(), copy.size(), &written);
    const auto more = drain();
    wire.insert(wire.end(), more.begin(), more.end());
    if (ret == 1) break;
    EXPECT_EQ(s()->rwstate, SSL_WRITING);
  }
  ASSERT_EQ(written, data.size());
  // One header and the data, with nothing repeated or lost by the refused retries.
  ASSERT_EQ(wire.size(), 5 + 3000u);
  EXPECT_TRUE(std::equal(data.begin(), data.end(), wire.begin() + 5));
}

TEST_F(BlockingWriteTest, PartialWritesReturnEachFinishedRecord) {
  s()->mode |= SSL_MODE_ENABLE_PARTIAL_WRITE;
  s()->max_send_fragment = 512;
  s()->split_send_fragment = 512;
  const auto data = pattern(3000);
  std::size_t written = 0;
  ASSERT_EQ(ssl3_write_bytes(s(), rt_application_data, data.data(), data.size(), &written), 1);
  // The call returns after the first finished record, although the pair still has room for 483 of
  // the next one's 517 bytes.
  EXPECT_EQ(written, 512u);
  EXPECT_EQ(drain().size(), 5 + 512u);
  // Handshake data is never cut short.
  ASSERT_EQ(ssl3_write_bytes(s(), rt_handshake, data.data(), 1500, &written), -1);
}

}  // namespace
