// The generic control entry points of contexts and connections: the
// commands every protocol shares; the rest go to the method record.
#include "crypto/err/err_raise.h"
#include "ssl/cert_local.h"
#include "ssl/s3_local.h"
#include "ssl/session_local.h"
#include "ssl/ssl_version_bounds.h"
#include "ssl/t1_groups_local.h"
#include "ssl/t1_sigalgs_local.h"

namespace {

// Dispatches numbered commands that read or change a context or a connection. Commands common to
// all protocols are handled in the switches here, and unknown ones go to the method record, which
// knows its own protocol. The meaning of the result depends on the command: value setters tend to
// return the previous value, bit-mask commands the new mask, and range-checked ones 1 or 0.
// Helpers shared by the context and connection switches keep the fragment limits consistent in
// both.
constexpr const char* source_path = "ssl/ssl_ctrl";

// Settings that refuse negative values take the argument at the field's
// 32-bit width, whatever the width of long.
bool as_field(long larg, std::uint32_t* out) {
  // Going through 32 bits makes the outcome the same for every width of long. With a 64-bit long,
  // 4294967295 becomes -1 and is refused, just as -1 is.
  const auto value = static_cast<std::int32_t>(static_cast<std::uint32_t>(larg));
  if (value < 0) return false;
  *out = static_cast<std::uint32_t>(value);
  return true;
}

long set_max_send_fragment(std::uint32_t* max_send, std::uint32_t* split_send, long larg) {
  if (larg < static_cast<long>(SSL_MIN_SEND_FRAGMENT) ||
      larg > static_cast<long>(SSL3_RT_MAX_PLAIN_LENGTH)) {
    return 0;
  }
  *max_send = static_cast<std::uint32_t>(larg);
  // Keeps split_send no larger than max_send. With both at 16384, lowering the maximum to 4096
  // also lowers the split size to 4096; raising the maximum again later leaves the split size at
  // 4096.
  if (*max_send < *split_send) *split_send = *max_send;
  return 1;
}

long set_split_send_fragment(std::uint32_t* split_send, std::uint32_t max_send, long larg) {
  // The sign is tested first because a negative larg would turn into a huge unsigned number in the
  // comparison. Passing max_send by value shows that this side never moves the maximum: a split
  // size above it is refused.
  if (larg <= 0 || static_cast<unsigned long>(larg) > max_send) return 0;
  *split_send = static_cast<std::uint32_t>(larg);
  return 1;
}

long ctx_counter(const SSL_CTX* ctx, int cmd) {
  const ssl_ctx_stats& st = ctx->stats;
  switch (cmd) {
    case SSL_CTRL_SESS_CONNECT: return st.sess_connect;
    case SSL_CTRL_SESS_CONNECT_GOOD: return st.sess_connect_good;
    case SSL_CTRL_SESS_CONNECT_RENEGOTIATE: return st.sess_connect_renegotiate;
    case SSL_CTRL_SESS_ACCEPT: return st.sess_accept;
    case SSL_CTRL_SESS_ACCEPT_GOOD: return st.sess_accept_good;
    case SSL_CTRL_SESS_ACCEPT_RENEGOTIATE: return st.sess_accept_renegotiate;
    case SSL_CTRL_SESS_HIT: return st.sess_hit;
    case SSL_CTRL_SESS_CB_HIT: return st.sess_cb_hit;
    case SSL_CTRL_SESS_MISSES: return st.sess_miss;
    case SSL_CTRL_SESS_TIMEOUTS: return st.sess_timeout;
    // The full-cache counter doubles as the default, so a counter command added to SSL_CTX_ctrl
    // also needs its own case here, or it would report this number.
    default: return st.sess_cache_full;
  }
}

// Commands 92, 98 and 102 check a list's syntax without a context.
long check_list_syntax(int cmd, const char* text) {
  // The null targets make the parsers check the text without storing a result.
  if (cmd == SSL_CTRL_SET_GROUPS_LIST) return tls1_set_groups_list(nullptr, nullptr, text);
  return tls1_set_sigalgs_list(nullptr, text, cmd == SSL_CTRL_SET_CLIENT_SIGALGS_LIST);
}

}  // namespace

