/*
 * Builds a client and a server connection from one context whose method record is a TLS 1.2 copy
 * with its writer, alert sender and key hooks replaced. The hooks are handed only the connection,
 * so a registry maps it to its side, where they log alerts, key switches and events and read the
 * write budget. SetUp makes both connections, connect_pair links them, and run_both steps the two
 * handshakes in turn. Records go straight into wbio, so a connection needs its BIOs before its
 * handshake is driven.
 */
#include "tests/ssl/statem/statem_fixture.h"

#include <algorithm>
#include <utility>

#include "ssl/record/record_local.h"

namespace statem_test {

namespace {

// Holds bare pointers and owns nothing: the sides are fixture members, and TearDown empties the
// list so no entry outlives its test.
std::vector<std::pair<const SSL*, side*>>& registry() {
  static std::vector<std::pair<const SSL*, side*>> sides;
  return sides;
}

constexpr int record_version = 0x0303;

bool write_record(SSL* s, int type, const unsigned char* data, std::size_t len) {
  // Five header bytes come first: type, version, then the length with its high byte first. A len
  // of 300 (0x012C) gives 0x01, 0x2C.
  bytes rec = {static_cast<unsigned char>(type), record_version >> 8, record_version & 0xFF,
               static_cast<unsigned char>(len >> 8), static_cast<unsigned char>(len)};
  rec.insert(rec.end(), data, data + len);
  return BIO_write(s->wbio, rec.data(), static_cast<int>(rec.size())) ==
         static_cast<int>(rec.size());
}

// The record writer: one plaintext record per call, as much as the budget
// allows.
int test_write_bytes(SSL* s, int type, const void* buf, std::size_t len, std::size_t* written) {
  side& sd = side_of(s);
  // With budget and refill both 10, a 25-byte message goes out as 10, blocked, 10, blocked, 5, if
  // the caller retries with the rest. SSL_WRITING marks the -1 as a retry.
  if (sd.write_budget == 0) {
    sd.write_budget = sd.write_budget_refill;
    s->rwstate = SSL_WRITING;
    return -1;
  }
  const std::size_t n = std::min(len, sd.write_budget);
  // SIZE_MAX means no limit, so it is not counted down.
  if (sd.write_budget != SIZE_MAX) sd.write_budget -= n;
  if (!write_record(s, type, static_cast<const unsigned char*>(buf), n)) return -1;
  *written = n;
  return 1;
}

int test_dispatch_alert(SSL* s) {
  // Logged before the write, so the test sees the alert even when there is no wbio or the write
  // fails.
  side_of(s).alerts.emplace_back(s->s3->send_alert[0], s->s3->send_alert[1]);
  s->s3->alert_dispatch = 0;
  if (s->wbio == nullptr || !write_record(s, 21, s->s3->send_alert, 2)) return -1;
  BIO_ctrl(s->wbio, BIO_CTRL_FLUSH, 0, nullptr);
  return 1;
}

int test_setup_key_block(SSL*) { return 1; }

int test_change_cipher_state(SSL* s, int which) {
  side_of(s).key_switches.push_back(which);
  return 1;
}

void test_info(const SSL* s, int event, int value) { side_of(s).events.emplace_back(event, value); }

}  // namespace

side& side_of(const SSL* s) {
  for (auto& [ssl, sd] : registry()) {
    if (ssl == s) return *sd;
  }
  ADD_FAILURE() << "a connection without a side";
  // ADD_FAILURE does not leave the function, so callers still need a valid reference.
  static side none;
  return none;
}

bytes drain(BIO* b) {
  bytes out(BIO_ctrl_pending(b));
  // A failed read may return a negative count, which is clamped to give an empty result.
  if (!out.empty()) out.resize(std::max(0, BIO_read(b, out.data(), static_cast<int>(out.size()))));
  return out;
}

void StatemTest::SetUp() {
  OpenerTest::SetUp();
  const SSL_METHOD* base = tlsv1_2_method();
  // The library's records are copied, not edited. The copies are members because the context is
  // built on method_, which points to enc_.
  method_ = *base;
  enc_ = *base->ssl3_enc;
  enc_.setup_key_block = test_setup_key_block;
  enc_.change_cipher_state = test_change_cipher_state;
  method_.ssl3_enc = &enc_;
  method_.ssl_read_bytes = ssl3_read_bytes;
  method_.ssl_write_bytes = test_write_bytes;
  method_.ssl_dispatch_alert = test_dispatch_alert;
  ctx_.reset(SSL_CTX_new(&method_));
  ASSERT_NE(ctx_, nullptr);
  SSL_CTX_set_info_callback(ctx_.get(), test_info);
  client_side_ = side{};
  server_side_ = side{};
  client_ = make(0, &client_side_);
  server_ = make(1, &server_side_);
  ERR_clear_error();
}

void StatemTest::TearDown() {
  // Connections go before the registry is cleared, so a hook called while one is freed still finds
  // its side.
  client_.reset();
  server_.reset();
  registry().clear();
  ctx_.reset();
  OpenerTest::TearDown();
}

ssl_test::ssl_ptr StatemTest::make(int server, side* sd) {
  ssl_test::ssl_ptr s(SSL_new(ctx_.get()));
  EXPECT_NE(s, nullptr);
  if (s == nullptr) return s;
  registry().emplace_back(s.get(), sd);
  if (server) {
    SSL_set_accept_state(s.get());
  } else {
    SSL_set_connect_state(s.get());
  }
  return s;
}

void StatemTest::connect_pair() {
  BIO* a = nullptr;
  BIO* b = nullptr;
  ASSERT_EQ(BIO_new_bio_pair(&a, 1 << 17, &b, 1 << 17), 1);
  SSL_set_bio(client_.get(), a, a);
  SSL_set_bio(server_.get(), b, b);
}

bool StatemTest::run_both(int rounds) {
  int client_rc = 0;
  int server_rc = 0;
  // A side that has returned 1 is not called again, any other result is retried, and the round
  // limit turns a stalled pair into false instead of a hang.
  for (int i = 0; i < rounds && (client_rc != 1 || server_rc != 1); ++i) {
    if (client_rc != 1) client_rc = tolv_statem_connect(client_.get());
    if (server_rc != 1) server_rc = tolv_statem_accept(server_.get());
    if (client_->statem.state == FLOW_ERROR || server_->statem.state == FLOW_ERROR) return false;
  }
  return client_rc == 1 && server_rc == 1;
}

}  // namespace statem_test
