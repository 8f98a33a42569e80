// The table of known signature schemes and the lookups over it.
#include <array>

#include "ssl/cert_local.h"
#include "ssl/s3_local.h"
#include "ssl/ssl_cipher_local.h"
#include "ssl/t1_sigalgs_local.h"
#include "ssl/t1_sigalgs_lists.h"
#include "tolvane/evp.h"
#include "tolvane/objects.h"

namespace {

// Maps TLS signature scheme code points to the digest, key type, certificate slot and curve that
// they imply, and serves the preference lists made of those code points. The data is constant and
// static, and the functions hand out pointers or spans into it, so a caller has nothing to free. A
// code point goes through tls1_lookup_sigalg to a row, and the row goes through tls1_lookup_md to
// a digest, on which sigalg_security_bits bases its figure. The legacy RSA row stands outside the
// table and is reached through its own accessor.
constexpr int md_sha1 = SSL_MD_SHA1_IDX;
constexpr int md_gost94 = SSL_MD_GOST94_IDX;
constexpr int md_sha256 = SSL_MD_SHA256_IDX;
constexpr int md_sha384 = SSL_MD_SHA384_IDX;
constexpr int md_gost12_256 = SSL_MD_GOST12_256_IDX;
constexpr int md_gost12_512 = SSL_MD_GOST12_512_IDX;
// Used by the legacy RSA row alone; no row of the table names this digest.
constexpr int md_md5_sha1 = SSL_MD_MD5_SHA1_IDX;
constexpr int md_sha224 = SSL_MD_SHA224_IDX;
constexpr int md_sha512 = SSL_MD_SHA512_IDX;

// The slot can differ from the key type in the same row: the rsa_pss_rsae rows pair
// EVP_PKEY_RSA_PSS with the plain RSA slot, while the rsa_pss_pss rows use the RSA-PSS slot.
constexpr int slot_rsa = SSL_PKEY_RSA;
constexpr int slot_rsa_pss = SSL_PKEY_RSA_PSS_SIGN;
constexpr int slot_dsa = SSL_PKEY_DSA_SIGN;
constexpr int slot_ecc = SSL_PKEY_ECC;
constexpr int slot_gost01 = SSL_PKEY_GOST01;
constexpr int slot_gost12_256 = SSL_PKEY_GOST12_256;
constexpr int slot_gost12_512 = SSL_PKEY_GOST12_512;
constexpr int slot_ed25519 = SSL_PKEY_ED25519;
constexpr int slot_ed448 = SSL_PKEY_ED448;

// The order decides ties: the first row with a code point, or with a
// (digest, key type) pair, is the one found.
constexpr std::array<SIGALG_LOOKUP, 26> sigalg_lookup_tbl{{
    {"ecdsa_secp256r1_sha256", TLSEXT_SIGALG_ecdsa_secp256r1_sha256, NID_sha256, md_sha256,
     EVP_PKEY_EC, slot_ecc, NID_ecdsa_with_SHA256, NID_prime256v1},
    {"ecdsa_secp384r1_sha384", TLSEXT_SIGALG_ecdsa_secp384r1_sha384, NID_sha384, md_sha384,
     EVP_PKEY_EC, slot_ecc, NID_ecdsa_with_SHA384, NID_secp384r1},
    {"ecdsa_secp521r1_sha512", TLSEXT_SIGALG_ecdsa_secp521r1_sha512, NID_sha512, md_sha512,
     EVP_PKEY_EC, slot_ecc, NID_ecdsa_with_SHA512, NID_secp521r1},
    {"ed25519", TLSEXT_SIGALG_ed25519, NID_undef, -1, NID_ED25519, slot_ed25519, NID_undef,
     NID_undef},
    {"ed448", TLSEXT_SIGALG_ed448, NID_undef, -1, NID_ED448, slot_ed448, NID_undef, NID_undef},
    {nullptr, TLSEXT_SIGALG_ecdsa_sha224, NID_sha224, md_sha224, EVP_PKEY_EC, slot_ecc,
     NID_ecdsa_with_SHA224, NID_undef},
    {nullptr, TLSEXT_SIGALG_ecdsa_sha1, NID_sha1, md_sha1, EVP_PKEY_EC, slot_ecc,
     NID_ecdsa_with_SHA1, NID_undef},
    {"rsa_pss_rsae_sha256", TLSEXT_SIGALG_rsa_pss_rsae_sha256, NID_sha256, md_sha256,
     EVP_PKEY_RSA_PSS, slot_rsa, NID_undef, NID_undef},
    {"rsa_pss_rsae_sha384", TLSEXT_SIGALG_rsa_pss_rsae_sha384, NID_sha384, md_sha384,
     EVP_PKEY_RSA_PSS, slot_rsa, NID_undef, NID_undef},
    {"rsa_pss_rsae_sha512", TLSEXT_SIGALG_rsa_pss_rsae_sha512, NID_sha512, md_sha512,
     EVP_PKEY_RSA_PSS, slot_rsa, NID_undef, NID_undef},
    {"rsa_pss_pss_sha256", TLSEXT_SIGALG_rsa_pss_pss_sha256, NID_sha256, md_sha256,
     EVP_PKEY_RSA_PSS, slot_rsa_pss, NID_undef, NID_undef},
    {"rsa_pss_pss_sha384", TLSEXT_SIGALG_rsa_pss_pss_sha384, NID_sha384, md_sha384,
     EVP_PKEY_RSA_PSS, slot_rsa_pss, NID_undef, NID_undef},
    {"rsa_pss_pss_sha512", TLSEXT_SIGALG_rsa_pss_pss_sha512, NID_sha512, md_sha512,
     EVP_PKEY_RSA_PSS, slot_rsa_pss, NID_undef, NID_undef},
    {"rsa_pkcs1_sha256", TLSEXT_SIGALG_rsa_pkcs1_sha256, NID_sha256, md_sha256, EVP_PKEY_RSA,
     slot_rsa, NID_sha256WithRSAEncryption, NID_undef},
    {"rsa_pkcs1_sha384", TLSEXT_SIGALG_rsa_pkcs1_sha384, NID_sha384, md_sha384, EVP_PKEY_RSA,
     slot_rsa, NID_sha384WithRSAEncryption, NID_undef},
    {"rsa_pkcs1_sha512", TLSEXT_SIGALG_rsa_pkcs1_sha512, NID_sha512, md_sha512, EVP_PKEY_RSA,
     slot_rsa, NID_sha512WithRSAEncryption, NID_undef},
    {"rsa_pkcs1_sha224", TLSEXT_SIGALG_rsa_pkcs1_sha224, NID_sha224, md_sha224, EVP_PKEY_RSA,
     slot_rsa, NID_sha224WithRSAEncryption, NID_undef},
    {"rsa_pkcs1_sha1", TLSEXT_SIGALG_rsa_pkcs1_sha1, NID_sha1, md_sha1, EVP_PKEY_RSA, slot_rsa,
     NID_sha1WithRSAEncryption, NID_undef},
    {nullptr, TLSEXT_SIGALG_dsa_sha256, NID_sha256, md_sha256, EVP_PKEY_DSA, slot_dsa,
     NID_dsa_with_SHA256, NID_undef},
    {nullptr, TLSEXT_SIGALG_dsa_sha384, NID_sha384, md_sha384, EVP_PKEY_DSA, slot_dsa, NID_undef,
     NID_undef},
    {nullptr, TLSEXT_SIGALG_dsa_sha512, NID_sha512, md_sha512, EVP_PKEY_DSA, slot_dsa, NID_undef,
     NID_undef},
    {nullptr, TLSEXT_SIGALG_dsa_sha224, NID_sha224, md_sha224, EVP_PKEY_DSA, slot_dsa, NID_undef,
     NID_undef},
    {nullptr, TLSEXT_SIGALG_dsa_sha1, NID_sha1, md_sha1, EVP_PKEY_DSA, slot_dsa, NID_dsaWithSHA1,
     NID_undef},
    {nullptr, TLSEXT_SIGALG_gostr34102012_256_gostr34112012_256,
     NID_GOST_R_34_11_2012_with_256_bit_hash, md_gost12_256,
     NID_GOST_R_34_10_2012_with_256_bit_modulus, slot_gost12_256, NID_undef, NID_undef},
    {nullptr, TLSEXT_SIGALG_gostr34102012_512_gostr34112012_512,
     NID_GOST_R_34_11_2012_with_512_bit_hash, md_gost12_512,
     NID_GOST_R_34_10_2012_with_512_bit_modulus, slot_gost12_512, NID_undef, NID_undef},
    {nullptr, TLSEXT_SIGALG_gostr34102001_gostr3411, NID_GOST_R_34_11_94, md_gost94,
     NID_GOST_R_34_10_2001, slot_gost01, NID_undef, NID_undef},
}};

// The RSA signature over MD5 and SHA-1 together, as used before TLS 1.2, which has no code point
// on the wire. Its sigalg is 0, a value that tls1_lookup_sigalg refuses, so a search cannot find
// this row.
constexpr SIGALG_LOOKUP legacy_rsa_sigalg{
    "rsa_pkcs1_md5_sha1", 0, NID_md5_sha1, md_md5_sha1, EVP_PKEY_RSA, slot_rsa, NID_undef,
    NID_undef};

// The default scheme of each key slot, 0 where the slot has none.
constexpr std::array<std::uint16_t, SSL_PKEY_NUM> tls_default_sigalg{{
    TLSEXT_SIGALG_rsa_pkcs1_sha1, 0, TLSEXT_SIGALG_dsa_sha1, TLSEXT_SIGALG_ecdsa_sha1,
    TLSEXT_SIGALG_gostr34102001_gostr3411, TLSEXT_SIGALG_gostr34102012_256_gostr34112012_256,
    TLSEXT_SIGALG_gostr34102012_512_gostr34112012_512, 0, 0}};

// Holds the same 26 schemes as the lookup table in another order, for example with the rsa_pss_pss
// entries ahead of the rsa_pss_rsae ones. A code point added here needs a row in the table too, or
// tls1_lookup_sigalg returns null for it.
constexpr std::array<std::uint16_t, 26> tls12_sigalgs{{
    TLSEXT_SIGALG_ecdsa_secp256r1_sha256,
    TLSEXT_SIGALG_ecdsa_secp384r1_sha384,
    TLSEXT_SIGALG_ecdsa_secp521r1_sha512,
    TLSEXT_SIGALG_ed25519,
    TLSEXT_SIGALG_ed448,
    TLSEXT_SIGALG_rsa_pss_pss_sha256,
    TLSEXT_SIGALG_rsa_pss_pss_sha384,
    TLSEXT_SIGALG_rsa_pss_pss_sha512,
    TLSEXT_SIGALG_rsa_pss_rsae_sha256,
    TLSEXT_SIGALG_rsa_pss_rsae_sha384,
    TLSEXT_SIGALG_rsa_pss_rsae_sha512,
    TLSEXT_SIGALG_rsa_pkcs1_sha256,
    TLSEXT_SIGALG_rsa_pkcs1_sha384,
    TLSEXT_SIGALG_rsa_pkcs1_sha512,
    TLSEXT_SIGALG_ecdsa_sha224,
    TLSEXT_SIGALG_ecdsa_sha1,
    TLSEXT_SIGALG_rsa_pkcs1_sha224,
    TLSEXT_SIGALG_rsa_pkcs1_sha1,
    TLSEXT_SIGALG_dsa_sha224,
    TLSEXT_SIGALG_dsa_sha1,
    TLSEXT_SIGALG_dsa_sha256,
    TLSEXT_SIGALG_dsa_sha384,
    TLSEXT_SIGALG_dsa_sha512,
    TLSEXT_SIGALG_gostr34102012_256_gostr34112012_256,
    TLSEXT_SIGALG_gostr34102012_512_gostr34112012_512,
    TLSEXT_SIGALG_gostr34102001_gostr3411,
}};

// Suite B: the two-entry list and its one-entry suffix.
constexpr std::array<std::uint16_t, 2> suiteb_sigalgs{
    {TLSEXT_SIGALG_ecdsa_secp256r1_sha256, TLSEXT_SIGALG_ecdsa_secp384r1_sha384}};

}  // namespace

