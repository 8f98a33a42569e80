// Custom extensions in the handshake: written before the built-in ones of
// a message, and handed every received extension the framework does not
// handle itself.
#include "crypto/err/err_raise.h"
#include "frame/callback.h"
#include "ssl/cert_local.h"
#include "ssl/ssl_fatal.h"
#include "ssl/statem/custom_ext_local.h"
#include "ssl/statem/extensions_local.h"
#include "ssl/wpacket.h"

namespace {

// Runs the application's callbacks for custom extensions when sending and when receiving.
// custom_ext_add goes through the registered list, asks the add callback for a body, writes it and
// hands the buffer back through release. custom_ext_parse looks up one received type and passes
// its body to the parse callback. Two flags per method tie the directions together: SENT, set when
// a ClientHello carries the extension, permits the peer's answer, and RECEIVED, set when one
// arrives, permits ours.
constexpr const char* source_path = "ssl/statem/extensions_cust_msg";

constexpr int alert_decode_error = 50;
constexpr int alert_internal_error = 80;
constexpr int alert_unsupported_extension = 110;

// Messages a server answers in only for what the ClientHello carried.
constexpr unsigned int answer_contexts =
    SSL_EXT_TLS1_2_SERVER_HELLO | SSL_EXT_TLS1_3_SERVER_HELLO |
    SSL_EXT_TLS1_3_ENCRYPTED_EXTENSIONS | SSL_EXT_TLS1_3_HELLO_RETRY_REQUEST |
    SSL_EXT_TLS1_3_CERTIFICATE;
// Messages in which the peer may only answer what this side sent.
constexpr unsigned int reply_contexts = SSL_EXT_TLS1_2_SERVER_HELLO |
                                        SSL_EXT_TLS1_3_SERVER_HELLO |
                                        SSL_EXT_TLS1_3_ENCRYPTED_EXTENSIONS;

void fatal(SSL* s, int alert, int func, int reason, int line = __builtin_LINE()) {
  ssl_fatal(s, alert, func, reason, source_path, line);
}

// Hands the buffer back with the same add_arg the add callback got, so the application can free
// what it allocated. It runs once after an add callback that returned a positive value, whether or
// not writing succeeded, and not after 0 or a negative one.
void release(SSL* s, const custom_ext_method& meth, unsigned int context,
             const unsigned char* out) {
  if (meth.free_cb != nullptr) {
    frame::invoke_callback(meth.free_cb, s, static_cast<unsigned int>(meth.ext_type), context, out,
                           meth.add_arg);
  }
}

}  // namespace

int custom_ext_add(SSL* s, int context, WPACKET* pkt, X509* x, std::size_t chainidx,
                   int maxversion) {
  custom_ext_methods* exts = &s->cert->custext;
  const auto ctx_bits = static_cast<unsigned int>(context);
  for (std::size_t i = 0; i < exts->meths_count; ++i) {
    custom_ext_method* meth = exts->meths + i;
    if (!should_add_extension(s, meth->context, ctx_bits, maxversion)) continue;
    // For example, a registration for the TLS 1.2 ServerHello is skipped when custom_ext_parse met
    // no such type in the ClientHello.
    if ((ctx_bits & answer_contexts) != 0 && (meth->ext_flags & SSL_EXT_FLAG_RECEIVED) == 0) {
      continue;
    }

    const unsigned char* out = nullptr;
    std::size_t outlen = 0;
    if (meth->add_cb == nullptr) {
      // A ClientHello carries it empty.
      if ((ctx_bits & SSL_EXT_CLIENT_HELLO) == 0) continue;
    } else {
      // The callback may replace this alert, which is used if it returns a negative value. 0
      // leaves the extension out without an error, and a positive value sends what out and outlen
      // describe.
      int al = alert_internal_error;
      const int cb_retval =
          frame::invoke_callback(meth->add_cb, s, static_cast<unsigned int>(meth->ext_type),
                                 ctx_bits, &out, &outlen, x, chainidx, &al, meth->add_arg);
      if (cb_retval < 0) {
        fatal(s, al, SSL_F_CUSTOM_EXT_ADD, SSL_R_CALLBACK_FAILED);
        return 0;
      }
      if (cb_retval == 0) continue;
    }

    if (!WPACKET_put_bytes_u16(pkt, meth->ext_type) || !WPACKET_start_sub_packet_u16(pkt) ||
        !WPACKET_memcpy(pkt, out, outlen) || !WPACKET_close(pkt)) {
      release(s, *meth, ctx_bits, out);
      fatal(s, alert_internal_error, SSL_F_CUSTOM_EXT_ADD, ERR_R_INTERNAL_ERROR);
      return 0;
    }
    if ((ctx_bits & SSL_EXT_CLIENT_HELLO) != 0) {
      // Each type goes into a ClientHello once.
      if ((meth->ext_flags & SSL_EXT_FLAG_SENT) != 0) {
        release(s, *meth, ctx_bits, out);
        fatal(s, alert_internal_error, SSL_F_CUSTOM_EXT_ADD, ERR_R_INTERNAL_ERROR);
        return 0;
      }
      // custom_ext_parse demands this flag before it accepts the type in a ServerHello or in
      // EncryptedExtensions.
      meth->ext_flags |= SSL_EXT_FLAG_SENT;
    }
    release(s, *meth, ctx_bits, out);
  }
  return 1;
}

int custom_ext_parse(SSL* s, unsigned int context, unsigned int ext_type,
                     const unsigned char* ext_data, std::size_t ext_size, X509* x,
                     std::size_t chainidx) {
  custom_ext_methods* exts = &s->cert->custext;
  // The hellos name the registration's side; other messages any side.
  int role = ENDPOINT_BOTH;
  if ((context & (SSL_EXT_CLIENT_HELLO | SSL_EXT_TLS1_2_SERVER_HELLO)) != 0) {
    role = s->server ? ENDPOINT_SERVER : ENDPOINT_CLIENT;
  }
  custom_ext_method* meth = custom_ext_find(exts, role, ext_type, nullptr);
  // A type nobody registered, or one not relevant to this message, is ignored and the handshake
  // goes on.
  if (meth == nullptr) return 1;
  if (!extension_is_relevant(s, meth->context, context)) return 1;
  if ((context & reply_contexts) != 0 && (meth->ext_flags & SSL_EXT_FLAG_SENT) == 0) {
    fatal(s, alert_unsupported_extension, SSL_F_CUSTOM_EXT_PARSE, SSL_R_BAD_EXTENSION);
    return 0;
  }
  // Set before the parse callback is looked at, so a registration without one can still answer.
  if ((context & SSL_EXT_CLIENT_HELLO) != 0) meth->ext_flags |= SSL_EXT_FLAG_RECEIVED;
  if (meth->parse_cb == nullptr) return 1;

  int al = alert_decode_error;
  // Unlike with the add callback, 0 is a failure here, just as a negative result is.
  if (frame::invoke_callback(meth->parse_cb, s, ext_type, context, ext_data, ext_size, x,
                             chainidx, &al, meth->parse_arg) <= 0) {
    fatal(s, al, SSL_F_CUSTOM_EXT_PARSE, SSL_R_BAD_EXTENSION);
    return 0;
  }
  return 1;
}
