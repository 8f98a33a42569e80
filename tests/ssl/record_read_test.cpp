// Reading records: header, version and length rules with their alerts and
// reasons, the SSL 2.0 ClientHello format, retries, read-ahead, empty
// records, the TLS 1.3 inner type and compatibility ChangeCipherSpec, MACs
// and early data, over crafted byte streams.
#include <cstring>
#include <string>

#include "ssl/session_local.h"
#include "tests/ssl/record_fixture.h"
#include "tolvane/evp.h"

namespace ssl_test {
namespace {

// Feeds raw byte streams to the reader and checks what it delivers, or which reason it queues and
// which alert it sends. Most tests go through the fixture's read(); those that inspect the parsed
// record or the early data count call ssl3_get_record or early_data_count_ok directly. Decryption
// and MAC are replaced by stubs in enc_, so the framing rules are tested without real keys. The
// stubs must be in place before the read that uses them, and a case table starts each entry on a
// fresh connection.
constexpr int handshake = SSL3_RT_HANDSHAKE;
constexpr int app_data = SSL3_RT_APPLICATION_DATA;

bytes text(const std::string& t) { return bytes(t.begin(), t.end()); }

class RecordReadTest : public RecordTest {};

TEST_F(RecordReadTest, PlaintextRecordsAreDelivered) {
  feed(record(app_data, 0x303, text("hello")));
  feed(record(app_data, 0x303, text("world")));
  bytes out;
  ASSERT_EQ(read(app_data, &out), 1);
  EXPECT_EQ(out, text("hello"));
  // Without read-ahead the reader took exactly one record from the BIO.
  EXPECT_EQ(BIO_ctrl_pending(rbio_), 10u);
  ASSERT_EQ(read(app_data, &out), 1);
  EXPECT_EQ(out, text("world"));
}

TEST_F(RecordReadTest, ReadAheadFillsTheBuffer) {
  s()->rlayer.read_ahead = 1;
  feed(record(app_data, 0x303, text("hello")));
  feed(record(app_data, 0x303, text("world")));
  bytes out;
  ASSERT_EQ(read(app_data, &out, 3), 1);
  EXPECT_EQ(out, text("hel"));
  EXPECT_EQ(BIO_ctrl_pending(rbio_), 0u);
  // The waiting 10 bytes are the whole second record, a 5-byte header and "world". They are not
  // parsed yet, so ssl3_pending below counts just the "lo" left of the first.
  EXPECT_EQ(s()->rlayer.rbuf.left, 10u);
  EXPECT_EQ(ssl3_pending(s()), 2u);
  ASSERT_EQ(read(app_data, &out), 1);
  EXPECT_EQ(out, text("lo"));
  ASSERT_EQ(read(app_data, &out), 1);
  EXPECT_EQ(out, text("world"));
}

TEST_F(RecordReadTest, WouldBlockResumesAtEveryByte) {
  bytes stream = record(app_data, 0x303, text("resumed"));
  bytes out;
  for (std::size_t i = 0; i < stream.size(); ++i) {
    // The record is 12 bytes long, so eleven reads ask for a retry and the twelfth succeeds. Each
    // retry must keep the bytes already taken from the BIO, as they are not fed again.
    feed({stream[i]});
    int ret = read(app_data, &out);
    if (i + 1 < stream.size()) {
      ASSERT_EQ(ret, -1) << i;
      EXPECT_EQ(s()->rwstate, SSL_READING);
      EXPECT_TRUE(BIO_should_retry(rbio_));
      EXPECT_EQ(ERR_peek_error(), 0u);
    } else {
      ASSERT_EQ(ret, 1);
      EXPECT_EQ(out, text("resumed"));
    }
  }
}

struct Failure {
  const char* name;
  bytes stream;
  // The alert the connection must send, or -1 when it must stay silent.
  int alert;
  int reason;
};

// Every stream reaches the reader as the connection's first record.
TEST_F(RecordReadTest, FirstRecordFailures) {
  // Text requests and a foreign major version get no alert, since the peer is not speaking TLS.
  // The 0xFFFF length is refused from the header alone, no body being fed. The ciphertext limit is
  // 16384 + 320 = 16704, so 16705 fails on the encrypted length, while 16704 passes that check and
  // fails as plaintext above 16384. The short SSL 2.0 record announces 8 bytes after its two-byte
  // header.
  const Failure cases[] = {
      {"http get", text("GET / HTTP/1.0\r\n\r\n"), -1, SSL_R_HTTP_REQUEST},
      {"http post", text("POST /x HTTP/1.1\r\n"), -1, SSL_R_HTTP_REQUEST},
      {"http head", text("HEAD / HTTP/1.1\r\n"), -1, SSL_R_HTTP_REQUEST},
      {"http put", text("PUT / HTTP/1.1\r\n"), -1, SSL_R_HTTP_REQUEST},
      {"proxy", text("CONNECT host:443 HTTP/1.1\r\n"), -1, SSL_R_HTTPS_PROXY_REQUEST},
      {"not tls", record(handshake, 0x0203, filled(4)), -1, SSL_R_WRONG_VERSION_NUMBER},
      {"beyond the buffer",
       {22, 3, 3, 0xFF, 0xFF},
       SSL_AD_RECORD_OVERFLOW,
       SSL_R_PACKET_LENGTH_TOO_LONG},
      {"ciphertext limit", record(app_data, 0x303, filled(16705)), SSL_AD_RECORD_OVERFLOW,
       SSL_R_ENCRYPTED_LENGTH_TOO_LONG},
      // Within the ciphertext limit, but more than a plaintext may hold.
      {"plaintext limit", record(app_data, 0x303, filled(16704)), SSL_AD_RECORD_OVERFLOW,
       SSL_R_DATA_LENGTH_TOO_LONG},
      {"unknown type", record(99, 0x303, filled(1)), SSL_AD_UNEXPECTED_MESSAGE,
       SSL_R_UNEXPECTED_RECORD},
      {"short sslv2",
       {0x80, 0x08, 0x01, 3, 1, 0, 0, 0, 0, 0},
       SSL_AD_DECODE_ERROR,
       SSL_R_LENGTH_TOO_SHORT},
  };
  for (const Failure& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    s()->server = 1;
    // The fixture clears this flag, and the checks for plain text requests belong to the first
    // packet.
    s()->first_packet = 1;
    feed(c.stream);
    bytes out;
    EXPECT_EQ(read(app_data, &out), -1);
    EXPECT_EQ(last_reason(), c.reason);
    EXPECT_EQ(last_fatal_alert(), c.alert);
    EXPECT_EQ(s()->statem.state, FLOW_ERROR);
  }
}

TEST_F(RecordReadTest, SslV2ClientHelloOnlyAsAServersFirstRecord) {
  // The SSL 2.0 header is two bytes: the high bit as a mark and the length 0x2E = 46. The message
  // type and version that follow count towards the 46, so the stream is 48 bytes long.
  bytes hello = {0x80, 0x2E, 0x01, 0x03, 0x01};
  hello.resize(2 + 46, 0x11);
  s()->server = 1;
  feed(hello);
  // Called directly so that the parsed record can be inspected before a dispatcher acts on it.
  // first_packet is still 0 here, so accepting this form does not depend on that flag.
  ASSERT_EQ(ssl3_get_record(s()), 1);
  const SSL3_RECORD& rr = s()->rlayer.rrec[0];
  EXPECT_EQ(rr.rec_version, SSL2_VERSION_MARK);
  EXPECT_EQ(RECORD_LAYER_is_sslv2_record(&s()->rlayer), 1);
  EXPECT_EQ(rr.type, handshake);
  EXPECT_EQ(rr.length, 46u);
  EXPECT_EQ(rr.data[0], 0x01);

  // Later, the same bytes are a TLS header with major version 0x2E.
  feed(hello);
  EXPECT_EQ(ssl3_get_record(s()), -1);
  EXPECT_EQ(last_reason(), SSL_R_WRONG_VERSION_NUMBER);
  EXPECT_EQ(last_fatal_alert(), SSL_AD_PROTOCOL_VERSION);
}

TEST_F(RecordReadTest, WrongVersionBeforeKeysAnswersInThePeersVersion) {
  feed(record(handshake, 0x301, filled(4)));
  bytes out;
  EXPECT_EQ(read(handshake, &out), -1);
  EXPECT_EQ(last_reason(), SSL_R_WRONG_VERSION_NUMBER);
  EXPECT_EQ(last_fatal_alert(), SSL_AD_PROTOCOL_VERSION);
  // The connection takes the peer's version, so that the alert goes out in a version the peer can
  // read.
  EXPECT_EQ(s()->version, 0x301);
}

TEST_F(RecordReadTest, WrongVersionOfAnAlertSendsNoAlert) {
  feed(record(SSL3_RT_ALERT, 0x301, {2, 40}));
  bytes out;
  EXPECT_EQ(read(app_data, &out), -1);
  EXPECT_EQ(last_reason(), SSL_R_WRONG_VERSION_NUMBER);
  // Answering an alert with an alert is avoided, and the connection's version stays as it was.
  EXPECT_EQ(last_fatal_alert(), -1);
  EXPECT_EQ(s()->version, 0x303);
}

TEST_F(RecordReadTest, ThirtyTwoEmptyRecordsInARowAreTheLimit) {
  for (int i = 0; i < 32; ++i) feed(record(app_data, 0x303, {}));
  feed(record(app_data, 0x303, text("x")));
  // The record with content ended the first run of 32, so this run counts from zero and its 33rd
  // record is one too many.
  for (int i = 0; i < 33; ++i) feed(record(app_data, 0x303, {}));
  bytes out;
  ASSERT_EQ(read(app_data, &out), 1);
  EXPECT_EQ(out, text("x"));
  EXPECT_EQ(read(app_data, &out), -1);
  EXPECT_EQ(last_reason(), SSL_R_RECORD_TOO_SMALL);
  EXPECT_EQ(last_fatal_alert(), SSL_AD_UNEXPECTED_MESSAGE);
}

TEST_F(RecordReadTest, NegotiatedMaximumFragmentLength) {
  SSL_SESSION* sess = SSL_SESSION_new();
  ASSERT_NE(sess, nullptr);
  // Mode 1 stands for 512 bytes, so a record of 512 passes and one of 513 fails.
  sess->ext.max_fragment_len_mode = 1;
  s()->session = sess;
  feed(record(app_data, 0x303, filled(512)));
  feed(record(app_data, 0x303, filled(513)));
  bytes out;
  EXPECT_EQ(read(app_data, &out), 1);
  EXPECT_EQ(read(app_data, &out), -1);
  EXPECT_EQ(last_reason(), SSL_R_DATA_LENGTH_TOO_LONG);
}

// TLS 1.3 records that look opened as they are: the test's protection
// removes nothing.
int open_as_is(SSL*, SSL3_RECORD*, std::size_t, int) { return 1; }

class Tls13ReadTest : public RecordTest {
 protected:
  void SetUp() override {
    RecordTest::SetUp();
    use_method(0x304, tlsv1_3_method());
    enc_.enc = open_as_is;
    // The context marks the read side as keyed, which makes the reader look for an inner type. It
    // needs no cipher, because open_as_is never touches it.
    s()->enc_read_ctx = EVP_CIPHER_CTX_new();
    s3()->tmp.finish_md_len = s3()->tmp.peer_finish_md_len = 12;
  }
};

TEST_F(Tls13ReadTest, InnerTypeBehindThePadding) {
  bytes inner = text("data");
  inner.push_back(app_data);
  // The reader skips zeros from the end until it meets a nonzero byte. Of these 12 bytes it drops
  // 7 of padding, takes the type and leaves the 4 of "data".
  inner.insert(inner.end(), 7, 0);
  feed(record(app_data, 0x303, inner));
  bytes out;
  ASSERT_EQ(read(app_data, &out), 1);
  EXPECT_EQ(out, text("data"));
}

TEST_F(Tls13ReadTest, Failures) {
  bytes handshake_inner = {handshake};
  // A record of zeros has no type to find. The outer type must be application data and the outer
  // version 0x303, whatever is inside. A lone type byte is refused for a handshake because its
  // content is empty. TLS 1.3 allows 256 bytes of overhead, less than the 320 of earlier versions,
  // so the limit is 16640 and 16641 fails.
  const Failure cases[] = {
      {"all zero", record(app_data, 0x303, bytes(8, 0)), SSL_AD_UNEXPECTED_MESSAGE,
       SSL_R_BAD_RECORD_TYPE},
      {"outer handshake", record(handshake, 0x303, filled(4)), SSL_AD_UNEXPECTED_MESSAGE,
       SSL_R_BAD_RECORD_TYPE},
      {"outer version", record(app_data, 0x301, filled(4)), SSL_AD_DECODE_ERROR,
       SSL_R_WRONG_VERSION_NUMBER},
      {"inner ccs", record(app_data, 0x303, {1, SSL3_RT_CHANGE_CIPHER_SPEC}),
       SSL_AD_UNEXPECTED_MESSAGE, SSL_R_BAD_RECORD_TYPE},
      {"empty handshake", record(app_data, 0x303, handshake_inner), SSL_AD_UNEXPECTED_MESSAGE,
       SSL_R_BAD_LENGTH},
      {"ciphertext limit", record(app_data, 0x303, filled(16641)), SSL_AD_RECORD_OVERFLOW,
       SSL_R_ENCRYPTED_LENGTH_TOO_LONG},
  };
  for (const Failure& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    feed(c.stream);
    bytes out;
    EXPECT_EQ(read(app_data, &out), -1);
    EXPECT_EQ(last_reason(), c.reason);
    EXPECT_EQ(last_fatal_alert(), c.alert);
  }
}

TEST_F(RecordReadTest, CompatibilityChangeCipherSpecIsAnEmptyHandshakeRecord) {
  use_method(0x304, tlsv1_3_method());
  feed(record(SSL3_RT_CHANGE_CIPHER_SPEC, 0x303, {1}));
  feed(record(handshake, 0x303, {2, 0, 0, 0}));
  bytes out;
  int recvd = 0;
  // The one read passes over the ChangeCipherSpec and returns the handshake message behind it.
  // This holds just for a body of the single byte 1; the body 2 below is an error.
  ASSERT_EQ(read(handshake, &out, 4, 0, &recvd), 1);
  EXPECT_EQ(out, bytes({2, 0, 0, 0}));

  feed(record(SSL3_RT_CHANGE_CIPHER_SPEC, 0x303, {2}));
  EXPECT_EQ(read(handshake, &out, 4, 0, &recvd), -1);
  EXPECT_EQ(last_reason(), SSL_R_INVALID_CCS_MESSAGE);
  EXPECT_EQ(last_fatal_alert(), SSL_AD_ILLEGAL_PARAMETER);
}

// A MAC of the test's own: the record's length byte repeated, so that any
// change of the bytes the reader MACs shows.
int length_mac(SSL*, SSL3_RECORD* rec, unsigned char* md, int) {
  // 20 is the size of a SHA-1 digest, which read_hash is set up with in the tests that use this
  // stub.
  std::memset(md, static_cast<int>(rec->length), 20);
  return 1;
}

TEST_F(RecordReadTest, EncryptThenMac) {
  enc_.enc = open_as_is;
  enc_.mac = length_mac;
  s()->read_hash = EVP_MD_CTX_new();
  ASSERT_EQ(EVP_DigestInit_ex(s()->read_hash, EVP_sha1(), nullptr), 1);
  s3()->flags |= 0x100;
  bytes good = text("abc");
  // The record carries 3 bytes of data and a 20-byte MAC. The stub yields bytes of value 3 only if
  // the MAC was taken off the length first; with it still counted they would be 23.
  good.insert(good.end(), 20, 3);
  bytes bad = good;
  bad.back() ^= 1;
  feed(record(app_data, 0x303, good));
  feed(record(app_data, 0x303, bad));
  bytes out;
  ASSERT_EQ(read(app_data, &out), 1);
  EXPECT_EQ(out, text("abc"));
  EXPECT_EQ(read(app_data, &out), -1);
  EXPECT_EQ(last_reason(), SSL_R_DECRYPTION_FAILED_OR_BAD_RECORD_MAC);
  EXPECT_EQ(last_fatal_alert(), SSL_AD_BAD_RECORD_MAC);
}

TEST_F(RecordReadTest, EncryptThenMacShorterThanTheMac) {
  enc_.mac = length_mac;
  s()->read_hash = EVP_MD_CTX_new();
  ASSERT_EQ(EVP_DigestInit_ex(s()->read_hash, EVP_sha1(), nullptr), 1);
  s3()->flags |= 0x100;
  // One byte less than the MAC. This shows from the length alone, so it is a decode error and not
  // a failed MAC.
  feed(record(app_data, 0x303, filled(19)));
  bytes out;
  EXPECT_EQ(read(app_data, &out), -1);
  EXPECT_EQ(last_reason(), SSL_R_LENGTH_TOO_SHORT);
  EXPECT_EQ(last_fatal_alert(), SSL_AD_DECODE_ERROR);
}

int publicly_invalid(SSL*, SSL3_RECORD*, std::size_t, int) { return 0; }
int bad_padding(SSL*, SSL3_RECORD*, std::size_t, int) { return -1; }

TEST_F(RecordReadTest, ProtectionFailures) {
  struct Case {
    int (*enc)(SSL*, SSL3_RECORD*, std::size_t, int);
    int reason;
  } cases[] = {{publicly_invalid, SSL_R_BLOCK_CIPHER_PAD_IS_WRONG},
               {bad_padding, SSL_R_DECRYPTION_FAILED_OR_BAD_RECORD_MAC}};
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    enc_.enc = c.enc;
    feed(record(app_data, 0x303, filled(16)));
    bytes out;
    EXPECT_EQ(read(app_data, &out), -1);
    EXPECT_EQ(last_reason(), c.reason);
    // The two stub results lead to different local reasons but to the same alert, so the peer
    // cannot tell a padding failure from a bad MAC.
    EXPECT_EQ(last_fatal_alert(), SSL_AD_BAD_RECORD_MAC);
  }
}

TEST_F(RecordReadTest, EarlyDataWithinTheServersAllowance) {
  s()->server = 1;
  s()->early_data_state = 11;  // reading early data
  s()->recv_max_early_data = 10;
  feed(record(app_data, 0x303, filled(6)));
  // The first record brings the count to 6, and 6 + 5 = 11 exceeds the allowance of 10. The limit
  // covers the total, not a single record.
  feed(record(app_data, 0x303, filled(5)));
  bytes out;
  ASSERT_EQ(read(app_data, &out), 1);
  EXPECT_EQ(s()->early_data_count, 6u);
  EXPECT_EQ(read(app_data, &out), -1);
  EXPECT_EQ(last_reason(), SSL_R_TOO_MUCH_EARLY_DATA);
  EXPECT_EQ(last_fatal_alert(), SSL_AD_UNEXPECTED_MESSAGE);
}

TEST_F(RecordReadTest, EarlyDataAllowanceOfAClient) {
  SSL_SESSION* sess = SSL_SESSION_new();
  ASSERT_NE(sess, nullptr);
  s()->session = sess;
  s()->server = 0;
  // Neither the session nor a PSK session allows any.
  EXPECT_EQ(early_data_count_ok(s(), 1, 0, 1), 0);
  EXPECT_EQ(last_fatal_alert(), SSL_AD_INTERNAL_ERROR);
  sess->ext.max_early_data = 100;
  EXPECT_EQ(early_data_count_ok(s(), 100, 0, 1), 1);
  // The call before used up the allowance exactly, so even one more byte is refused.
  EXPECT_EQ(early_data_count_ok(s(), 1, 0, 1), 0);
  EXPECT_EQ(last_reason(), SSL_R_TOO_MUCH_EARLY_DATA);
  EXPECT_EQ(last_fatal_alert(), SSL_AD_INTERNAL_ERROR);
  // Ciphertext is allowed its overhead, and no length wraps the count.
  EXPECT_EQ(early_data_count_ok(s(), 1, 104, 0), 1);
  // Added to a count of 101, SIZE_MAX would wrap to 100 and look acceptable, so the sum must be
  // checked before it is formed.
  EXPECT_EQ(early_data_count_ok(s(), SIZE_MAX, 104, 0), 0);
}

TEST_F(RecordReadTest, ReleaseBuffersModeFreesADrainedReadBuffer) {
  s()->mode |= SSL_MODE_RELEASE_BUFFERS;
  feed(record(app_data, 0x303, text("abc")));
  bytes out;
  ASSERT_EQ(read(app_data, &out), 1);
  EXPECT_EQ(s()->rlayer.rbuf.buf, nullptr);
  EXPECT_EQ(read(app_data, &out), -1);
  // A read that finds nothing must not leave an empty buffer allocated either.
  EXPECT_EQ(s()->rlayer.rbuf.buf, nullptr);
}

}  // namespace
}  // namespace ssl_test