extern "C" long SSL_CTX_ctrl(SSL_CTX* ctx, int cmd, long larg, void* parg) {
  // Without a context only the three list commands mean something. Returning here also protects
  // the switch below, which dereferences ctx freely.
  if (ctx == nullptr) {
    switch (cmd) {
      case SSL_CTRL_SET_GROUPS_LIST:
      case SSL_CTRL_SET_SIGALGS_LIST:
      case SSL_CTRL_SET_CLIENT_SIGALGS_LIST:
        return check_list_syntax(cmd, static_cast<const char*>(parg));
      default: return 0;
    }
  }
  std::uint32_t value = 0;
  long old = 0;
  switch (cmd) {
    case SSL_CTRL_GET_READ_AHEAD: return ctx->read_ahead;
    case SSL_CTRL_SET_READ_AHEAD:
      // The old value is read before the assignment because it is the result of the command.
      old = ctx->read_ahead;
      ctx->read_ahead = static_cast<std::int32_t>(larg);
      return old;
    case SSL_CTRL_SET_MSG_CALLBACK_ARG: ctx->msg_callback_arg = parg; return 1;
    case SSL_CTRL_GET_MAX_CERT_LIST: return static_cast<long>(ctx->max_cert_list);
    case SSL_CTRL_SET_MAX_CERT_LIST:
      // A refused value returns 0 and changes nothing, but 0 is also returned when the previous
      // limit was 0, so the caller cannot tell these apart from the result alone.
      if (!as_field(larg, &value)) return 0;
      old = static_cast<long>(ctx->max_cert_list);
      ctx->max_cert_list = value;
      return old;
    case SSL_CTRL_SET_SESS_CACHE_SIZE:
      if (!as_field(larg, &value)) return 0;
      old = static_cast<long>(ctx->session_cache_size);
      ctx->session_cache_size = value;
      return old;
    case SSL_CTRL_GET_SESS_CACHE_SIZE: return static_cast<long>(ctx->session_cache_size);
    case SSL_CTRL_SET_SESS_CACHE_MODE:
      old = static_cast<long>(ctx->session_cache_mode);
      // The mode is a set of bits, so it is not passed through as_field and no value is refused as
      // negative.
      ctx->session_cache_mode = static_cast<std::uint32_t>(larg);
      return old;
    case SSL_CTRL_GET_SESS_CACHE_MODE: return static_cast<long>(ctx->session_cache_mode);
    // Counts the sessions now in the context's hash table, unlike the running statistics below.
    case SSL_CTRL_SESS_NUMBER: return static_cast<long>(TOLVANE_LH_num_items(ctx->sessions));
    case SSL_CTRL_SESS_CONNECT:
    case SSL_CTRL_SESS_CONNECT_GOOD:
    case SSL_CTRL_SESS_CONNECT_RENEGOTIATE:
    case SSL_CTRL_SESS_ACCEPT:
    case SSL_CTRL_SESS_ACCEPT_GOOD:
    case SSL_CTRL_SESS_ACCEPT_RENEGOTIATE:
    case SSL_CTRL_SESS_HIT:
    case SSL_CTRL_SESS_CB_HIT:
    case SSL_CTRL_SESS_MISSES:
    case SSL_CTRL_SESS_TIMEOUTS:
    case SSL_CTRL_SESS_CACHE_FULL: return ctx_counter(ctx, cmd);
    // The OR makes this command additive, and a larg of 0 changes nothing, so it can be used to
    // read the current mode.
    case SSL_CTRL_MODE: return static_cast<long>(ctx->mode |= static_cast<std::uint32_t>(larg));
    case SSL_CTRL_CLEAR_MODE:
      return static_cast<long>(ctx->mode &= ~static_cast<std::uint32_t>(larg));
    case SSL_CTRL_SET_MAX_SEND_FRAGMENT:
      return set_max_send_fragment(&ctx->max_send_fragment, &ctx->split_send_fragment, larg);
    case SSL_CTRL_SET_SPLIT_SEND_FRAGMENT:
      return set_split_send_fragment(&ctx->split_send_fragment, ctx->max_send_fragment, larg);
    case SSL_CTRL_SET_MAX_PIPELINES:
      // The range is tested on the full long before the cast, so a large value cannot wrap into
      // the allowed range.
      if (larg < 1 || larg > static_cast<long>(SSL_MAX_PIPELINES_ALLOWED)) return 0;
      ctx->max_pipelines = static_cast<std::uint32_t>(larg);
      return 1;
    case SSL_CTRL_CERT_FLAGS:
      return static_cast<long>(ctx->cert->cert_flags |= static_cast<std::uint32_t>(larg));
    case SSL_CTRL_CLEAR_CERT_FLAGS:
      return static_cast<long>(ctx->cert->cert_flags &= ~static_cast<std::uint32_t>(larg));
    case SSL_CTRL_SET_MIN_PROTO_VERSION:
      // The opposite bound is passed along so that the new one can be judged against it; the final
      // flag tells the helper that this is the minimum.
      return ssl_set_proto_bound(ctx->method, &ctx->min_proto_version, static_cast<int>(larg),
                                 ctx->max_proto_version, true);
    case SSL_CTRL_SET_MAX_PROTO_VERSION:
      return ssl_set_proto_bound(ctx->method, &ctx->max_proto_version, static_cast<int>(larg),
                                 ctx->min_proto_version, false);
    case SSL_CTRL_GET_MIN_PROTO_VERSION: return ctx->min_proto_version;
    case SSL_CTRL_GET_MAX_PROTO_VERSION: return ctx->max_proto_version;
    default: return ctx->method->ssl_ctx_ctrl(ctx, cmd, larg, parg);
  }
}

