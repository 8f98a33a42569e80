// The cipher-suite record, its algorithm masks, and the internal services
// of the suite tables, the cipher-string engine and the suite algorithms.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ssl/ssl_enc_flags.h"
#include "tolvane/comp.h"
#include "tolvane/evp.h"
#include "tolvane/ssl.h"

// One cipher suite (or, with valid 0, a signalling value or an alias of the
// rule language, of which only the masks count).
struct ssl_cipher_st {
  std::uint32_t valid;
  const char* name;
  const char* standard_name;  // null for the GOST 2012 suites
  std::uint32_t id;           // 0x03000000 | wire value
  std::uint32_t kx_mask;      // 0 in TLS 1.3 suites: any
  std::uint32_t auth_mask;    // 0 in TLS 1.3 suites: any
  std::uint32_t enc_mask;
  std::uint32_t mac_mask;
  std::int32_t tls_min;
  std::int32_t tls_max;
  std::int32_t dtls_min;  // 0: not usable over DTLS
  std::int32_t dtls_max;
  std::uint32_t strength_flags;
  std::uint32_t digest_flags;  // bits 0-7 handshake digest, 8-15 PRF digest
  std::int32_t secure_bits;
  std::int32_t key_bits;
};

// Key exchange.
inline constexpr std::uint32_t SSL_kRSA = 0x001;
inline constexpr std::uint32_t SSL_kDHE = 0x002;
inline constexpr std::uint32_t SSL_kECDHE = 0x004;
inline constexpr std::uint32_t SSL_kPSK = 0x008;
inline constexpr std::uint32_t SSL_kGOST = 0x010;
inline constexpr std::uint32_t SSL_kSRP = 0x020;
inline constexpr std::uint32_t SSL_kRSAPSK = 0x040;
inline constexpr std::uint32_t SSL_kECDHEPSK = 0x080;
inline constexpr std::uint32_t SSL_kDHEPSK = 0x100;
inline constexpr std::uint32_t SSL_PSK = SSL_kPSK | SSL_kRSAPSK | SSL_kECDHEPSK | SSL_kDHEPSK;
inline constexpr std::uint32_t SSL_kANY = 0;

// Authentication.
inline constexpr std::uint32_t SSL_aRSA = 0x01;
inline constexpr std::uint32_t SSL_aDSS = 0x02;
inline constexpr std::uint32_t SSL_aNULL = 0x04;
inline constexpr std::uint32_t SSL_aECDSA = 0x08;
inline constexpr std::uint32_t SSL_aPSK = 0x10;
inline constexpr std::uint32_t SSL_aGOST01 = 0x20;
inline constexpr std::uint32_t SSL_aSRP = 0x40;
inline constexpr std::uint32_t SSL_aGOST12 = 0x80;
inline constexpr std::uint32_t SSL_aANY = 0;

// Bulk ciphers.
inline constexpr std::uint32_t SSL_DES = 0x1;
inline constexpr std::uint32_t SSL_3DES = 0x2;
inline constexpr std::uint32_t SSL_RC4 = 0x4;
inline constexpr std::uint32_t SSL_RC2 = 0x8;
inline constexpr std::uint32_t SSL_IDEA = 0x10;
inline constexpr std::uint32_t SSL_eNULL = 0x20;
inline constexpr std::uint32_t SSL_AES128 = 0x40;
inline constexpr std::uint32_t SSL_AES256 = 0x80;
inline constexpr std::uint32_t SSL_CAMELLIA128 = 0x100;
inline constexpr std::uint32_t SSL_CAMELLIA256 = 0x200;
inline constexpr std::uint32_t SSL_eGOST2814789CNT = 0x400;
inline constexpr std::uint32_t SSL_SEED = 0x800;
inline constexpr std::uint32_t SSL_AES128GCM = 0x1000;
inline constexpr std::uint32_t SSL_AES256GCM = 0x2000;
inline constexpr std::uint32_t SSL_AES128CCM = 0x4000;
inline constexpr std::uint32_t SSL_AES256CCM = 0x8000;
inline constexpr std::uint32_t SSL_AES128CCM8 = 0x10000;
inline constexpr std::uint32_t SSL_AES256CCM8 = 0x20000;
inline constexpr std::uint32_t SSL_eGOST2814789CNT12 = 0x40000;
inline constexpr std::uint32_t SSL_CHACHA20POLY1305 = 0x80000;
inline constexpr std::uint32_t SSL_ARIA128GCM = 0x100000;
inline constexpr std::uint32_t SSL_ARIA256GCM = 0x200000;
inline constexpr std::uint32_t SSL_AESGCM = SSL_AES128GCM | SSL_AES256GCM;
inline constexpr std::uint32_t SSL_AESCCM =
    SSL_AES128CCM | SSL_AES256CCM | SSL_AES128CCM8 | SSL_AES256CCM8;
