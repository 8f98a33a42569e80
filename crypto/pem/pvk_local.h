// What the key-blob and PVK code shares: the format's constants, the PEM
// library's codes it raises, and the blob coder that the PVK file wraps.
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

// Function and reason codes of the PEM library (9).
namespace err {
constexpr int f_b2i_dss = 127;
constexpr int f_b2i_pvk_bio = 128;
constexpr int f_b2i_rsa = 129;
constexpr int f_check_bitlen_dsa = 130;
constexpr int f_check_bitlen_rsa = 131;
constexpr int f_do_b2i = 132;
constexpr int f_do_b2i_bio = 133;
constexpr int f_do_blob_header = 134;
constexpr int f_do_pvk_body = 135;
constexpr int f_do_pvk_header = 136;
constexpr int f_i2b_pvk = 137;
constexpr int f_i2b_pvk_bio = 138;
constexpr int f_do_i2b = 146;
constexpr int r_bad_decrypt = 101;
constexpr int r_bad_password_read = 104;
constexpr int r_bad_magic_number = 116;
constexpr int r_bad_version_number = 117;
constexpr int r_bio_write_failure = 118;
constexpr int r_expecting_private_key_blob = 119;
constexpr int r_expecting_public_key_blob = 120;
constexpr int r_inconsistent_header = 121;
constexpr int r_keyblob_header_parse_error = 122;
constexpr int r_keyblob_too_short = 123;
constexpr int r_pvk_data_too_short = 124;
constexpr int r_pvk_too_short = 125;
constexpr int r_unsupported_key_components = 126;
constexpr int r_header_too_long = 128;
}  // namespace err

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
