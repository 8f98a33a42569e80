// The wire and state values the server role's files test: message types,
// the HelloRetryRequest and post-handshake authentication states, and the
// suite bits of the transition predicates.
#pragma once

#include <cstdint>

namespace srvr {

inline constexpr int mt_hello_request = 0;
inline constexpr int mt_client_hello = 1;
inline constexpr int mt_server_hello = 2;
inline constexpr int mt_hello_verify_request = 3;
inline constexpr int mt_new_session_ticket = 4;
inline constexpr int mt_end_of_early_data = 5;
inline constexpr int mt_encrypted_extensions = 8;
inline constexpr int mt_certificate = 11;
inline constexpr int mt_server_key_exchange = 12;
inline constexpr int mt_certificate_request = 13;
inline constexpr int mt_server_done = 14;
inline constexpr int mt_certificate_verify = 15;
inline constexpr int mt_client_key_exchange = 16;
inline constexpr int mt_finished = 20;
inline constexpr int mt_certificate_status = 22;
inline constexpr int mt_key_update = 24;
inline constexpr int mt_next_proto = 67;

inline constexpr int hrr_none = 0;
inline constexpr int hrr_pending = 1;
inline constexpr int hrr_complete = 2;

inline constexpr int pha_ext_received = 2;
inline constexpr int pha_request_pending = 3;
inline constexpr int pha_requested = 4;

// s3.flags: answering a stateless HelloRetryRequest.
inline constexpr std::int32_t flags_stateless = 0x800;

// The suite's authentication bits that need no server certificate.
inline constexpr std::uint32_t auth_without_certificate = 0x04 | 0x10 | 0x40;

}  // namespace srvr
