// Fuzz target of the extension framework. The first byte picks the role,
// the message (one of the eight contexts), TLS 1.3 or 1.2, whether this
// side sent every extension and whether the session is resumed; the rest is
// the message's extension block. It is collected with the initialisers,
// then parsed with the finalisers. Every input ends in success or a failure
// with a TLS error and at most one alert; collected bodies lie inside the
// block.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "ssl/s3_local.h"
#include "ssl/statem/extensions_local.h"
#include "support/opener_fixture.h"
#include "tolvane/bio.h"
#include "tolvane/err.h"
#include "tolvane/ssl.h"

namespace {

constexpr unsigned int contexts[] = {
    SSL_EXT_CLIENT_HELLO,
    SSL_EXT_TLS1_2_SERVER_HELLO,
    SSL_EXT_TLS1_3_SERVER_HELLO,
    SSL_EXT_TLS1_3_ENCRYPTED_EXTENSIONS,
    SSL_EXT_TLS1_3_HELLO_RETRY_REQUEST,
    SSL_EXT_TLS1_3_CERTIFICATE,
    SSL_EXT_TLS1_3_NEW_SESSION_TICKET,
    SSL_EXT_TLS1_3_CERTIFICATE_REQUEST,
};

int alerts_sent = 0;

int count_alert(SSL* s) {
  ++alerts_sent;
  s->s3->alert_dispatch = 0;
  return 1;
}

const SSL_METHOD* method_of(int version) {
  static SSL_METHOD tls13 = [] {
    SSL_METHOD m = *tlsv1_3_method();
    m.ssl_dispatch_alert = count_alert;
    return m;
  }();
  static SSL_METHOD tls12 = [] {
    SSL_METHOD m = *tlsv1_2_method();
    m.ssl_dispatch_alert = count_alert;
    return m;
  }();
  return version == 0x304 ? &tls13 : &tls12;
}

bool inside(const PACKET& body, const std::uint8_t* block, std::size_t len) {
  return PACKET_data(&body) >= block && PACKET_data(&body) + PACKET_remaining(&body) <= block + len;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static qz_test::opener_copy* opener = new qz_test::opener_copy();
  frame::opener_data_scope scope(opener->base());
  static SSL_CTX* ctx = SSL_CTX_new(TLS_method());
  if (ctx == nullptr || size == 0) return 0;
  SSL* s = SSL_new(ctx);
  if (s == nullptr) std::abort();
  const std::uint8_t pick = data[0];
  const int version = (pick & 0x10) != 0 ? 0x304 : 0x303;
  s->method = method_of(version);
  s->version = version;
  s->server = pick & 1;
  s->hit = (pick & 0x40) != 0;
  s->session = SSL_SESSION_new();
  if (s->session == nullptr) std::abort();
  if ((pick & 0x20) != 0) {
    for (auto& flags : s->ext.extflags) flags = SSL_EXT_FLAG_SENT_BUILTIN;
  }
  const unsigned int context = contexts[(pick >> 1) & 7];

  ERR_clear_error();
  alerts_sent = 0;
  const std::uint8_t* block = data + 1;
  const std::size_t block_len = size - 1;
  PACKET pkt;
  PACKET_buf_init(&pkt, block, block_len);
  RAW_EXTENSION* raw = nullptr;
  std::size_t raw_len = 0;
  int ok = tls_collect_extensions(s, &pkt, context, &raw, &raw_len, 1);
  if (ok) {
    for (std::size_t i = 0; i < raw_len; ++i) {
      if (raw[i].present && !inside(raw[i].data, block, block_len)) std::abort();
    }
    ok = tls_parse_all_extensions(s, static_cast<int>(context), raw, nullptr, 0, 1);
    CRYPTO_free(raw, "tests/fuzz/extensions_fuzz", __LINE__);
  } else if (raw != nullptr) {
    std::abort();
  }
  bool ssl_error = false;
  for (unsigned long e = 0; (e = ERR_get_error()) != 0;) ssl_error |= ERR_GET_LIB(e) == ERR_LIB_SSL;
  if ((!ok && !ssl_error) || alerts_sent > 1) std::abort();
  SSL_free(s);
  return 0;
}
