// Registering custom extensions on a context, and the types the library
// handles itself.
#include <cstring>

#include "ssl/cert_local.h"
#include "ssl/ssl_local.h"
#include "ssl/statem/custom_ext_local.h"
#include "ssl/statem/extensions_cust_wrap.h"

namespace {

// Adds custom extensions to an SSL_CTX and tells which types the library takes for itself. The
// registering functions lead to add_custom_ext_intern, which checks the request and appends one
// method to ctx->cert->custext. The client and server variants pass through add_old_custom_ext
// first, which packs the application's callbacks into heap wrappers and registers the wrapper
// callbacks in their place. SSL_CTX_add_custom_ext registers its callbacks directly, for both
// roles.
constexpr const char* source_path = "ssl/statem/extensions_cust_register";

constexpr unsigned int type_signed_certificate_timestamp = 18;
// Old-style registrations: ClientHello and the TLS 1.2 ServerHello, up to
// TLS 1.2, ignored on resumption.
constexpr unsigned int old_style_context = SSL_EXT_TLS1_2_AND_BELOW_ONLY | SSL_EXT_CLIENT_HELLO |
                                           SSL_EXT_TLS1_2_SERVER_HELLO |
                                           SSL_EXT_IGNORE_ON_RESUMPTION;

// Refusals raise nothing: the caller only learns 0.
int add_custom_ext_intern(SSL_CTX* ctx, ENDPOINT role, unsigned int ext_type,
                          unsigned int context, SSL_custom_ext_add_cb_ex add_cb,
                          SSL_custom_ext_free_cb_ex free_cb, void* add_arg,
                          SSL_custom_ext_parse_cb_ex parse_cb, void* parse_arg) {
  custom_ext_methods* exts = &ctx->cert->custext;
  // A free callback releases what an add callback handed out, so alone it would have nothing to
  // do. Old-style requests pass this test even without an add callback, because the wrapper stands
  // in for it.
  if (add_cb == nullptr && free_cb != nullptr) return 0;
  // With CT validation on, the library reads the client's SCT extension.
  if (ext_type == type_signed_certificate_timestamp && (context & SSL_EXT_CLIENT_HELLO) != 0 &&
      ctx->ct_validation_callback != nullptr) {
    return 0;
  }
  // Type 18 is on the built-in list but may still be registered unless the test above refused it.
  // Type 16, for instance, is refused here.
  if (SSL_extension_supported(ext_type) && ext_type != type_signed_certificate_timestamp) {
    return 0;
  }
  // The type is stored in 16 bits below: 65536 would turn into 0, so it is refused, while 65535
  // passes.
  if (ext_type > 0xffff) return 0;
  // One type can have a client and a server registration side by side. A registration for both
  // roles clashes with either of them, whichever came first.
  if (custom_ext_find(exts, role, ext_type, nullptr) != nullptr) return 0;

  auto* grown = static_cast<custom_ext_method*>(CRYPTO_realloc(
      exts->meths, (exts->meths_count + 1) * sizeof(custom_ext_method), source_path, __LINE__));
  if (grown == nullptr) return 0;
  // A failed realloc leaves the old array valid, so the list is replaced only after growth
  // succeeded. The array may move, which makes earlier pointers from custom_ext_find dangle.
  exts->meths = grown;
  custom_ext_method* meth = exts->meths + exts->meths_count;
  std::memset(meth, 0, sizeof *meth);
  meth->ext_type = static_cast<std::uint16_t>(ext_type);
  meth->role = role;
  meth->context = context;
  meth->add_cb = add_cb;
  meth->free_cb = free_cb;
  meth->add_arg = add_arg;
  meth->parse_cb = parse_cb;
  meth->parse_arg = parse_arg;
  // Counted last, once the entry is filled in.
  ++exts->meths_count;
  return 1;
}

int add_old_custom_ext(SSL_CTX* ctx, ENDPOINT role, unsigned int ext_type, unsigned int context,
                       custom_ext_add_cb add_cb, custom_ext_free_cb free_cb, void* add_arg,
                       custom_ext_parse_cb parse_cb, void* parse_arg) {
  auto* add_wrap = static_cast<custom_ext_add_fn_wrap*>(
      CRYPTO_malloc(sizeof(custom_ext_add_fn_wrap), source_path, __LINE__));
  auto* parse_wrap = static_cast<custom_ext_parse_fn_wrap*>(
      CRYPTO_malloc(sizeof(custom_ext_parse_fn_wrap), source_path, __LINE__));
  // Frees whichever wrappers were allocated, as CRYPTO_free ignores null, and yields the 0 that
  // the caller returns.
  const auto drop = [&] {
    CRYPTO_free(add_wrap, source_path, __LINE__);
    CRYPTO_free(parse_wrap, source_path, __LINE__);
    return 0;
  };
  if (add_wrap == nullptr || parse_wrap == nullptr) return drop();
  *add_wrap = {add_arg, add_cb, free_cb};
  *parse_wrap = {parse_arg, parse_cb};
  if (!add_custom_ext_intern(ctx, role, ext_type, context, custom_ext_add_old_cb_wrap,
                             custom_ext_free_old_cb_wrap, add_wrap, custom_ext_parse_old_cb_wrap,
                             parse_wrap)) {
    // After a refusal the wrappers still belong to this function; after a success the list owns
    // them and custom_exts_free releases them.
    return drop();
  }
  return 1;
}

}  // namespace

