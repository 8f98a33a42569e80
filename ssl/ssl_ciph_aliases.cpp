// The words of the cipher-string language, in search order: only their
// masks, minimum version and strength flags count.
#include <array>

#include "ssl/ssl_ciph_order.h"

namespace {

// Represents each word of the cipher-string language as a suite record, so that words and real
// suites can be compared field by field. This helper fills in the selecting fields and leaves the
// id, the standard name and the other fields zero or null. The table below is built from it at
// compile time, and the two functions at the end give out its size and its entries. The
// initializer goes by position, so its order must follow the member order of SSL_CIPHER.
constexpr SSL_CIPHER alias(const char* name, std::uint32_t kx, std::uint32_t auth,
                           std::uint32_t enc, std::uint32_t mac, std::int32_t tls_min,
                           std::uint32_t strength) {
  return SSL_CIPHER{0, name, nullptr, 0, kx, auth, enc, mac, tls_min, 0, 0, 0, strength, 0, 0, 0};
}

// Sets every encryption bit except the null cipher's. ALL therefore leaves out suites without
// encryption, and COMPLEMENTOFALL names exactly the bit missing here.
constexpr std::uint32_t all_enc = ~SSL_eNULL;

// Several words may share one mask: kEDH, kDHE and DH are all SSL_kDHE. EDH and DHE add every
// authentication bit but SSL_aNULL, while ADH has that bit alone, so the anonymous suites are
// split off. The size is written out and must change with the rows: one row too many does not
// compile, and one too few leaves a last entry with a null name.
constexpr std::array<SSL_CIPHER, 76> aliases{{
    alias("ALL", 0, 0, all_enc, 0, 0, 0),
    alias("COMPLEMENTOFALL", 0, 0, SSL_eNULL, 0, 0, 0),
    alias("COMPLEMENTOFDEFAULT", 0, 0, 0, 0, 0, SSL_NOT_DEFAULT),
    alias("kRSA", SSL_kRSA, 0, 0, 0, 0, 0),
    alias("kEDH", SSL_kDHE, 0, 0, 0, 0, 0),
    alias("kDHE", SSL_kDHE, 0, 0, 0, 0, 0),
    alias("DH", SSL_kDHE, 0, 0, 0, 0, 0),
    alias("kEECDH", SSL_kECDHE, 0, 0, 0, 0, 0),
    alias("kECDHE", SSL_kECDHE, 0, 0, 0, 0, 0),
    alias("ECDH", SSL_kECDHE, 0, 0, 0, 0, 0),
    alias("kPSK", SSL_kPSK, 0, 0, 0, 0, 0),
    alias("kRSAPSK", SSL_kRSAPSK, 0, 0, 0, 0, 0),
    alias("kECDHEPSK", SSL_kECDHEPSK, 0, 0, 0, 0, 0),
    alias("kDHEPSK", SSL_kDHEPSK, 0, 0, 0, 0, 0),
    alias("kSRP", SSL_kSRP, 0, 0, 0, 0, 0),
    alias("kGOST", SSL_kGOST, 0, 0, 0, 0, 0),
    alias("aRSA", 0, SSL_aRSA, 0, 0, 0, 0),
    alias("aDSS", 0, SSL_aDSS, 0, 0, 0, 0),
    alias("DSS", 0, SSL_aDSS, 0, 0, 0, 0),
    alias("aNULL", 0, SSL_aNULL, 0, 0, 0, 0),
    alias("aECDSA", 0, SSL_aECDSA, 0, 0, 0, 0),
    alias("ECDSA", 0, SSL_aECDSA, 0, 0, 0, 0),
    alias("aPSK", 0, SSL_aPSK, 0, 0, 0, 0),
    alias("aGOST01", 0, SSL_aGOST01, 0, 0, 0, 0),
    alias("aGOST12", 0, SSL_aGOST12, 0, 0, 0, 0),
    alias("aGOST", 0, SSL_aGOST01 | SSL_aGOST12, 0, 0, 0, 0),
    alias("aSRP", 0, SSL_aSRP, 0, 0, 0, 0),
    alias("EDH", SSL_kDHE, ~SSL_aNULL, 0, 0, 0, 0),
    alias("DHE", SSL_kDHE, ~SSL_aNULL, 0, 0, 0, 0),
    alias("EECDH", SSL_kECDHE, ~SSL_aNULL, 0, 0, 0, 0),
    alias("ECDHE", SSL_kECDHE, ~SSL_aNULL, 0, 0, 0, 0),
    alias("NULL", 0, 0, SSL_eNULL, 0, 0, 0),
    alias("RSA", SSL_kRSA, SSL_aRSA, 0, 0, 0, 0),
    alias("ADH", SSL_kDHE, SSL_aNULL, 0, 0, 0, 0),
    alias("AECDH", SSL_kECDHE, SSL_aNULL, 0, 0, 0, 0),
    alias("PSK", SSL_PSK, 0, 0, 0, 0, 0),
    alias("SRP", SSL_kSRP, 0, 0, 0, 0, 0),
    alias("3DES", 0, 0, SSL_3DES, 0, 0, 0),
    alias("RC4", 0, 0, SSL_RC4, 0, 0, 0),
    alias("RC2", 0, 0, SSL_RC2, 0, 0, 0),
    alias("IDEA", 0, 0, SSL_IDEA, 0, 0, 0),
    alias("SEED", 0, 0, SSL_SEED, 0, 0, 0),
    alias("eNULL", 0, 0, SSL_eNULL, 0, 0, 0),
    alias("GOST89", 0, 0, SSL_eGOST2814789CNT | SSL_eGOST2814789CNT12, 0, 0, 0),
    alias("AES128", 0, 0, SSL_AES128 | SSL_AES128GCM | SSL_AES128CCM | SSL_AES128CCM8, 0, 0, 0),
    alias("AES256", 0, 0, SSL_AES256 | SSL_AES256GCM | SSL_AES256CCM | SSL_AES256CCM8, 0, 0, 0),
    alias("AES", 0, 0, SSL_AES, 0, 0, 0),
    alias("AESGCM", 0, 0, SSL_AESGCM, 0, 0, 0),
    alias("AESCCM", 0, 0, SSL_AESCCM, 0, 0, 0),
    alias("AESCCM8", 0, 0, SSL_AES128CCM8 | SSL_AES256CCM8, 0, 0, 0),
    alias("CAMELLIA128", 0, 0, SSL_CAMELLIA128, 0, 0, 0),
    alias("CAMELLIA256", 0, 0, SSL_CAMELLIA256, 0, 0, 0),
    alias("CAMELLIA", 0, 0, SSL_CAMELLIA128 | SSL_CAMELLIA256, 0, 0, 0),
    alias("CHACHA20", 0, 0, SSL_CHACHA20, 0, 0, 0),
    alias("ARIA", 0, 0, SSL_ARIAGCM, 0, 0, 0),
    alias("ARIAGCM", 0, 0, SSL_ARIAGCM, 0, 0, 0),
    alias("ARIA128", 0, 0, SSL_ARIA128GCM, 0, 0, 0),
    alias("ARIA256", 0, 0, SSL_ARIA256GCM, 0, 0, 0),
    alias("MD5", 0, 0, 0, SSL_MD5, 0, 0),
    alias("SHA1", 0, 0, 0, SSL_SHA1, 0, 0),
    alias("SHA", 0, 0, 0, SSL_SHA1, 0, 0),
    alias("GOST94", 0, 0, 0, SSL_GOST94, 0, 0),
    alias("GOST89MAC", 0, 0, 0, SSL_GOST89MAC | SSL_GOST89MAC12, 0, 0),
    alias("SHA256", 0, 0, 0, SSL_SHA256, 0, 0),
    alias("SHA384", 0, 0, 0, SSL_SHA384, 0, 0),
    alias("GOST12", 0, 0, 0, SSL_GOST12_256, 0, 0),
    alias("SSLv3", 0, 0, 0, 0, 0x300, 0),
    alias("TLSv1", 0, 0, 0, 0, 0x301, 0),
    alias("TLSv1.0", 0, 0, 0, 0, 0x301, 0),
    alias("TLSv1.2", 0, 0, 0, 0, 0x303, 0),
    alias("LOW", 0, 0, 0, 0, 0, SSL_LOW),
    alias("MEDIUM", 0, 0, 0, 0, 0, SSL_MEDIUM),
    alias("HIGH", 0, 0, 0, 0, 0, SSL_HIGH),
    alias("FIPS", 0, 0, all_enc, 0, 0, SSL_FIPS),
    // Two old suite names, kept as words although no such suite exists.
    alias("EDH-DSS-DES-CBC3-SHA", SSL_kDHE, SSL_aDSS, SSL_3DES, SSL_SHA1, 0, SSL_HIGH | SSL_FIPS),
    alias("EDH-RSA-DES-CBC3-SHA", SSL_kDHE, SSL_aRSA, SSL_3DES, SSL_SHA1, 0, SSL_HIGH | SSL_FIPS),
}};

// Pins combined masks by position, so inserting or moving a row before one of these indexes
// requires renumbering them. Entry 44 is AES128 and 45 is AES256; their masks 0x15040 and 0x2A080
// share no bit and together give 0x3F0C0, the mask of AES at 46. Entry 43 is GOST89, 62 is
// GOST89MAC and 35 is PSK.
static_assert(aliases[44].enc_mask == 0x15040 && aliases[45].enc_mask == 0x2A080 &&
              aliases[46].enc_mask == 0x3F0C0 && aliases[43].enc_mask == 0x40400 &&
              aliases[62].mac_mask == 0x108 && aliases[35].kx_mask == 0x1C8);

}  // namespace

// The upper bound for walking the table, 76 at present; valid indexes run from 0 to 75.
int ssl_cipher_alias_count() { return static_cast<int>(aliases.size()); }

// The index is not range-checked, so it must be below the count above. The pointer refers to the
// constant table: it stays valid for the whole run and must not be freed.
const SSL_CIPHER* ssl_cipher_alias(int i) { return &aliases[static_cast<std::size_t>(i)]; }
