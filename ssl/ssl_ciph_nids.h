// The (mask, object identifier) tables of the suite masks: the identifiers
// the accessors report and the cipher and digest records start-up loads.
#pragma once

#include <array>
#include <cstdint>

#include "ssl/ssl_cipher_local.h"
#include "tolvane/objects.h"

// Ties each algorithm bit of a suite to its object identifier and offers lookups from a mask to a
// row or an identifier. In the cipher and digest tables the row number doubles as the index of the
// records filled at start-up, so moving a row there means changing the matching index constants as
// well. The key-exchange and authentication tables are searched by mask alone.
struct ssl_mask_nid {
  std::uint32_t mask;
  int nid;
};

// Row i is bulk-cipher index i.
inline constexpr std::array<ssl_mask_nid, SSL_ENC_NUM_IDX> ssl_cipher_table{{
    {SSL_DES, NID_des_cbc},
    {SSL_3DES, NID_des_ede3_cbc},
    {SSL_RC4, NID_rc4},
    {SSL_RC2, NID_rc2_cbc},
    {SSL_IDEA, NID_idea_cbc},
    {SSL_eNULL, NID_undef},
    {SSL_AES128, NID_aes_128_cbc},
    {SSL_AES256, NID_aes_256_cbc},
    {SSL_CAMELLIA128, NID_camellia_128_cbc},
    {SSL_CAMELLIA256, NID_camellia_256_cbc},
    {SSL_eGOST2814789CNT, NID_gost89_cnt},
    {SSL_SEED, NID_seed_cbc},
    {SSL_AES128GCM, NID_aes_128_gcm},
    {SSL_AES256GCM, NID_aes_256_gcm},
    {SSL_AES128CCM, NID_aes_128_ccm},
    {SSL_AES256CCM, NID_aes_256_ccm},
    {SSL_AES128CCM8, NID_aes_128_ccm},
    {SSL_AES256CCM8, NID_aes_256_ccm},
    {SSL_eGOST2814789CNT12, NID_gost89_cnt_12},
    {SSL_CHACHA20POLY1305, NID_chacha20_poly1305},
    {SSL_ARIA128GCM, NID_aria_128_gcm},
    {SSL_ARIA256GCM, NID_aria_256_gcm},
}};

// Row i is digest index i; the last three exist only for loading.
inline constexpr std::array<ssl_mask_nid, SSL_MD_NUM_IDX> ssl_digest_table{{
    {SSL_MD5, NID_md5},
    {SSL_SHA1, NID_sha1},
    {SSL_GOST94, NID_GOST_R_34_11_94},
    {SSL_GOST89MAC, NID_GOST_28147_89_MAC},
    {SSL_SHA256, NID_sha256},
    {SSL_SHA384, NID_sha384},
    {SSL_GOST12_256, NID_GOST_R_34_11_2012_with_256_bit_hash},
    {SSL_GOST89MAC12, NID_gost_mac_12},
    {SSL_GOST12_512, NID_GOST_R_34_11_2012_with_512_bit_hash},
    {0, NID_md5_sha1},
    {0, NID_sha224},
    {0, NID_sha512},
}};

// Row numbers carry no meaning here or in the authentication table, so the order of rows is free
// as long as no mask repeats.
inline constexpr std::array<ssl_mask_nid, 10> ssl_kx_table{{
    {SSL_kRSA, NID_kx_rsa},
    {SSL_kECDHE, NID_kx_ecdhe},
    {SSL_kDHE, NID_kx_dhe},
    {SSL_kECDHEPSK, NID_kx_ecdhe_psk},
    {SSL_kDHEPSK, NID_kx_dhe_psk},
    {SSL_kRSAPSK, NID_kx_rsa_psk},
    {SSL_kPSK, NID_kx_psk},
    {SSL_kSRP, NID_kx_srp},
    {SSL_kGOST, NID_kx_gost},
    {SSL_kANY, NID_kx_any},
}};

inline constexpr std::array<ssl_mask_nid, 9> ssl_auth_table{{
    {SSL_aRSA, NID_auth_rsa},
    {SSL_aECDSA, NID_auth_ecdsa},
    {SSL_aPSK, NID_auth_psk},
    {SSL_aDSS, NID_auth_dss},
    {SSL_aGOST01, NID_auth_gost01},
    {SSL_aGOST12, NID_auth_gost12},
    {SSL_aSRP, NID_auth_srp},
    {SSL_aNULL, NID_auth_null},
    {SSL_aANY, NID_auth_any},
}};

// The row whose mask is the whole mask word, or -1.
template <std::size_t N>
constexpr int ssl_mask_row(const std::array<ssl_mask_nid, N>& table, std::uint32_t mask) {
  for (std::size_t i = 0; i < N; ++i) {
    // Compares whole words: SSL_AES256 gives row 7 of the cipher table, but a word with two cipher
    // bits set gives -1. If masks repeat, the first row wins, so a mask of 0 in the digest table
    // finds row 9.
    if (table[i].mask == mask) return static_cast<int>(i);
  }
  return -1;
}

// NID_undef has two meanings for the cipher table: no row matched, or the row is SSL_eNULL, which
// has no identifier. A caller that must tell them apart needs ssl_mask_row.
template <std::size_t N>
constexpr int ssl_mask_to_nid(const std::array<ssl_mask_nid, N>& table, std::uint32_t mask) {
  const int row = ssl_mask_row(table, mask);
  return row < 0 ? NID_undef : table[static_cast<std::size_t>(row)].nid;
}
