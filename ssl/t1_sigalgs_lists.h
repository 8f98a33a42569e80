// The constant lists of the signature-scheme code (ssl/t1_sigalgs_table).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "ssl/ssl_cipher_local.h"
#include "ssl/t1_sigalgs_local.h"

// Indexes of the loaded digest table that the scheme rows name, beside the
// MD5 and SHA-1 ones of the suites.
inline constexpr int SSL_MD_GOST94_IDX = 2;
inline constexpr int SSL_MD_SHA256_IDX = 4;
inline constexpr int SSL_MD_SHA384_IDX = 5;
inline constexpr int SSL_MD_GOST12_256_IDX = 6;
inline constexpr int SSL_MD_GOST12_512_IDX = 8;
inline constexpr int SSL_MD_MD5_SHA1_IDX = 9;
inline constexpr int SSL_MD_SHA224_IDX = 10;
inline constexpr int SSL_MD_SHA512_IDX = 11;

// Every known row, in table order.
std::span<const SIGALG_LOOKUP> tls_sigalg_rows();
// The default list of codes offered.
std::span<const std::uint16_t> tls_default_sigalgs();
// The Suite B list of the holder's Suite B flag bits; empty outside Suite B.
std::span<const std::uint16_t> tls_suiteb_sigalgs(std::uint32_t suiteb_flags);
// The default code of a key slot, 0 when the slot has none.
std::uint16_t tls_slot_default_sigalg(std::size_t slot);

// The named curve of an EC key; NID_undef for no key or no named group.
int sigalg_key_curve(EVP_PKEY* pkey);
// 1 when key slot idx of the connection's holder has a certificate and a key.
int sigalg_has_cert(const SSL* s, int idx);

// Alert descriptions the scheme checks send.
namespace sigalg_alert {
inline constexpr int handshake_failure = 40;
inline constexpr int illegal_parameter = 47;
inline constexpr int internal_error = 80;
}  // namespace sigalg_alert