inline constexpr std::uint32_t SSL_AES = SSL_AES128 | SSL_AES256 | SSL_AESGCM | SSL_AESCCM;
inline constexpr std::uint32_t SSL_ARIAGCM = SSL_ARIA128GCM | SSL_ARIA256GCM;
inline constexpr std::uint32_t SSL_CHACHA20 = SSL_CHACHA20POLY1305;

// MACs.
inline constexpr std::uint32_t SSL_MD5 = 0x001;
inline constexpr std::uint32_t SSL_SHA1 = 0x002;
inline constexpr std::uint32_t SSL_GOST94 = 0x004;
inline constexpr std::uint32_t SSL_GOST89MAC = 0x008;
inline constexpr std::uint32_t SSL_SHA256 = 0x010;
inline constexpr std::uint32_t SSL_SHA384 = 0x020;
inline constexpr std::uint32_t SSL_AEAD = 0x040;
inline constexpr std::uint32_t SSL_GOST12_256 = 0x080;
inline constexpr std::uint32_t SSL_GOST89MAC12 = 0x100;
inline constexpr std::uint32_t SSL_GOST12_512 = 0x200;

// Strength flags.
inline constexpr std::uint32_t SSL_STRONG_NONE = 0x01;
inline constexpr std::uint32_t SSL_LOW = 0x02;
inline constexpr std::uint32_t SSL_MEDIUM = 0x04;
inline constexpr std::uint32_t SSL_HIGH = 0x08;
inline constexpr std::uint32_t SSL_FIPS = 0x10;
inline constexpr std::uint32_t SSL_STRONG_MASK = 0x1F;
inline constexpr std::uint32_t SSL_NOT_DEFAULT = 0x20;

// Digest indexes of digest_flags and of the loaded digest tables.
inline constexpr int SSL_MD_MD5_IDX = 0;
inline constexpr int SSL_MD_SHA1_IDX = 1;
inline constexpr int SSL_MD_GOST89MAC_IDX = 3;
inline constexpr int SSL_MD_GOST89MAC12_IDX = 7;
inline constexpr int SSL_MD_NUM_IDX = 12;
inline constexpr std::uint32_t SSL_HANDSHAKE_MAC_MASK = 0xFF;
inline constexpr std::uint32_t TLS1_PRF_DGST_SHIFT = 8;
inline constexpr std::uint32_t TLS1_STREAM_MAC = 0x10000;
inline constexpr int SSL_ENC_NUM_IDX = 22;


// Suite B bits of the certificate holder's flags.
inline constexpr std::uint32_t SSL_CERT_FLAG_SUITEB_128_LOS_ONLY = 0x10000;
inline constexpr std::uint32_t SSL_CERT_FLAG_SUITEB_192_LOS = 0x20000;
inline constexpr std::uint32_t SSL_CERT_FLAG_SUITEB_128_LOS = 0x30000;

inline constexpr std::size_t SSL3_SUITE_COUNT = 164;
inline constexpr std::size_t TLS13_SUITE_COUNT = 5;
inline constexpr std::size_t SSL3_SCSV_COUNT = 2;

// Suite tables (ssl/s3_lib_suites*).
void ssl_sort_suite_tables();
int ssl_suite_compare_id(const SSL_CIPHER* a, const SSL_CIPHER* b);
int ssl3_suite_count();
const SSL_CIPHER* ssl3_suite_by_index(unsigned int u);
const SSL_CIPHER* ssl3_suite_by_id(std::uint32_t id);
const SSL_CIPHER* ssl3_suite_by_wire(const unsigned char* bytes);
const SSL_CIPHER* ssl3_suite_by_registry_name(const char* text);
int ssl_cipher_id_cmp(const SSL_CIPHER* a, const SSL_CIPHER* b);
int ssl_cipher_ptr_id_cmp(const SSL_CIPHER* const* a, const SSL_CIPHER* const* b);
const SSL_CIPHER* OBJ_bsearch_ssl_cipher_id(const SSL_CIPHER* key, const SSL_CIPHER* table,
                                            int count);

// What the cipher-string engine needs of a protocol method record: its
// suite slots and its encryption record's flags.
struct ssl_suite_source {
  int (*num_ciphers)(void);
  const SSL_CIPHER* (*get_cipher)(unsigned int index);
  std::uint32_t enc_flags;
};

// The parts of a certificate holder that cipher strings change: the Suite B
// bits of its flags and its security level.
struct ssl_cipher_holder {
  std::uint32_t* cert_flags;
  int* sec_level;
};

