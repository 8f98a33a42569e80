// Fuzz target of a server's version choice. The first byte picks the
// version options and whether supported_versions is present, the next two
// are the legacy version, the rest is the extension's body. A refused hello
// leaves version and method as they were; an accepted one gives an enabled
// version whose method the connection now has.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "ssl/statem/hello_records.h"
#include "ssl/statem/statem_version.h"
#include "support/opener_fixture.h"
#include "tolvane/err.h"
#include "tolvane/ssl.h"

namespace {

void check(SSL* s, const std::uint8_t* data, std::size_t size) {
  const std::uint8_t pick = size > 0 ? data[0] : 0;
  const unsigned legacy = size >= 3 ? (unsigned{data[1]} << 8) | data[2] : 0x303;
  s->options = (static_cast<std::uint32_t>(pick) & 0xf) << 26;  // TLS 1.0 to 1.3 off
  s->version = TLS_ANY_VERSION;
  s->method = TLS_server_method();
  std::array<RAW_EXTENSION, 26> exts{};
  CLIENTHELLO_MSG hello{};
  hello.legacy_version = legacy;
  hello.pre_proc_exts = exts.data();
  hello.pre_proc_exts_len = exts.size();
  if ((pick & 0x10) != 0) {
    exts[TLSEXT_IDX_supported_versions].present = 1;
    PACKET_buf_init(&exts[TLSEXT_IDX_supported_versions].data, data + 3,
                    size >= 3 ? size - 3 : 0);
  }
  DOWNGRADE dgrd = DOWNGRADE_NONE;
  if (ssl_choose_server_version(s, &hello, &dgrd) != 0) {
    if (s->version != TLS_ANY_VERSION || s->method != TLS_server_method()) std::abort();
    return;
  }
  if (s->version < 0x301 || s->version > 0x304 || s->method->version != s->version) std::abort();
  if ((s->options & s->method->mask) != 0) std::abort();
  if (dgrd == DOWNGRADE_TO_1_2 && s->version != 0x303) std::abort();
  if (dgrd == DOWNGRADE_TO_1_1 && s->version >= 0x303) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static qz_test::opener_copy* opener = new qz_test::opener_copy();
  frame::opener_data_scope scope(opener->base());
  static SSL* s = [] {
    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    if (ctx == nullptr) std::abort();
    ctx->servername_cb = [](SSL*, int*, void*) { return 0; };
    SSL* conn = SSL_new(ctx);
    if (conn == nullptr) std::abort();
    conn->server = 1;
    return conn;
  }();
  check(s, data, size);
  ERR_clear_error();
  return 0;
}
