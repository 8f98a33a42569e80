// The callbacks that stand in for an old-style registration's own.
#include "ssl/statem/extensions_cust_wrap.h"

#include "frame/callback.h"

// Adapts the new callback form to the old one. The wrappers take their record from the argument
// pointer, drop the context, certificate and chain index that old callbacks do not know, and pass
// on the application's own argument. Add and free share one record, while parse has its own.
int custom_ext_add_old_cb_wrap(SSL* s, unsigned int ext_type, unsigned int, const unsigned char** out,
                               std::size_t* outlen, X509*, std::size_t, int* al, void* add_arg) {
  auto* wrap = static_cast<custom_ext_add_fn_wrap*>(add_arg);
  // Without an add callback an empty extension is sent.
  if (wrap->add_cb == nullptr) return 1;
  return frame::invoke_callback(wrap->add_cb, s, ext_type, out, outlen, al, wrap->add_arg);
}

void custom_ext_free_old_cb_wrap(SSL* s, unsigned int ext_type, unsigned int, const unsigned char* out,
                                 void* add_arg) {
  auto* wrap = static_cast<custom_ext_add_fn_wrap*>(add_arg);
  if (wrap->free_cb == nullptr) return;
  frame::invoke_callback(wrap->free_cb, s, ext_type, out, wrap->add_arg);
}

int custom_ext_parse_old_cb_wrap(SSL* s, unsigned int ext_type, unsigned int, const unsigned char* in,
                                 std::size_t inlen, X509*, std::size_t, int* al, void* parse_arg) {
  auto* wrap = static_cast<custom_ext_parse_fn_wrap*>(parse_arg);
  // Without a parse callback the extension is accepted unread: custom_ext_parse takes 1 as
  // success, whereas 0 would end the handshake.
  if (wrap->parse_cb == nullptr) return 1;
  return frame::invoke_callback(wrap->parse_cb, s, ext_type, in, inlen, al, wrap->parse_arg);
}
