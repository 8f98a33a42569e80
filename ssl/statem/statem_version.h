// Protocol version negotiation: the enabled range, the version a client
// offers, the server's choice from a ClientHello, the client's acceptance of
// the server's answer, and the downgrade sentinels of the server random.
#pragma once

#include <cstddef>

#include "ssl/ssl_local.h"

// One collected extension of a received message.
struct raw_extension_st;
typedef struct raw_extension_st RAW_EXTENSION;

// What the server's version choice means for its random.
enum DOWNGRADE { DOWNGRADE_NONE = 0, DOWNGRADE_TO_1_2 = 1, DOWNGRADE_TO_1_1 = 2 };

// The last eight bytes of a ServerHello random that signal a downgrade.
// Both are kept in one table: on the platform an object of eight bytes or
// fewer would be placed with the writable small data.
inline constexpr std::size_t TLS_DOWNGRADE_SENTINEL_LEN = 8;
extern const unsigned char tls_downgrade_sentinels[2][TLS_DOWNGRADE_SENTINEL_LEN];
inline constexpr const unsigned char (&tls12downgrade)[TLS_DOWNGRADE_SENTINEL_LEN] =
    tls_downgrade_sentinels[0];
inline constexpr const unsigned char (&tls11downgrade)[TLS_DOWNGRADE_SENTINEL_LEN] =
    tls_downgrade_sentinels[1];

extern "C" {

// The enabled range of a version-flexible connection; with real_max, also
// the newest version the table would have allowed above the range. 0, or a
// reason code.
int ssl_get_min_max_version(const SSL* s, int* min_version, int* max_version, int* real_max);
// Stores a minimum or maximum bound for a method family; 1, or 0 for a
// version that is none.
int ssl_set_version_bound(int method_version, int version, int* bound);
// Sets the version a client offers before its first ClientHello; 0, or a
// reason code.
int ssl_set_client_hello_version(SSL* s);
// Whether version is enabled on this connection; the client method of that
// version through meth.
int ssl_version_supported(const SSL* s, int version, const SSL_METHOD** meth);
// The server's choice from a ClientHello; 0, or a reason code for a
// protocol_version alert.
int ssl_choose_server_version(SSL* s, CLIENTHELLO_MSG* hello, DOWNGRADE* dgrd);
// The client's check of the server's version; 1, or 0 after a fatal error.
int ssl_choose_client_version(SSL* s, int version, RAW_EXTENSION* extensions);
// 1 when the negotiated version is the newest the context enables.
int ssl_check_version_downgrade(SSL* s);

}  // extern "C"
