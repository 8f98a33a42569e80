// Sending DTLS handshake messages over the datagram record layer: messages
// are cut into fragments that fit the MTU, each with its own header, the
// transcript holds the unfragmented message, and a flight is resent in the
// order and under the epochs of its first send without entering the
// transcript again. The written records are read back through the record
// reader in shuffled order.
#include <algorithm>

#include "ssl/record/record_dtls.h"
#include "ssl/record/record_local.h"
#include "tests/ssl/statem/dtls_fixture.h"

namespace dtls_test {
namespace {

constexpr unsigned char mt_certificate = 11;
constexpr unsigned char mt_client_key_exchange = 16;
constexpr unsigned char mt_finished = 20;
constexpr int dtls1_2_version = 0xFEFD;

struct wire_record {
  int type;
  int epoch;
  bytes body;
};

std::vector<wire_record> parse_records(const bytes& out) {
  std::vector<wire_record> recs;
  std::size_t i = 0;
  while (i + 13 <= out.size()) {
    const std::size_t len = (out[i + 11] << 8) | out[i + 12];
    if (i + 13 + len > out.size()) break;
    recs.push_back({out[i], (out[i + 3] << 8) | out[i + 4],
                    bytes(out.begin() + i + 13, out.begin() + i + 13 + len)});
    i += 13 + len;
  }
  EXPECT_EQ(i, out.size());
  return recs;
}

bytes drain(BIO* b) {
  bytes out(BIO_ctrl_pending(b));
  if (!out.empty()) out.resize(std::max(0, BIO_read(b, out.data(), static_cast<int>(out.size()))));
  return out;
}

// A path that refuses datagrams above its MTU, says so through the
// MTU-exceeded control and tells its MTU when asked.
struct narrow_link {
  std::size_t mtu = 600;
  bool exceeded = false;
  std::vector<bytes> sent;

  static narrow_link* of(BIO* b) { return static_cast<narrow_link*>(BIO_get_data(b)); }
  static int write(BIO* b, const char* buf, int len) {
    narrow_link* link = of(b);
    if (static_cast<std::size_t>(len) > link->mtu) {
      link->exceeded = true;
      return -1;
    }
    link->sent.emplace_back(buf, buf + len);
    return len;
  }
  static long ctrl(BIO* b, int cmd, long, void*) {
    narrow_link* link = of(b);
    switch (cmd) {
      case BIO_CTRL_FLUSH:
        return 1;
      case BIO_CTRL_DGRAM_MTU_EXCEEDED: {
        const bool was = link->exceeded;
        link->exceeded = false;
        return was ? 1 : 0;
      }
      case BIO_CTRL_DGRAM_QUERY_MTU:
        return static_cast<long>(link->mtu);
      default:
        return 0;
    }
  }
};

class DtlsWriteTest : public qz_test::OpenerTest {
 protected:
  void SetUp() override {
    OpenerTest::SetUp();
    ctx_.reset(SSL_CTX_new(dtlsv1_2_method()));
    ASSERT_NE(ctx_, nullptr);
    writer_ = make(1000);
    ERR_clear_error();
  }
  void TearDown() override {
    writer_.reset();
    reader_.reset();
    ctx_.reset();
    OpenerTest::TearDown();
  }

  // A connection inside its handshake with the given MTU, writing into and
  // reading from memory BIOs.
  ssl_test::ssl_ptr make(long mtu) {
    ssl_test::ssl_ptr s(SSL_new(ctx_.get()));
    EXPECT_NE(s, nullptr);
    SSL_set_connect_state(s.get());
    SSL_set_bio(s.get(), BIO_new(BIO_s_mem()), BIO_new(BIO_s_mem()));
    SSL_set_options(s.get(), SSL_OP_NO_QUERY_MTU);
    EXPECT_EQ(SSL_set_mtu(s.get(), mtu), mtu);
    s->version = dtls1_2_version;
    s->init_buf = BUF_MEM_new();
    EXPECT_GT(BUF_MEM_grow(s->init_buf, 16384), 0u);
    EXPECT_EQ(ssl3_setup_buffers(s.get()), 1);
    EXPECT_EQ(ssl3_init_finished_mac(s.get()), 1);
    s->statem.in_handshake = 1;
    s->statem.hand_state = HS_READ_SERVER_HELLO;
    return s;
  }