// Builds an ordered list from a rule string (ssl/ssl_ciph_list). On success
// the old *list is freed, *list gets the new list and *by_id a copy sorted by
// id (its old value freed); the new list is returned. Null on failure, with
// both left as they were.
STACK_OF(SSL_CIPHER) *
    ssl_create_cipher_list(const ssl_suite_source& method, STACK_OF(SSL_CIPHER) * tls13_suites,
                           STACK_OF(SSL_CIPHER) * *list, STACK_OF(SSL_CIPHER) * *by_id,
                           const char* rule_str, const ssl_cipher_holder& holder);

// A copy of a suite list sorted by id, or null.
STACK_OF(SSL_CIPHER) * ssl_sorted_cipher_copy(STACK_OF(SSL_CIPHER) * list);

// The TLS 1.3 suite list of a colon-separated list of registry names
// (ssl/ssl_ciph_tls13): a new list in *out and 1, or 0 with *out unchanged.
int ssl_parse_tls13_suites(const char* text, STACK_OF(SSL_CIPHER) * *out);
// Puts the TLS 1.3 suites in front of the ordered list in place of the ones
// it has, and renews its by-id copy; 1, or 0 with both unchanged.
int ssl_update_tls13_in_cipher_list(STACK_OF(SSL_CIPHER) * *list, STACK_OF(SSL_CIPHER) * *by_id,
                                    STACK_OF(SSL_CIPHER) * tls13_suites);
// The default TLS 1.3 suite list text.
inline constexpr const char* TLS_DEFAULT_CIPHERSUITES =
    "TLS_AES_256_GCM_SHA384:TLS_CHACHA20_POLY1305_SHA256:TLS_AES_128_GCM_SHA256";
// The default cipher string.
inline constexpr const char* SSL_DEFAULT_CIPHER_LIST = "ALL:!COMPLEMENTOFDEFAULT:!eNULL";

// Start-up loading of the suites' cipher and digest records and the
// disabled masks (ssl/ssl_ciph_load); run once per opener by the TLS
// start-up.
int ssl_load_suite_algorithms();

struct ssl_disabled_masks {
  std::uint32_t kx, auth, enc, mac;
};
ssl_disabled_masks ssl_suite_disabled_masks();
// The loaded digest of a digest index, null above 11 or when missing.
const EVP_MD* ssl_md(int idx);
const EVP_MD* ssl_handshake_md(std::uint32_t digest_flags);
const EVP_MD* ssl_prf_md(std::uint32_t digest_flags);
// The loaded records by bulk-cipher and digest index.
const EVP_CIPHER* ssl_suite_cipher_record(std::size_t idx);
std::size_t ssl_suite_mac_secret_size(std::size_t idx);
int ssl_suite_mac_pkey_type(std::size_t idx);
// 1 when the key slot index is unknown or its authentication is disabled.
int ssl_auth_type_disabled(std::size_t slot);

// The record layer's algorithms for a session's suite, version and
// compression id; the session wrapper supplies those three.
int ssl_suite_algorithms(const SSL_CIPHER* suite, int version, int comp_id, const EVP_CIPHER** enc,
                         const EVP_MD** md, int* mac_pkey_type, std::size_t* mac_secret_size,
                         SSL_COMP** comp, int use_etm);
int ssl_suite_overhead(const SSL_CIPHER* suite, std::size_t* mac_overhead,
                       std::size_t* int_overhead, std::size_t* blocksize,
                       std::size_t* ext_overhead);

// Protocol names of version words.
const char* ssl_protocol_to_string(int version);

// One entry of the compression list.
struct ssl_comp_st {
  int id;
  const char* name;
  COMP_METHOD* method;
};

// Compression list (ssl/ssl_comp).
int ssl_load_compression_methods();
SSL_COMP* ssl_comp_find_by_id(STACK_OF(SSL_COMP) * list, int id);
void SSL_COMP_free_method_list();

// Parses a received cipher-suite vector (2-byte elements, or the SSL 2.0
// compatible 3-byte ones) into suites and signalling values, looking the
// wire values up with by_wire (ssl/ssl_ciph_bytes). 1 with the stacks handed
// out (or freed where no out-pointer is given), or 0 with the alert to send
// and the reason to raise (the caller raises it, plainly or as a fatal
// alert) and nothing handed out.
int ssl_parse_cipher_vector(const unsigned char* bytes, std::size_t len, int sslv2,
                            const SSL_CIPHER* (*by_wire)(const unsigned char* bytes),
                            STACK_OF(SSL_CIPHER) * *suites, STACK_OF(SSL_CIPHER) * *scsvs,
                            int* alert, int* reason);
