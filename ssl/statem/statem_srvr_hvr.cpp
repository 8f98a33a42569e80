// The body of a DTLS HelloVerifyRequest: always version 0xFEFF, whatever
// version is negotiated later, and the cookie.
#include "frame/callback.h"
#include "ssl/d1_local.h"
#include "ssl/ssl_fatal.h"
#include "ssl/statem/statem_srvr_local.h"
#include "ssl/wpacket.h"

namespace {

// Asks the application for a cookie, keeps it in s->d1 and writes it out; cookie_matches later
// compares the client's answer with that copy when the application has no check of its own.
constexpr const char* source_path = "ssl/statem/statem_srvr_hvr";

constexpr unsigned int hello_verify_version = 0xFEFF;

}  // namespace

extern "C" int dtls_raw_hello_verify_request(WPACKET* pkt, unsigned char* cookie,
                                             std::size_t cookie_len) {
  // The one-byte length prefix limits the cookie to 255 bytes.
  return WPACKET_put_bytes_u16(pkt, hello_verify_version) &&
                 WPACKET_sub_memcpy_u8(pkt, cookie, cookie_len)
             ? 1
             : 0;
}

extern "C" int dtls_construct_hello_verify_request(SSL* s, WPACKET* pkt) {
  constexpr int func = SSL_F_DTLS_CONSTRUCT_HELLO_VERIFY_REQUEST;
  DTLS1_STATE* d1 = s->d1;
  unsigned int len = 0;
  // A missing callback, a zero return and an overlong cookie fail alike, before cookie_len is
  // updated or anything is written.
  if (s->ctx->app_gen_cookie_cb == nullptr ||
      frame::invoke_callback(s->ctx->app_gen_cookie_cb, s, d1->cookie, &len) == 0 ||
      len > DTLS1_COOKIE_LENGTH - 1) {
    ssl_fatal(s, SSL_AD_NO_ALERT, func, SSL_R_COOKIE_GEN_CALLBACK_FAILURE, source_path);
    return 0;
  }
  d1->cookie_len = len;
  if (!dtls_raw_hello_verify_request(pkt, d1->cookie, d1->cookie_len)) {
    ssl_fatal(s, SSL_AD_INTERNAL_ERROR, func, ERR_R_INTERNAL_ERROR, source_path);
    return 0;
  }
  return 1;
}
