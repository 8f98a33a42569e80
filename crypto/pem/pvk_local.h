// What the key-blob and PVK code shares: the format's constants and the
// blob coder that the PVK file wraps.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tolvane/bio.h"
#include "tolvane/evp.h"

namespace pvk {

constexpr unsigned char public_blob = 0x6;
constexpr unsigned char private_blob = 0x7;
constexpr uint32_t rsa1_magic = 0x31415352;
constexpr uint32_t rsa2_magic = 0x32415352;
constexpr uint32_t dss1_magic = 0x31535344;
constexpr uint32_t dss2_magic = 0x32535344;
constexpr uint32_t keyalg_rsa_keyx = 0xa400;
constexpr uint32_t keyalg_dss_sign = 0x2200;
constexpr uint32_t keytype_keyx = 0x1;
constexpr uint32_t keytype_sign = 0x2;
constexpr uint32_t pvk_magic = 0xb0b5f11e;
constexpr uint32_t salt_length = 16;
constexpr uint32_t max_key_length = 102400;
constexpr uint32_t max_salt_length = 10240;
constexpr std::size_t blob_header_length = 16;
constexpr std::size_t pvk_header_length = 24;
// The pass-phrase buffer of the PEM library's callbacks.
constexpr int pass_buffer_size = 1024;

inline uint32_t read_le32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

inline void write_le32(unsigned char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

// Reads exactly n bytes unless the stream ends or fails first (a pipe or
// socket hands them out in parts).
inline bool read_exactly(BIO* in, unsigned char* buf, std::size_t n) {
  std::size_t got = 0;
  while (got < n) {
    const int r = BIO_read(in, buf + got, static_cast<int>(n - got));
    if (r <= 0) return false;
    got += static_cast<std::size_t>(r);
  }
  return true;
}

// A private-key blob from memory (length bytes, header included).
EVP_PKEY* decode_private_blob(const unsigned char* in, std::size_t length);
// The private-key blob of a key: its length without out, or -1; with out
// (room for the length) it is written there.
int encode_private_blob(EVP_PKEY* pk, unsigned char* out);

}  // namespace pvk
