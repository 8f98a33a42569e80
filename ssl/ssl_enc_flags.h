// The flag bits of a protocol's encryption record, which the method records
// set and the cipher-string engine reads.
#pragma once

#include <cstdint>

inline constexpr std::uint32_t SSL_ENC_FLAG_EXPLICIT_IV = 0x1;
inline constexpr std::uint32_t SSL_ENC_FLAG_SIGALGS = 0x2;
inline constexpr std::uint32_t SSL_ENC_FLAG_SHA256_PRF = 0x4;
inline constexpr std::uint32_t SSL_ENC_FLAG_DTLS = 0x8;
inline constexpr std::uint32_t SSL_ENC_FLAG_TLS1_2_CIPHERS = 0x10;