int SSL_CTX_add_client_custom_ext(SSL_CTX* ctx, unsigned int ext_type, custom_ext_add_cb add_cb,
                                  custom_ext_free_cb free_cb, void* add_arg,
                                  custom_ext_parse_cb parse_cb, void* parse_arg) {
  return add_old_custom_ext(ctx, ENDPOINT_CLIENT, ext_type, old_style_context, add_cb, free_cb,
                            add_arg, parse_cb, parse_arg);
}

int SSL_CTX_add_server_custom_ext(SSL_CTX* ctx, unsigned int ext_type, custom_ext_add_cb add_cb,
                                  custom_ext_free_cb free_cb, void* add_arg,
                                  custom_ext_parse_cb parse_cb, void* parse_arg) {
  return add_old_custom_ext(ctx, ENDPOINT_SERVER, ext_type, old_style_context, add_cb, free_cb,
                            add_arg, parse_cb, parse_arg);
}

int SSL_CTX_add_custom_ext(SSL_CTX* ctx, unsigned int ext_type, unsigned int context,
                           SSL_custom_ext_add_cb_ex add_cb, SSL_custom_ext_free_cb_ex free_cb,
                           void* add_arg, SSL_custom_ext_parse_cb_ex parse_cb, void* parse_arg) {
  return add_custom_ext_intern(ctx, ENDPOINT_BOTH, ext_type, context, add_cb, free_cb, add_arg,
                               parse_cb, parse_arg);
}

int SSL_CTX_has_client_custom_extension(const SSL_CTX* ctx, unsigned int ext_type) {
  // An entry registered for both roles counts as a client one too, by the matching rule of
  // custom_ext_find.
  return custom_ext_find(&ctx->cert->custext, ENDPOINT_CLIENT, ext_type, nullptr) != nullptr;
}

int SSL_extension_supported(unsigned int ext_type) {
  switch (ext_type) {
    case 0:      // server_name
    case 1:      // max_fragment_length
    case 5:      // status_request
    case 10:     // supported_groups
    case 11:     // ec_point_formats
    case 12:     // srp
    case 13:     // signature_algorithms
    case 14:     // use_srtp
    case 16:     // application_layer_protocol_negotiation
    case 18:     // signed_certificate_timestamp
    case 21:     // padding
    case 22:     // encrypt_then_mac
    case 23:     // extended_master_secret
    case 35:     // session_ticket
    case 41:     // psk
    case 42:     // early_data
    case 43:     // supported_versions
    case 44:     // cookie
    case 45:     // psk_key_exchange_modes
    case 47:     // certificate_authorities
    case 49:     // post_handshake_auth
    case 51:     // key_share
    case 13172:  // next_protocol_negotiation
    case 65281:  // renegotiation_info
      return 1;
    default:
      return 0;
  }
}
