// Entries whose 68k callers pass the arguments in other registers than the
// assignment rule gives; registers in argument order, a 64-bit argument by
// the first register of its pair.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "m68k/register_frame.h"

namespace m68k {

struct m68k_register_exception {
  unsigned entry;
  std::size_t count;
  std::array<std::uint8_t, 10> registers;
};

inline constexpr m68k_register_exception m68k_register_exceptions[] = {
    {1581, 5, {a0, d0, a1, d1, d2}},                   // TXT_DB_create_index
    {2573, 3, {a0, a1, a2}},                           // d2i_ECDSA_SIG
    {2652, 6, {a0, a1, a2, a3, d0, d1}},               // ENGINE_ctrl_cmd
    {2676, 4, {a0, a1, a2, a3}},                       // OCSP_sendreq_new
    {2902, 3, {a0, a1, a2}},                           // d2i_EC_PUBKEY
    {3069, 3, {a0, a1, a2}},                           // d2i_CMS_ReceiptRequest
    {3083, 3, {a0, a1, a2}},                           // d2i_CMS_ContentInfo
    {3360, 3, {a0, a1, a2}},                           // X509V3_NAME_from_section
    {3388, 4, {a0, a1, a2, a3}},                       // BIO_dump_cb
    {3443, 9, {a0, a1, a2, d0, a3, d1, d2, d3, d4}},   // BN_X931_derive_prime_ex
    {3453, 2, {a0, a1}},                               // EVP_PKEY_asn1_find
    {3486, 8, {a0, a1, a2, a3, d0, d1, d2, d3}},       // SMIME_write_ASN1
    {3499, 4, {a0, a1, a2, d0}},                       // EVP_PKEY_new_mac_key
    {3581, 5, {a0, a1, d0, a2, d1}},                   // EVP_PKEY_sign
    {3637, 3, {a0, d0, a1}},                           // TS_RESP_CTX_set_serial_cb
    {3639, 3, {a0, d0, a1}},                           // TS_RESP_CTX_set_time_cb
    {3723, 4, {a0, d0, a1, d1}},                       // TS_REQ_get_ext_d2i
    {3879, 6, {a0, a1, d0, a2, d1, a3}},               // CRYPTO_nistcts128_decrypt_block
    {3952, 7, {a0, d0, a1, d1, a2, d2, d3}},           // ECDH_KDF_X9_62
    {4008, 3, {a0, a1, d1}},                           // X509_check_ip_asc
    {4023, 2, {a0, a1}},                               // SSL_CONF_CTX_clear_flags
    {4028, 2, {a0, a1}},                               // SSL_CONF_CTX_set_flags
    {4031, 7, {a0, d0, d1, d2, a1, d3, a2}},           // SSL_CTX_add_client_custom_ext
    {4032, 7, {a0, d0, d1, d2, a1, d3, a2}},           // SSL_CTX_add_server_custom_ext
    {4046, 3, {a0, a1, a2}},                           // SSL_set_alpn_protos
    {4052, 4, {a0, a1, a2, d0}},                       // ASN1_buf_print
    {4278, 10, {a0, d0, a1, d1, d2, d3, d4, d5, a2, a3}},  // EVP_PBE_scrypt
    {4316, 6, {a0, a1, a2, d0, d1, d2}},               // CRYPTO_ocb128_init
    {4317, 5, {a0, a1, d0, d1, d2}},                   // CRYPTO_ocb128_new
    {4350, 4, {a0, d0, a1, d1}},                       // RSA_X931_generate_key_ex
    {4697, 2, {a0, d0}},                               // RSA_meth_set_sign
    {4776, 2, {a0, a2}},                               // EVP_PKEY_get0_hmac
    {5173, 5, {a0, d0, d1, d4, d2}},                   // EVP_PKEY_CTX_ctrl_uint64
};

inline constexpr std::size_t m68k_no_register_exception = std::size(m68k_register_exceptions);

// The index of the entry's exception, or m68k_no_register_exception.
constexpr std::size_t m68k_find_register_exception(unsigned entry) {
  for (std::size_t i = 0; i < std::size(m68k_register_exceptions); ++i) {
    if (m68k_register_exceptions[i].entry == entry) return i;
  }
  return m68k_no_register_exception;
}

}  // namespace m68k