  // Builds a message as the write sub-machine does and sends it.
  int send(unsigned char type, const bytes& body) {
    SSL* s = writer_.get();
    WPACKET pkt;
    const int htype = type == 1 ? SSL3_MT_CHANGE_CIPHER_SPEC : type;
    EXPECT_EQ(WPACKET_init(&pkt, s->init_buf), 1);
    EXPECT_EQ(dtls1_set_handshake_header(s, &pkt, htype), 1);
    if (htype == SSL3_MT_CHANGE_CIPHER_SPEC) {
      EXPECT_EQ(dtls_construct_change_cipher_spec(s, &pkt), 1);
    } else {
      EXPECT_EQ(WPACKET_memcpy(&pkt, body.data(), body.size()), 1);
    }
    EXPECT_EQ(dtls1_close_construct_packet(s, &pkt, htype), 1);
    EXPECT_EQ(WPACKET_finish(&pkt), 1);
    return htype == SSL3_MT_CHANGE_CIPHER_SPEC ? dtls1_do_write(s, 20) : dtls1_handshake_write(s);
  }

  bytes transcript(SSL* s) {
    char* data = nullptr;
    const long len = BIO_get_mem_data(s->s3->handshake_buffer, &data);
    return bytes(data, data + len);
  }

  ssl_test::ctx_ptr ctx_;
  ssl_test::ssl_ptr writer_;
  ssl_test::ssl_ptr reader_;
};

TEST_F(DtlsWriteTest, LargeMessageGoesOutInFragmentsAndIntoTheTranscriptWhole) {
  const bytes body = message_body(3000);
  ASSERT_EQ(send(mt_certificate, body), 1);
  EXPECT_EQ(writer_->init_num, 0u);

  const auto recs = parse_records(drain(writer_->wbio));
  const std::size_t offsets[] = {0, 975, 1950, 2925};
  ASSERT_EQ(recs.size(), 4u);
  for (std::size_t i = 0; i < recs.size(); ++i) {
    SCOPED_TRACE(i);
    const std::size_t len = i < 3 ? 975 : 75;
    EXPECT_EQ(recs[i].type, 22);
    EXPECT_EQ(recs[i].body.size(), 12 + len);
    bytes expected = hm_header_bytes(mt_certificate, 3000, 0, offsets[i], len);
    expected.insert(expected.end(), body.begin() + offsets[i], body.begin() + offsets[i] + len);
    EXPECT_EQ(recs[i].body, expected);
  }
  bytes whole = hm_header_bytes(mt_certificate, 3000, 0, 0, 3000);
  whole.insert(whole.end(), body.begin(), body.end());
  EXPECT_EQ(transcript(writer_.get()), whole);
}

TEST_F(DtlsWriteTest, MessagesFitTheMtu) {
  struct mtu_case {
    long mtu;
    std::size_t body;
    std::size_t fragments;
  };
  const mtu_case cases[] = {
      {256, 231, 1}, {256, 232, 2}, {1200, 5000, 5}, {1472, 1447, 1}, {1472, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mtu);
    writer_ = make(c.mtu);
    const bytes body = message_body(c.body);
    ASSERT_EQ(send(mt_certificate, body), 1);
    const auto recs = parse_records(drain(writer_->wbio));
    EXPECT_EQ(recs.size(), c.fragments);
    bytes joined;
    for (const auto& r : recs) {
      EXPECT_LE(13 + r.body.size(), static_cast<std::size_t>(c.mtu));
      joined.insert(joined.end(), r.body.begin() + 12, r.body.end());
    }
    EXPECT_EQ(joined, body);
  }
}

TEST_F(DtlsWriteTest, FlightIsResentInOrderUnderItsEpochs) {
  const bytes cke = message_body(1500, 3);
  const bytes fin = message_body(12, 4);
  ASSERT_EQ(send(mt_client_key_exchange, cke), 1);
  ASSERT_EQ(send(1, {}), 1);
  dtls1_reset_seq_numbers(writer_.get(), SSL3_CC_WRITE);
  ASSERT_EQ(send(mt_finished, fin), 1);
  const auto first = parse_records(drain(writer_->wbio));
  const bytes hashed = transcript(writer_.get());

  ASSERT_EQ(dtls1_retransmit_buffered_messages(writer_.get()), 1);
  const auto again = parse_records(drain(writer_->wbio));
  ASSERT_EQ(again.size(), first.size());
  std::vector<std::pair<int, int>> kinds;
  for (std::size_t i = 0; i < again.size(); ++i) {
    EXPECT_EQ(again[i].body, first[i].body);
    EXPECT_EQ(again[i].epoch, first[i].epoch);
    kinds.emplace_back(again[i].type, again[i].epoch);
  }
  EXPECT_EQ(kinds, (std::vector<std::pair<int, int>>{{22, 0}, {22, 0}, {20, 0}, {22, 1}}));
  EXPECT_EQ(again[2].body, bytes{1});
  EXPECT_EQ(transcript(writer_.get()), hashed);
  // The write state of the new epoch is back in place.
  EXPECT_EQ(writer_->rlayer.d->w_epoch, 1);
  EXPECT_EQ(writer_->d1->next_handshake_write_seq, 2);
}

TEST_F(DtlsWriteTest, PreStandardChangeCipherSpecCarriesItsSequenceWhenResent) {
  writer_->version = DTLS1_BAD_VER;
  ASSERT_EQ(send(mt_client_key_exchange, message_body(20)), 1);
  ASSERT_EQ(send(1, {}), 1);
  // The transcript of this version holds message bodies only.
  EXPECT_EQ(transcript(writer_.get()), message_body(20));
  const auto first = parse_records(drain(writer_->wbio));
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(first[1].body, (bytes{1, 0, 1}));
  ASSERT_EQ(dtls1_retransmit_buffered_messages(writer_.get()), 1);
  const auto again = parse_records(drain(writer_->wbio));
  ASSERT_EQ(again.size(), 2u);
  EXPECT_EQ(again[1].body, first[1].body);
}

TEST_F(DtlsWriteTest, HelloVerifyRequestIsNotKept) {
  ASSERT_EQ(send(3, message_body(10)), 1);
  ASSERT_EQ(send(mt_certificate, message_body(10)), 1);
  EXPECT_EQ(pqueue_size(writer_->d1->sent_messages), 1u);
}

TEST_F(DtlsWriteTest, MtuExceededAsksForTheMtuOnce) {
  BIO_METHOD* method = BIO_meth_new(BIO_TYPE_SOURCE_SINK | 0x7e, "narrow link");
  ASSERT_NE(method, nullptr);
  BIO_meth_set_write(method, narrow_link::write);
  BIO_meth_set_ctrl(method, narrow_link::ctrl);
  for (const bool queries_allowed : {true, false}) {
    SCOPED_TRACE(queries_allowed);
    narrow_link link;
    writer_ = make(1000);
    BIO* b = BIO_new(method);
    ASSERT_NE(b, nullptr);
    BIO_set_data(b, &link);
    BIO_set_init(b, 1);
    SSL_set0_wbio(writer_.get(), b);
    if (queries_allowed) SSL_clear_options(writer_.get(), SSL_OP_NO_QUERY_MTU);

    const bytes body = message_body(3000);
    const int ret = send(mt_certificate, body);
    if (!queries_allowed) {
      EXPECT_EQ(ret, -1);
      EXPECT_TRUE(link.sent.empty());
      continue;
    }
    ASSERT_EQ(ret, 1);
    EXPECT_EQ(writer_->d1->mtu, 600u);
    bytes joined;
    for (const auto& d : link.sent) {
      EXPECT_LE(d.size(), 600u);
      const auto recs = parse_records(d);
      ASSERT_EQ(recs.size(), 1u);
      joined.insert(joined.end(), recs[0].body.begin() + 12, recs[0].body.end());
    }
    EXPECT_EQ(link.sent.size(), 6u);
    EXPECT_EQ(joined, body);
    bytes whole = hm_header_bytes(mt_certificate, 3000, 0, 0, 3000);
    whole.insert(whole.end(), body.begin(), body.end());
    EXPECT_EQ(transcript(writer_.get()), whole);
  }
  writer_.reset();
  BIO_meth_free(method);
}

// What a read that delivered nothing leads to: the flight is resent when
// the timer has expired inside a handshake; outside one the application
// is told to read again.
TEST_F(DtlsWriteTest, ReadFailureResendsTheFlightOnExpiry) {
  struct case_row {
    const char* name;
    int code;
    bool expired;
    int in_init;
    int result;
    bool resent;
  };
  const case_row cases[] = {
      {"timer running", -1, false, 1, -1, false},
      {"expired in a handshake", -1, true, 1, 1, true},
      {"expired after it", 0, true, 0, 0, false},
      {"a positive code", 1, true, 1, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writer_ = make(1000);
    SSL* s = writer_.get();
    ASSERT_EQ(send(mt_client_key_exchange, message_body(100)), 1);
    drain(s->wbio);
    dtls1_start_timer(s);
    // A deadline long past.
    if (c.expired) s->d1->next_timeout = {1, 0};
    s->statem.in_init = c.in_init;
    ERR_clear_error();
    EXPECT_EQ(dtls1_read_failed(s, c.code), c.result);
    const auto recs = parse_records(drain(s->wbio));
    EXPECT_EQ(
        std::count_if(recs.begin(), recs.end(), [](const wire_record& r) { return r.type == 22; }),
        c.resent ? 1 : 0);
    if (c.code > 0) EXPECT_EQ(ERR_GET_REASON(ERR_peek_error()), ERR_R_INTERNAL_ERROR);
    if (c.expired && c.in_init == 0) EXPECT_TRUE(BIO_should_read(s->rbio));
  }
}

// The records of a fragmented message, read back through the datagram
// record reader in the order 2925, 0, 1950, 975, deliver it once.
TEST_F(DtlsWriteTest, ShuffledFragmentsReadBackOnce) {
  const bytes body = message_body(3000, 9);
  ASSERT_EQ(send(mt_certificate, body), 1);
  const bytes out = drain(writer_->wbio);
  std::vector<bytes> datagrams;
  for (std::size_t i = 0; i < out.size();) {
    const std::size_t len = 13 + ((out[i + 11] << 8) | out[i + 12]);
    datagrams.emplace_back(out.begin() + i, out.begin() + i + len);
    i += len;
  }
  ASSERT_EQ(datagrams.size(), 4u);

  reader_ = make(1000);
  SSL* r = reader_.get();
  BIO_set_mem_eof_return(r->rbio, -1);
  const std::size_t order[] = {3, 0, 2, 1};
  std::vector<int> results;
  int mt = -1;
  std::size_t len = 0;
  for (std::size_t i : order) {
    BIO_write(r->rbio, datagrams[i].data(), static_cast<int>(datagrams[i].size()));
    results.push_back(dtls_get_message(r, &mt, &len));
  }
  EXPECT_EQ(results, (std::vector<int>{0, 0, 0, 1}));
  EXPECT_EQ(mt, mt_certificate);
  const auto* got = static_cast<const unsigned char*>(r->init_msg);
  EXPECT_EQ(bytes(got, got + len), body);
  EXPECT_EQ(transcript(r), transcript(writer_.get()));
  r->init_num = 0;
  // A repeat of every datagram afterwards is read away.
  for (const auto& d : datagrams) BIO_write(r->rbio, d.data(), static_cast<int>(d.size()));
  EXPECT_EQ(dtls_get_message(r, &mt, &len), 0);
  EXPECT_EQ(ERR_peek_error(), 0u);
  EXPECT_EQ(r->d1->handshake_read_seq, 1);
}

}  // namespace
}  // namespace dtls_test
