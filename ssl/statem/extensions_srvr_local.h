// What the server extension handlers share: the state values they read and
// set, and the layout of the stateless cookie.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ssl/ssl_fatal.h"
#include "ssl/statem/extensions_srvr.h"
#include "ssl/statem/statem_version_local.h"

namespace srvr_ext {

// s3.flags: the server keeps no state across a HelloRetryRequest.
inline constexpr std::int32_t flag_stateless = 0x800;

// ext.psk_kex_mode bits.
inline constexpr std::int32_t kex_mode_psk_only = 0x1;
inline constexpr std::int32_t kex_mode_psk_dhe = 0x2;

// hello_retry_request: a HelloRetryRequest is being sent or was sent.
inline constexpr std::int32_t hrr_pending = 1;
// ext.early_data: accepted.
inline constexpr std::int32_t early_data_accepted = 2;
// post_handshake_auth: the client accepts post-handshake requests.
inline constexpr std::int32_t pha_ext_received = 2;
// ext.status_type.
inline constexpr std::int32_t status_type_none = -1;
inline constexpr std::int32_t status_type_ocsp = 1;

// The message type of a HelloRetryRequest, which is a ServerHello.
inline constexpr unsigned int mt_server_hello = 2;

// The stateless cookie.
inline constexpr unsigned int cookie_format_version = 0;
inline constexpr std::size_t cookie_hash_max = 64;
inline constexpr std::size_t cookie_app_max = 4096;
inline constexpr std::size_t cookie_mac_len = 32;
inline constexpr std::size_t cookie_max_before_mac = 4178;
inline constexpr std::size_t cookie_max_len = 4210;
// Age after which a cookie no longer counts.
inline constexpr std::int64_t cookie_lifetime_seconds = 600;
// The HelloRetryRequest rebuilt from a cookie.
inline constexpr std::size_t hrr_rebuild_max = 4296;

// Alerts the handlers send that the public header does not name yet.
inline constexpr int alert_missing_extension = 109;
inline constexpr int alert_unrecognized_name = 112;

// Extension types the server writes.
inline constexpr unsigned int ext_server_name = 0;
inline constexpr unsigned int ext_max_fragment_length = 1;
inline constexpr unsigned int ext_status_request = 5;
inline constexpr unsigned int ext_supported_groups = 10;
inline constexpr unsigned int ext_ec_point_formats = 11;
inline constexpr unsigned int ext_use_srtp = 14;
inline constexpr unsigned int ext_alpn = 16;
inline constexpr unsigned int ext_encrypt_then_mac = 22;
inline constexpr unsigned int ext_extended_master_secret = 23;
inline constexpr unsigned int ext_session_ticket = 35;
inline constexpr unsigned int ext_psk = 41;
inline constexpr unsigned int ext_early_data = 42;
inline constexpr unsigned int ext_supported_versions = 43;
inline constexpr unsigned int ext_cookie = 44;
inline constexpr unsigned int ext_key_share = 51;
inline constexpr unsigned int ext_next_proto_neg = 13172;
inline constexpr unsigned int ext_renegotiate = 0xff01;

// HMAC-SHA-256 of a cookie under the session context's cookie key; 1, or
// 0 after the fatal path under func.
int cookie_mac(SSL* s, const unsigned char* data, std::size_t len,
               unsigned char out[cookie_mac_len], int func);

}  // namespace srvr_ext
