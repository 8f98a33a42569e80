// A connection with a DTLS state record whose record reader hands out
// scripted records one at a time, as the datagram record layer does (a
// read never crosses a record), while the message layer, the transcript
// and the fatal path are the library's own.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <vector>

#include "ssl/d1_local.h"
#include "ssl/pqueue.h"
#include "ssl/s3_local.h"
#include "ssl/statem/statem_dtls.h"
#include "ssl/t1_enc_local.h"
#include "support/opener_fixture.h"
#include "tests/ssl/ssl_test_support.h"
#include "tolvane/bio.h"
#include "tolvane/err.h"

namespace dtls_test {

using bytes = std::vector<unsigned char>;

// The type is the TLS content type: 22 for handshake, 20 for ChangeCipherSpec. The body starts
// right after where a record header would end.
struct record {
  int type;
  bytes body;
};

// A handshake fragment: header fields and the slice [off, off + len) of
// the message body, or an explicit body when given.
struct fragment {
  unsigned char type;
  std::uint16_t seq;
  std::size_t msg_len;
  std::size_t off;
  // Not checked against msg_len, so a test can describe a fragment that ends beyond its message,
  // such as offset 100 and length 50 in a message of 120.
  std::size_t len;
};

// The i >> 8 term keeps the pattern from repeating every 256 bytes, since 7 * 256 is 0 modulo 256:
// with salt 0, byte 0 is 0 and byte 256 is 1. A slice put at the wrong offset therefore shows. The
// salt tells bodies of equal length apart.
inline bytes message_body(std::size_t len, unsigned char salt = 0) {
  bytes b(len);
  for (std::size_t i = 0; i < len; ++i) b[i] = static_cast<unsigned char>(i * 7 + salt + (i >> 8));
  return b;
}

// Builds the 12-byte DTLS handshake header, big-endian, with 24-bit lengths and offset: a msg_len
// of 3000 becomes 00 0B B8.
inline bytes hm_header_bytes(unsigned char type, std::size_t msg_len, std::uint16_t seq,
                             std::size_t off, std::size_t len) {
  return {type,
          static_cast<unsigned char>(msg_len >> 16),
          static_cast<unsigned char>(msg_len >> 8),
          static_cast<unsigned char>(msg_len),
          static_cast<unsigned char>(seq >> 8),
          static_cast<unsigned char>(seq),
          static_cast<unsigned char>(off >> 16),
          static_cast<unsigned char>(off >> 8),
          static_cast<unsigned char>(off),
          static_cast<unsigned char>(len >> 16),
          static_cast<unsigned char>(len >> 8),
          static_cast<unsigned char>(len)};
}

// A handshake record carrying one fragment of `body`.
inline record fragment_record(const fragment& f, const bytes& body) {
  record r{22, hm_header_bytes(f.type, f.msg_len, f.seq, f.off, f.len)};
  // Clamped to the body, so the header may claim more bytes than the record carries. An offset at
  // or past the end leaves the header alone.
  const std::size_t end = std::min(body.size(), f.off + f.len);
  if (f.off < end) r.body.insert(r.body.end(), body.begin() + f.off, body.begin() + end);
  return r;
}

inline record whole_message(unsigned char type, std::uint16_t seq, const bytes& body) {
  return fragment_record({type, seq, body.size(), 0, body.size()}, body);
}

class DtlsMessageTest : public qz_test::OpenerTest {
 protected:
  void SetUp() override {
    OpenerTest::SetUp();
    // The two hooks are plain function pointers without a user argument and find the fixture
    // through this, so it is set before any connection exists.
    current() = this;
    // A copy, so that replacing the two hooks leaves the library's shared table as it was.
    method_ = *tlsv1_2_method();
    method_.ssl_read_bytes = scripted_read;
    method_.ssl_dispatch_alert = count_alert;
    ctx_.reset(SSL_CTX_new(&method_));
    ASSERT_NE(ctx_, nullptr);
    ssl_.reset(SSL_new(ctx_.get()));
    ASSERT_NE(ssl_, nullptr);
    SSL* s = ssl_.get();
    SSL_set_connect_state(s);
    SSL_set_bio(s, BIO_new(BIO_s_mem()), BIO_new(BIO_s_mem()));
    // This is DTLS 1.2. The method is the TLS one, so the version and the DTLS state below are set
    // by hand.
    s->version = 0xFEFD;
    s->init_buf = BUF_MEM_new();
    ASSERT_NE(s->init_buf, nullptr);
    ASSERT_GT(BUF_MEM_grow(s->init_buf, 16384), 0u);
    ASSERT_EQ(ssl3_init_finished_mac(s), 1);
    s->statem.hand_state = HS_READ_SERVER_HELLO;
    // Zeroed, so handshake_read_seq starts at 0.
    s->d1 = static_cast<DTLS1_STATE*>(CRYPTO_zalloc(sizeof(DTLS1_STATE), "dtls_fixture", 0));
    ASSERT_NE(s->d1, nullptr);
    s->d1->buffered_messages = pqueue_new();
    s->d1->sent_messages = pqueue_new();
    // Tests call TearDown and SetUp again on the same object for each case, so leftovers of the
    // last case must go here.
    alerts_sent = 0;
    records_.clear();
    in_hand_.clear();
    ERR_clear_error();
  }

