// The application's information and message-trace callbacks as the state
// machine raises them.
#include "frame/callback.h"
#include "ssl/statem/statem_driver.h"

// A raise without a callback does nothing. The information callback set on the connection wins
// over its context's, while the trace callback is read from the connection alone and gets its
// stored argument last.
SSL_info_cb statem_info_callback(const SSL* s) {
  return s->info_callback != nullptr ? s->info_callback : s->ctx->info_callback;
}

void statem_raise_info(const SSL* s, SSL_info_cb cb, int event, int value) {
  if (cb != nullptr) frame::invoke_callback(cb, s, event, value);
}

void statem_trace(SSL* s, int write_p, int version, int content_type, const void* buf,
                  std::size_t len) {
  if (s->msg_callback != nullptr) {
    frame::invoke_callback(s->msg_callback, write_p, version, content_type, buf, len, s,
                           s->msg_callback_arg);
  }
}
