// The application's own extensions: one registration per type and role,
// kept in a certificate holder and copied into each connection's.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tolvane/ssl.h"

struct wpacket_st;

// The side that uses a registration.
enum ENDPOINT { ENDPOINT_CLIENT = 0, ENDPOINT_SERVER = 1, ENDPOINT_BOTH = 2 };

// ext_flags: seen in this handshake's ClientHello (server) ...
inline constexpr std::uint32_t SSL_EXT_FLAG_RECEIVED = 0x1;
// ... and written into it (client).
inline constexpr std::uint32_t SSL_EXT_FLAG_SENT = 0x2;

struct custom_ext_method {
  std::uint16_t ext_type;
  // ENDPOINT.
  std::int32_t role;
  // Context bits of the messages and versions it belongs to.
  std::uint32_t context;
  std::uint32_t ext_flags;
  SSL_custom_ext_add_cb_ex add_cb;
  SSL_custom_ext_free_cb_ex free_cb;
  void* add_arg;
  SSL_custom_ext_parse_cb_ex parse_cb;
  void* parse_arg;
};

// Registration order is also the order of the custom slots behind the
// built-in ones of a received message's collected extensions.
struct custom_ext_methods {
  custom_ext_method* meths;
  std::size_t meths_count;
};

extern "C" {
custom_ext_method* custom_ext_find(const custom_ext_methods* exts, int role, unsigned int ext_type,
                                   std::size_t* idx);
void custom_ext_init(custom_ext_methods* meths);
int custom_ext_add(SSL* s, int context, struct wpacket_st* pkt, X509* x, std::size_t chainidx,
                   int maxversion);
int custom_ext_parse(SSL* s, unsigned int context, unsigned int ext_type,
                     const unsigned char* ext_data, std::size_t ext_size, X509* x,
                     std::size_t chainidx);
int custom_exts_copy(custom_ext_methods* dst, const custom_ext_methods* src);
int custom_exts_copy_flags(custom_ext_methods* dst, const custom_ext_methods* src);
void custom_exts_free(custom_ext_methods* exts);
}
