// Fuzz target of the record reader and the record-type dispatcher. The
// first byte picks the connection's state: server or client, TLS 1.2 or
// 1.3 (with a read cipher whose protection is taken as removed, so that the
// inner type and padding are parsed), read-ahead, encrypt-then-MAC with a
// fixed MAC, early data being read, and whether handshake or application
// data is asked for; the rest is the peer's byte stream. Every read ends in
// data no longer than asked for, a retry with the stream used up, a
// close, or a failure with an error queued.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "ssl/record/record_local.h"
#include "ssl/s3_local.h"
#include "support/opener_fixture.h"
#include "tolvane/bio.h"
#include "tolvane/err.h"
#include "tolvane/evp.h"
#include "tolvane/ssl.h"

namespace {

constexpr std::size_t mac_size = 20;

int open_as_is(SSL*, SSL3_RECORD*, std::size_t, int) { return 1; }
int fixed_mac(SSL*, SSL3_RECORD*, unsigned char* md, int) {
  std::memset(md, 0x5A, mac_size);
  return 1;
}

struct connection {
  SSL_METHOD method;
  SSL3_ENC_METHOD enc;
  SSL* s;
};

connection* make_connection() {
  auto* c = new connection{};
  c->s = new SSL{};
  c->s->s3 = new SSL3_STATE{};
  // Only what the reader looks at: the info callback and the session cache.
  c->s->ctx = new SSL_CTX{};
  c->s->session_ctx = c->s->ctx;
  // An alert's buffer asks the holder's policy about compression.
  c->s->cert = ssl_cert_new();
  c->s->method = &c->method;
  RECORD_LAYER_init(&c->s->rlayer, c->s);
  return c;
}

void prepare(connection* c, std::uint8_t pick, BIO* rbio) {
  SSL* s = c->s;
  const bool tls13 = (pick & 0x02) != 0;
  c->method = *(tls13 ? tlsv1_3_method() : tlsv1_2_method());
  c->method.version = tls13 ? 0x304 : 0x303;
  c->enc = *c->method.ssl3_enc;
  c->enc.enc = open_as_is;
  c->enc.mac = fixed_mac;
  c->method.ssl3_enc = &c->enc;
  RECORD_LAYER_clear(&s->rlayer);
  ssl3_release_read_buffer(s);
  s->rlayer.is_first_record = 1;
  s->rlayer.empty_record_count = 0;
  s->rlayer.alert_count = 0;
  s->rlayer.read_ahead = (pick & 0x04) != 0;
  s->server = (pick & 0x01) != 0;
  s->version = c->method.version;
  s->statem = {};
  s->shutdown = 0;
  s->first_packet = (pick & 0x40) != 0;
  std::memset(s->s3, 0, sizeof(*s->s3));
  s->s3->tmp.finish_md_len = s->s3->tmp.peer_finish_md_len = (pick & 0x80) ? 0 : 12;
  EVP_CIPHER_CTX_free(s->enc_read_ctx);
  s->enc_read_ctx = tls13 ? EVP_CIPHER_CTX_new() : nullptr;
  EVP_MD_CTX_free(s->read_hash);
  s->read_hash = nullptr;
  if (!tls13 && (pick & 0x08) != 0) {
    s->read_hash = EVP_MD_CTX_new();
    if (EVP_DigestInit_ex(s->read_hash, EVP_sha1(), nullptr) != 1) std::abort();
    s->s3->flags |= 0x100;
  }
  s->early_data_state = (pick & 0x10) != 0 ? 11 : 0;
  s->recv_max_early_data = 300;
  s->early_data_count = 0;
  s->rbio = rbio;
  s->mode = SSL_MODE_AUTO_RETRY;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static qz_test::opener_copy* opener = new qz_test::opener_copy();
  frame::opener_data_scope scope(opener->base());
  static connection* c = make_connection();
  if (size < 1 || size > 4 * 17000) return 0;
  BIO* rbio = BIO_new_mem_buf(data + 1, static_cast<int>(size - 1));
  if (rbio == nullptr) std::abort();
  BIO_set_mem_eof_return(rbio, -1);
  prepare(c, data[0], rbio);
  SSL* s = c->s;
  const int type = (data[0] & 0x20) != 0 ? SSL3_RT_HANDSHAKE : SSL3_RT_APPLICATION_DATA;
  static unsigned char out[20000];
  for (int reads = 0; reads < 200; ++reads) {
    const std::size_t len = 1 + (reads * 977) % sizeof(out);
    std::size_t readbytes = 0;
    int recvd = 0;
    s->statem.in_handshake = type == SSL3_RT_HANDSHAKE;
    int ret = ssl3_read_bytes(s, type, &recvd, out, len, 0, &readbytes);
    if (ret == 1) {
      if (readbytes == 0 || readbytes > len) std::abort();
      continue;
    }
    if (ret == 0) break;
    const bool retry = s->rwstate == SSL_READING && BIO_ctrl_pending(rbio) == 0;
    if (!retry && ERR_peek_error() == 0 && s->s3->in_read_app_data != 2) std::abort();
    break;
  }
  ERR_clear_error();
  s->rbio = nullptr;
  BIO_free(rbio);
  return 0;
}
