// Fuzz target of the client's extension parsers. The first byte picks the
// parser, the second the message it came in (and whether the handshake
// resumes and runs TLS 1.3); the rest is the extension body. The client has
// offered everything a server may answer: a host name, a fragment length,
// ALPN, NPN, OCSP status, CT, a ticket, a key share, two PSK identities and
// early data. A parser either accepts or takes the fatal path, never both.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "ssl/packet_local.h"
#include "ssl/s3_local.h"
#include "ssl/session_local.h"
#include "ssl/statem/extensions_clnt.h"
#include "support/opener_fixture.h"
#include "tolvane/err.h"
#include "tolvane/ssl.h"

namespace {

using parse_fn = int (*)(SSL*, PACKET*, unsigned int, X509*, std::size_t);

constexpr parse_fn parsers[] = {
    tls_parse_stoc_renegotiate,
    tls_parse_stoc_server_name,
    tls_parse_stoc_maxfragmentlen,
    tls_parse_stoc_ec_pt_formats,
    tls_parse_stoc_session_ticket,
    tls_parse_stoc_status_request,
    tls_parse_stoc_npn,
    tls_parse_stoc_alpn,
    tls_parse_stoc_use_srtp,
    tls_parse_stoc_etm,
    tls_parse_stoc_sct,
    tls_parse_stoc_ems,
    tls_parse_stoc_supported_versions,
    tls_parse_stoc_key_share,
    tls_parse_stoc_cookie,
    tls_parse_stoc_early_data,
    tls_parse_stoc_psk,
};
constexpr unsigned int contexts[] = {
    SSL_EXT_TLS1_2_SERVER_HELLO,         SSL_EXT_TLS1_3_SERVER_HELLO,
    SSL_EXT_TLS1_3_ENCRYPTED_EXTENSIONS, SSL_EXT_TLS1_3_HELLO_RETRY_REQUEST,
    SSL_EXT_TLS1_3_CERTIFICATE,          SSL_EXT_TLS1_3_NEW_SESSION_TICKET,
    SSL_EXT_TLS1_3_CERTIFICATE_REQUEST,  SSL_EXT_TLS1_2_SERVER_HELLO,
};

// The server's first protocol; an empty list leaves the choice to us.
int select_first(SSL*, unsigned char** out, unsigned char* outlen, const unsigned char* in,
                 unsigned int inlen, void*) {
  static unsigned char own[] = {'h', '2'};
  if (inlen == 0) {
    *out = own;
    *outlen = sizeof own;
    return 0;
  }
  *out = const_cast<unsigned char*>(in + 1);
  *outlen = in[0];
  return 0;
}

SSL* offering_client(SSL_CTX* ctx, std::uint8_t flags) {
  SSL* s = SSL_new(ctx);
  if (s == nullptr) std::abort();
  SSL_set_connect_state(s);
  s->session = SSL_SESSION_new();
  s->psksession = SSL_SESSION_new();
  if (s->session == nullptr || s->psksession == nullptr) std::abort();
  if ((flags & 0x08) != 0) s->method = tlsv1_3_client_method();
  s->hit = (flags & 0x10) != 0;
  s->ext.hostname = CRYPTO_strdup("fuzz.example", "fuzz", 0);
  s->ext.max_fragment_len_mode = 2;
  s->ext.status_type = 1;
  s->s3->alpn_sent = 1;
  s->ext.early_data_ok = 1;
  s->ext.tick_identity = 2;
  std::memset(s->s3->previous_client_finished, 0xC1, 12);
  s->s3->previous_client_finished_len = 12;
  std::memset(s->s3->previous_server_finished, 0x5E, 12);
  s->s3->previous_server_finished_len = 12;
  s->s3->group_id = (flags & 0x20) != 0 ? 23 : 29;
  s->s3->tmp.pkey = ssl_generate_pkey_group(s, s->s3->group_id);
  static const unsigned char aes128gcm[] = {0x13, 0x01};
  s->s3->tmp.new_cipher = SSL_find_cipher_by_bytes(s, aes128gcm);
  if (s->s3->tmp.pkey == nullptr || s->s3->tmp.new_cipher == nullptr) std::abort();
  if ((flags & 0x40) != 0 && SSL_enable_ct(s, SSL_CT_VALIDATION_PERMISSIVE) != 1) std::abort();
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static qz_test::opener_copy* opener = new qz_test::opener_copy();
  frame::opener_data_scope scope(opener->base());
  static SSL_CTX* ctx = [] {
    SSL_CTX* c = SSL_CTX_new(TLS_method());
    if (c == nullptr) std::abort();
    c->npn_select_cb = select_first;
    return c;
  }();
  if (size < 2) return 0;
  const parse_fn parse = parsers[data[0] % std::size(parsers)];
  const unsigned int context = contexts[data[1] & 0x7];
  SSL* s = offering_client(ctx, data[1]);
  PACKET body;
  PACKET_buf_init(&body, data + 2, size - 2);
  const int ret = parse(s, &body, context, nullptr, data[1] >> 7);
  const bool fatal = s->statem.state == FLOW_ERROR;
  if ((ret == 0) != fatal || (ret != 0 && ret != 1)) std::abort();
  if (ret == 1 && parse == tls_parse_stoc_alpn &&
      (s->s3->alpn_selected == nullptr || s->s3->alpn_selected_len + 3 != size - 2)) {
    std::abort();
  }
  if (ret == 1 && parse == tls_parse_stoc_cookie && s->ext.tls13_cookie_len + 2 != size - 2) {
    std::abort();
  }
  SSL_free(s);
  ERR_clear_error();
  return 0;
}
