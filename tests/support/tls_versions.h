// The TLS and DTLS versions as the version bounds of a context take them.
#pragma once

namespace qz_test {

inline constexpr int kTls10 = 0x0301;
inline constexpr int kTls11 = 0x0302;
inline constexpr int kTls12 = 0x0303;
inline constexpr int kTls13 = 0x0304;
inline constexpr int kDtls10 = 0xfeff;
inline constexpr int kDtls12 = 0xfefd;

}  // namespace qz_test