extern "C" long SSL_CTX_callback_ctrl(SSL_CTX* ctx, int cmd, void (*fp)(void)) {
  if (cmd == SSL_CTRL_SET_MSG_CALLBACK) {
    // Function pointers have a separate entry point because C++ does not guarantee that they fit
    // through the void* of SSL_CTX_ctrl.
    ctx->msg_callback = reinterpret_cast<SSL_msg_cb>(fp);
    return 1;
  }
  return ctx->method->ssl_ctx_callback_ctrl(ctx, cmd, fp);
}

extern "C" long SSL_ctrl(SSL* s, int cmd, long larg, void* parg) {
  std::uint32_t value = 0;
  long old = 0;
  switch (cmd) {
    case SSL_CTRL_GET_READ_AHEAD: return s->rlayer.read_ahead;
    case SSL_CTRL_SET_READ_AHEAD:
      old = s->rlayer.read_ahead;
      // On a connection this setting lives in the record layer, not in a field of the connection
      // itself.
      s->rlayer.read_ahead = static_cast<int>(larg);
      return old;
    case SSL_CTRL_SET_MSG_CALLBACK_ARG: s->msg_callback_arg = parg; return 1;
    case SSL_CTRL_MODE: return static_cast<long>(s->mode |= static_cast<std::uint32_t>(larg));
    case SSL_CTRL_CLEAR_MODE:
      return static_cast<long>(s->mode &= ~static_cast<std::uint32_t>(larg));
    case SSL_CTRL_GET_MAX_CERT_LIST: return static_cast<long>(s->max_cert_list);
    case SSL_CTRL_SET_MAX_CERT_LIST:
      if (!as_field(larg, &value)) return 0;
      old = static_cast<long>(s->max_cert_list);
      s->max_cert_list = value;
      return old;
    case SSL_CTRL_SET_MAX_SEND_FRAGMENT:
      return set_max_send_fragment(&s->max_send_fragment, &s->split_send_fragment, larg);
    case SSL_CTRL_SET_SPLIT_SEND_FRAGMENT:
      return set_split_send_fragment(&s->split_send_fragment, s->max_send_fragment, larg);
    case SSL_CTRL_SET_MAX_PIPELINES:
      if (larg < 1 || larg > static_cast<long>(SSL_MAX_PIPELINES_ALLOWED)) return 0;
      s->max_pipelines = static_cast<std::uint32_t>(larg);
      // More than one pipeline also switches read-ahead on for this connection. Going back to 1
      // does not switch it off again. The context command only records the number.
      if (larg > 1) s->rlayer.read_ahead = 1;
      return 1;
    case SSL_CTRL_GET_RI_SUPPORT:
      if (s->s3 == nullptr) return 0;
      return s->s3->send_connection_binding;
    case SSL_CTRL_GET_RAW_CIPHERLIST:
      // A null parg is answered before any connection state is looked at, so this query works even
      // without s3.
      if (parg == nullptr) return 2;
      if (s->s3 == nullptr || s->s3->tmp.ciphers_raw == nullptr) return 0;
      *static_cast<unsigned char**>(parg) = s->s3->tmp.ciphers_raw;
      // The caller receives a pointer into the connection's handshake state with the length as the
      // result. It must not free the bytes or keep the pointer beyond that state.
      return static_cast<long>(s->s3->tmp.ciphers_rawlen);
    case SSL_CTRL_GET_EXTMS_SUPPORT:
      // Until a handshake has finished the answer is not settled, so -1 stands for "not known
      // yet", apart from 0 for no and 1 for yes. Callers must not treat the result as a plain
      // boolean.
      if (s->session == nullptr || s->statem.in_init != 0 || s->statem.in_handshake != 0) {
        return -1;
      }
      return (s->session->flags & SSL_SESS_FLAG_EXTMS) != 0 ? 1 : 0;
    case SSL_CTRL_CERT_FLAGS:
      return static_cast<long>(s->cert->cert_flags |= static_cast<std::uint32_t>(larg));
    case SSL_CTRL_CLEAR_CERT_FLAGS:
      return static_cast<long>(s->cert->cert_flags &= ~static_cast<std::uint32_t>(larg));
    case SSL_CTRL_SET_MIN_PROTO_VERSION:
      // The bound is set against the context's method, while the default case below dispatches
      // through the connection's own method.
      return ssl_set_proto_bound(s->ctx->method, &s->min_proto_version, static_cast<int>(larg),
                                 s->max_proto_version, true);
    case SSL_CTRL_SET_MAX_PROTO_VERSION:
      return ssl_set_proto_bound(s->ctx->method, &s->max_proto_version, static_cast<int>(larg),
                                 s->min_proto_version, false);
    case SSL_CTRL_GET_MIN_PROTO_VERSION: return s->min_proto_version;
    case SSL_CTRL_GET_MAX_PROTO_VERSION: return s->max_proto_version;
    default:
      // Commands not listed above end here, so adding a case to this switch hides that command
      // from every method record.
      return s->method->ssl_ctrl(s, cmd, larg, parg);
  }
}

extern "C" long SSL_callback_ctrl(SSL* s, int cmd, void (*fp)(void)) {
  if (cmd == SSL_CTRL_SET_MSG_CALLBACK) {
    // The cast must restore the exact type the callback had before it was passed as a generic
    // pointer, since calling it through another type is undefined.
    s->msg_callback = reinterpret_cast<SSL_msg_cb>(fp);
    return 1;
  }
  // SSL_set_tmp_dh_callback and SSL_set_not_resumable_session_callback arrive here, and their
  // result is dropped by those setters.
  return s->method->ssl_callback_ctrl(s, cmd, fp);
}
