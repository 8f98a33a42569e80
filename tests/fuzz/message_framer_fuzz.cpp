// Fuzz target of the handshake message framer. The first byte picks the
// role and whether the handshake is finished; the rest is the record stream
// a connection reads messages from, header then body, as the driver does.
// Every input ends in messages, a retry or a failure with its error and at
// most one alert; a delivered body lies inside the message buffer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "ssl/record/record_local.h"
#include "ssl/s3_local.h"
#include "ssl/statem/statem_local.h"
#include "ssl/t1_enc_local.h"
#include "support/opener_fixture.h"
#include "tolvane/bio.h"
#include "tolvane/err.h"
#include "tolvane/ssl.h"

namespace {

constexpr std::size_t largest_message = 1 << 16;
constexpr std::size_t header_len = 4;
int alerts_sent = 0;

int count_alert(SSL* s) {
  ++alerts_sent;
  s->s3->alert_dispatch = 0;
  return 1;
}

int no_write(SSL*, int, const void*, std::size_t, std::size_t*) { return -1; }

const SSL_METHOD* fuzz_method() {
  static SSL_METHOD method = [] {
    SSL_METHOD m = *tlsv1_2_method();
    m.ssl_read_bytes = ssl3_read_bytes;
    m.ssl_write_bytes = no_write;
    m.ssl_dispatch_alert = count_alert;
    return m;
  }();
  return &method;
}

bool body_fits(const SSL* s, std::size_t len) {
  const auto* base = reinterpret_cast<const unsigned char*>(s->init_buf->data);
  const auto* body = static_cast<const unsigned char*>(s->init_msg);
  return body >= base && body + len <= base + s->init_buf->max;
}

void read_messages(SSL* s) {
  for (int n = 0; n < 64; ++n) {
    int mt = 0;
    if (!tls_get_message_header(s, &mt)) return;
    const std::size_t size = s->s3->tmp.message_size;
    if (size > largest_message) return;
    const std::size_t offset = static_cast<unsigned char*>(s->init_msg) -
                               reinterpret_cast<unsigned char*>(s->init_buf->data);
    if (BUF_MEM_grow_clean(s->init_buf, size + header_len) == 0) std::abort();
    s->init_msg = s->init_buf->data + offset;
    std::size_t len = 0;
    if (!tls_get_message_body(s, &len)) return;
    if (mt != SSL3_MT_CHANGE_CIPHER_SPEC && len > size) std::abort();
    if (!body_fits(s, len)) std::abort();
    s->init_num = 0;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static qz_test::opener_copy* opener = new qz_test::opener_copy();
  frame::opener_data_scope scope(opener->base());
  static SSL_CTX* ctx = SSL_CTX_new(fuzz_method());
  if (ctx == nullptr || size == 0) return 0;

  SSL* s = SSL_new(ctx);
  if (s == nullptr) std::abort();
  const bool server = (data[0] & 1) != 0;
  BIO* in = BIO_new_mem_buf(data + 1, static_cast<int>(size - 1));
  SSL_set_bio(s, in, BIO_new(BIO_s_mem()));
  s->server = server ? 1 : 0;
  s->init_buf = BUF_MEM_new();
  if (s->init_buf == nullptr || BUF_MEM_grow(s->init_buf, 16384) == 0 || !ssl3_setup_buffers(s) ||
      !ssl3_init_finished_mac(s)) {
    std::abort();
  }
  s->statem.in_handshake = 1;
  s->statem.hand_state = (data[0] & 2) != 0 ? HS_OK : server ? HS_BEFORE : HS_WRITE_CLIENT_HELLO;
  alerts_sent = 0;
  ERR_clear_error();

  read_messages(s);
  if (s->statem.state == FLOW_ERROR && ERR_peek_error() == 0) std::abort();
  if (alerts_sent > 1) std::abort();
  SSL_free(s);
  ERR_clear_error();
  return 0;
}