namespace ssl_test {
namespace {

// A cipher that can process several records in one call; its bytes are
// taken as they are.
int keep_bytes(EVP_CIPHER_CTX*, unsigned char*, const unsigned char*, std::size_t) { return 1; }

// Sets up a connection that opens several records in one call. That takes a cipher flagged for it,
// max_pipelines above one, and read-ahead, which brings the later records into the buffer while
// the first is read.
class PipelineReadTest : public RecordTest {
 protected:
  void SetUp() override {
    RecordTest::SetUp();
    cipher_ = EVP_CIPHER_meth_new(0, 1, 0);
    ASSERT_NE(cipher_, nullptr);
    EVP_CIPHER_meth_set_flags(cipher_, 0x800000);
    EVP_CIPHER_meth_set_do_cipher(cipher_, keep_bytes);
    s()->enc_read_ctx = EVP_CIPHER_CTX_new();
    ASSERT_EQ(EVP_DecryptInit_ex(s()->enc_read_ctx, cipher_, nullptr, nullptr, nullptr), 1);
    enc_.enc = count_records;
    s()->max_pipelines = 4;
    s()->rlayer.read_ahead = 1;
    records_opened = 0;
  }
  void TearDown() override {
    // The context goes before the cipher it refers to, and the pointer is cleared so that the base
    // tear-down cannot free it again. The base runs last because s() is still needed here.
    EVP_CIPHER_CTX_free(s()->enc_read_ctx);
    s()->enc_read_ctx = nullptr;
    EVP_CIPHER_meth_free(cipher_);
    RecordTest::TearDown();
  }
  // Static because enc_.enc is a plain function pointer. The count therefore lives in a static
  // member, which SetUp resets for each test.
  static int count_records(SSL*, SSL3_RECORD*, std::size_t n, int) {
    records_opened = n;
    return 1;
  }
  static inline std::size_t records_opened = 0;
  EVP_CIPHER* cipher_ = nullptr;
};

TEST_F(PipelineReadTest, WaitingRecordsAreOpenedTogetherAndKeepTheirBytes) {
  feed(record(app_data, 0x303, filled(300, 'a')));
  feed(record(app_data, 0x303, filled(200, 'b')));
  feed(record(app_data, 0x303, filled(150, 'c')));
  bytes out;
  ASSERT_EQ(read(app_data, &out, 1000), 1);
  // One call must receive all three records, which the limit of 4 allows. Their different lengths
  // and letters would show bytes lost or placed wrongly in the 650 delivered by the single read.
  EXPECT_EQ(records_opened, 3u);
  bytes expected = filled(300, 'a');
  bytes b = filled(200, 'b'), c = filled(150, 'c');
  expected.insert(expected.end(), b.begin(), b.end());
  expected.insert(expected.end(), c.begin(), c.end());
  EXPECT_EQ(out, expected);
}

}  // namespace
}  // namespace ssl_test
