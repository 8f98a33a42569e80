// What the version-negotiation files share: the version tables (newest
// first), the version order of stream and datagram versions, and the check
// that decides whether one version's method is enabled on a connection.
#pragma once

#include <span>

#include "ssl/statem/statem_version.h"

inline constexpr int SSL3_VERSION = 0x300;
inline constexpr int TLS1_VERSION = 0x301;
inline constexpr int TLS1_1_VERSION = 0x302;
inline constexpr int TLS1_2_VERSION = 0x303;
inline constexpr int TLS1_3_VERSION = 0x304;
inline constexpr int DTLS1_VERSION = 0xfeff;
inline constexpr int DTLS1_2_VERSION = 0xfefd;
inline constexpr int DTLS1_BAD_VER = 0x100;

// One version with the getters of its client and server method; a null
// getter: the version cannot be used in that role.
struct version_info {
  int version;
  const SSL_METHOD* (*cmeth)(void);
  const SSL_METHOD* (*smeth)(void);
};

// The table of the connection's family (stream or datagram), without its
// end row.
std::span<const version_info> ssl_version_table(const SSL* s);
std::span<const version_info> ssl_version_table_of(const SSL_METHOD* method);

// Above 0 when a is newer than b, 0 when equal, below 0 when older, in the
// connection's family's order (datagram versions are newer the smaller
// they are, 0x100 ranking as 0xff00).
int ssl_version_cmp(const SSL* s, int a, int b);

// Whether the method's version is enabled on the connection: within the
// bounds, allowed by the security level, not switched off by an option, and
// usable under the holder's Suite B mode.
bool ssl_method_allowed(const SSL* s, const SSL_METHOD* method);

// Whether a server connection can serve TLS 1.3 (a certificate or PSK
// callback, or a key slot that a TLS 1.3 scheme can sign with).
bool ssl_server_tls13_capable(const SSL* s);

// The HelloRetryRequest status of a connection: none sent yet.
inline constexpr int SSL_HRR_NONE = 0;

// The method record is fixed to one version.
inline bool ssl_method_is_fixed(const SSL_METHOD* method) {
  return method->version != TLS_ANY_VERSION && method->version != DTLS_ANY_VERSION;
}