  void TearDown() override {
    // TearDown also runs after a failed ASSERT in SetUp, when either pointer may still be null.
    if (ssl_ != nullptr && ssl_->d1 != nullptr) {
      drain_queue(ssl_->d1->buffered_messages);
      drain_queue(ssl_->d1->sent_messages);
      CRYPTO_free(ssl_->d1, "dtls_fixture", 0);
      // The fixture allocated this state and has just freed it; clearing the pointer keeps
      // SSL_free from reaching it.
      ssl_->d1 = nullptr;
    }
    ssl_.reset();
    ctx_.reset();
    current() = nullptr;
    OpenerTest::TearDown();
  }

  static void drain_queue(pqueue* q) {
    if (q == nullptr) return;
    // The fragment is freed before its item, because the item holds the only pointer to it here.
    for (pitem* item = pqueue_pop(q); item != nullptr; item = pqueue_pop(q)) {
      dtls1_hm_fragment_free(static_cast<hm_fragment*>(item->data));
      pitem_free(item);
    }
    pqueue_free(q);
  }

  SSL* s() { return ssl_.get(); }
  void feed(const record& r) { records_.push_back(r); }
  void feed(const std::vector<record>& rs) {
    records_.insert(records_.end(), rs.begin(), rs.end());
  }

  // One message: (type, body) when delivered.
  struct delivered {
    int result;
    int mt;
    bytes body;
  };
  // Runs the library's reader once. The type stays -1 if the reader sets none, and the body is
  // filled only on result 1.
  delivered get_message() {
    int mt = -1;
    std::size_t len = 0;
    const int result = dtls_get_message(s(), &mt, &len);
    delivered d{result, mt, {}};
    if (result == 1) {
      const auto* body = static_cast<const unsigned char*>(s()->init_msg);
      d.body.assign(body, body + len);
      // Marks the message as consumed, so that the next call starts on a new one.
      s()->init_num = 0;
    }
    return d;
  }

  // Copies the buffered handshake bytes without draining them, so it can be called repeatedly.
  bytes transcript() {
    char* data = nullptr;
    const long len = BIO_get_mem_data(s()->s3->handshake_buffer, &data);
    return bytes(data, data + len);
  }
  std::size_t queued_received() { return pqueue_size(s()->d1->buffered_messages); }
  // A partly read record counts as unread.
  bool all_records_read() const { return records_.empty() && in_hand_.empty(); }

  int alerts_sent = 0;

 private:
  static DtlsMessageTest*& current() {
    static DtlsMessageTest* fixture = nullptr;
    return fixture;
  }

  static int count_alert(SSL* s) {
    current()->alerts_sent++;
    // Clears the pending mark and reports success without writing a record.
    s->s3->alert_dispatch = 0;
    return 1;
  }

  // Hands out the rest of the record in hand, else the next record; a
  // ChangeCipherSpec only to a caller that asks for the type.
  static int scripted_read(SSL* s, int, int* recvd_type, unsigned char* buf, std::size_t len, int,
                           std::size_t* readbytes) {
    DtlsMessageTest* t = current();
    // A new record is taken only when the last is used up, so a read never joins two records.
    if (t->in_hand_.empty()) {
      while (!t->records_.empty() && t->records_.front().body.empty()) t->records_.pop_front();
      if (t->records_.empty()) {
        // An empty script looks like a blocked non-blocking read, not a failure.
        s->rwstate = SSL_READING;
        return -1;
      }
      t->in_hand_type_ = t->records_.front().type;
      t->in_hand_ = t->records_.front().body;
      t->records_.pop_front();
    }
    // The record stays in hand, so a later call that asks for the type still gets it.
    if (t->in_hand_type_ == 20 && recvd_type == nullptr) return -1;
    const std::size_t n = std::min(len, t->in_hand_.size());
    std::memcpy(buf, t->in_hand_.data(), n);
    t->in_hand_.erase(t->in_hand_.begin(), t->in_hand_.begin() + n);
    // Publishes what is left of the record: after the 12-byte header of a 987-byte record is read,
    // this is 975, the size of the fragment that follows.
    s->rlayer.rrec[0].length = t->in_hand_.size();
    if (recvd_type != nullptr) *recvd_type = t->in_hand_type_;
    *readbytes = n;
    return 1;
  }

  // Declared before the context and connection, so it is destroyed after them; the context was
  // made from its address.
  SSL_METHOD method_{};
  ssl_test::ctx_ptr ctx_;
  ssl_test::ssl_ptr ssl_;
  std::deque<record> records_;
  int in_hand_type_ = 0;
  bytes in_hand_;
};

}  // namespace dtls_test
