// Suite B mode of a connection, and the groups its two suites require.
#pragma once

#include <cstdint>

#include "ssl/cert_local.h"
#include "ssl/ssl_cipher_local.h"

inline constexpr std::uint16_t tls_group_p256 = 23;
inline constexpr std::uint16_t tls_group_p384 = 24;
inline constexpr std::uint16_t tls_group_p521 = 25;

// ECDHE-ECDSA with AES-128-GCM and SHA-256, and with AES-256-GCM and SHA-384.
inline constexpr unsigned long suiteb_suite_128 = 0x0300C02B;
inline constexpr unsigned long suiteb_suite_192 = 0x0300C02C;

// The holder's Suite B bits; non-zero means Suite B mode.
inline std::uint32_t tls1_suiteb(const SSL* s) {
  return s->cert->cert_flags & SSL_CERT_FLAG_SUITEB_128_LOS;
}