std::span<const SIGALG_LOOKUP> tls_sigalg_rows() { return sigalg_lookup_tbl; }

std::span<const std::uint16_t> tls_default_sigalgs() { return tls12_sigalgs; }

// Compares the whole value and does not test single bits, so the caller must mask off unrelated
// flags first. A value that equals none of the three cases gives an empty span.
std::span<const std::uint16_t> tls_suiteb_sigalgs(std::uint32_t suiteb_flags) {
  switch (suiteb_flags) {
    case SSL_CERT_FLAG_SUITEB_128_LOS: return suiteb_sigalgs;
    case SSL_CERT_FLAG_SUITEB_128_LOS_ONLY: return std::span(suiteb_sigalgs).first(1);
    // Leaves P-384 with SHA-384, as first(1) above leaves P-256 with SHA-256. Both slices rest on
    // the order of the two entries; swapping them would exchange the answers.
    case SSL_CERT_FLAG_SUITEB_192_LOS: return std::span(suiteb_sigalgs).last(1);
    default: return {};
  }
}

// A slot beyond the array gives the same 0 as a slot without a default, so the caller needs no
// bounds check but cannot tell the two apart.
std::uint16_t tls_slot_default_sigalg(std::size_t slot) {
  return slot < tls_default_sigalg.size() ? tls_default_sigalg[slot] : 0;
}

// Scans the table from the top and returns a pointer to the static row, which stays valid for the
// life of the program. Null means that the scheme is unknown.
extern "C" const SIGALG_LOOKUP* tls1_lookup_sigalg(std::uint16_t sigalg) {
  // Zero stands for no scheme, as in tls_slot_default_sigalg, so a missing default can be passed
  // straight in and comes out as null.
  if (sigalg == 0) return nullptr;
  for (const SIGALG_LOOKUP& lu : sigalg_lookup_tbl)
    if (lu.sigalg == sigalg) return &lu;
  return nullptr;
}

// Never null, and the same address on each call.
extern "C" const SIGALG_LOOKUP* tls1_legacy_rsa_sigalg(void) { return &legacy_rsa_sigalg; }

// Success with a null digest is a valid outcome: Ed25519 and Ed448 have no separate hash, so the
// result is 1 and *pmd becomes null. Failure returns 0 and leaves *pmd as it was. Callers must
// look at the return value first and at the digest second.
extern "C" int tls1_lookup_md(const SIGALG_LOOKUP* lu, const EVP_MD** pmd) {
  if (lu == nullptr) return 0;
  const EVP_MD* md = nullptr;
  if (lu->hash != NID_undef) {
    md = ssl_digest_by_index(lu->hash_idx);
    // A row that names a hash but gets no digest for its index fails, unlike a row that names no
    // hash.
    if (md == nullptr) return 0;
  }
  // pmd may be null when the caller just asks whether the scheme's digest can be had.
  if (pmd != nullptr) *pmd = md;
  return 1;
}

extern "C" int sigalg_security_bits(const SIGALG_LOOKUP* lu) {
  const EVP_MD* md = nullptr;
  if (!tls1_lookup_md(lu, &md)) return 0;
  // Half the digest's length in bits, the usual measure of collision strength. SHA-256 gives 32 *
  // 4 = 128 and SHA-384 gives 48 * 4 = 192.
  if (md != nullptr) return EVP_MD_size(md) * 4;
  // Schemes without a separate digest: the curve's strength.
  if (lu->sigalg == TLSEXT_SIGALG_ed25519) return 128;
  if (lu->sigalg == TLSEXT_SIGALG_ed448) return 224;
  // A row with no digest and neither of the two curves counts as having no strength, the same
  // answer as for a failed lookup.
  return 0;
}
