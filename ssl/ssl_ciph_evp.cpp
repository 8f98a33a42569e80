// What the record layer installs for a suite: its cipher, MAC digest, MAC
// key type and secret size (or a combined cipher), and its record overhead.
#include "ssl/ssl_ciph_nids.h"
#include "ssl/ssl_cipher_local.h"
#include "tolvane/evp.h"

namespace {

// Combined MAC-then-encrypt ciphers, used when one is registered.
struct stitched_cipher {
  std::uint32_t enc;
  std::uint32_t mac;
  const char* name;
};
// Each (enc, mac) pair occurs once, which lets the search stop at its first match.
constexpr stitched_cipher stitched_ciphers[] = {
    {SSL_RC4, SSL_MD5, "RC4-HMAC-MD5"},
    {SSL_AES128, SSL_SHA1, "AES-128-CBC-HMAC-SHA1"},
    {SSL_AES256, SSL_SHA1, "AES-256-CBC-HMAC-SHA1"},
    {SSL_AES128, SSL_SHA256, "AES-128-CBC-HMAC-SHA256"},
    {SSL_AES256, SSL_SHA256, "AES-256-CBC-HMAC-SHA256"},
};

}  // namespace

// Returns 1 when the outputs can be used and 0 otherwise; on 0 some outputs may already have been
// written. The order is compression, cipher, digest, checks, and last the swap to a combined
// cipher.
int ssl_suite_algorithms(const SSL_CIPHER* suite, int version, int comp_id, const EVP_CIPHER** enc,
                         const EVP_MD** md, int* mac_pkey_type, std::size_t* mac_secret_size,
                         SSL_COMP** comp, int use_etm) {
  if (suite == nullptr) return 0;
  if (comp != nullptr) {
    *comp = nullptr;
    if (ssl_load_compression_methods()) {
      *comp = ssl_comp_find_by_id(SSL_COMP_get_compression_methods(), comp_id);
    }
    // A caller that wants just the compression method passes null for both enc and md; passing
    // null for one of them is refused below.
    if (enc == nullptr && md == nullptr) return 1;
  }
  if (enc == nullptr || md == nullptr) return 0;

  const int enc_row = ssl_mask_row(ssl_cipher_table, suite->enc_mask);
  // The SSL_eNULL row has no identifier, so loading leaves its record null; the null cipher has to
  // come from EVP_enc_null() or these suites would fail the check below.
  if (enc_row < 0) {
    *enc = nullptr;
  } else if (ssl_cipher_table[static_cast<std::size_t>(enc_row)].mask == SSL_eNULL) {
    *enc = EVP_enc_null();
  } else {
    *enc = ssl_suite_cipher_record(static_cast<std::size_t>(enc_row));
  }

  const int mac_row = ssl_mask_row(ssl_digest_table, suite->mac_mask);
  const bool aead = (suite->mac_mask & SSL_AEAD) != 0;
  int pkey_type = NID_undef;
  // SSL_AEAD has no row in the digest table, so an AEAD suite lands here with no digest and a
  // secret size of 0.
  if (mac_row < 0) {
    *md = nullptr;
    if (mac_secret_size != nullptr) *mac_secret_size = 0;
  } else {
    const auto row = static_cast<std::size_t>(mac_row);
    *md = ssl_md(mac_row);
    pkey_type = ssl_suite_mac_pkey_type(row);
    if (mac_secret_size != nullptr) *mac_secret_size = ssl_suite_mac_secret_size(row);
  }
  if (mac_pkey_type != nullptr) *mac_pkey_type = pkey_type;

  if (*enc == nullptr) return 0;
  // Going without a digest is accepted only if the cipher itself authenticates.
  if (*md == nullptr && (EVP_CIPHER_flags(*enc) & EVP_CIPH_FLAG_AEAD_CIPHER) == 0) return 0;
  // Catches a digest row that has no MAC key type, such as a GOST MAC whose key method was not
  // found at loading.
  if (!aead && pkey_type == NID_undef) return 0;

  // Combined ciphers are for MAC-then-encrypt in TLS 1.0 and up. 0x300 fails the last test, and
  // DTLS fails the middle one, as 0xFEFD >> 8 is 0xFE.
  if (use_etm || (version >> 8) != 3 || version < 0x301) return 1;
  for (const stitched_cipher& s : stitched_ciphers) {
    if (suite->enc_mask != s.enc || suite->mac_mask != s.mac) continue;
    // If the name isn't registered, the separate cipher and digest chosen above stay. After a swap
    // md is null but the key type and secret size remain: AES128 with SHA1 still reports NID_hmac
    // and 20 bytes.
    if (const EVP_CIPHER* combined = EVP_get_cipherbyname(s.name)) {
      *enc = combined;
      *md = nullptr;
    }
    break;
  }
  return 1;
}

// The outputs are written only on success. For AES-128-CBC with SHA1 they are mac 20, internal 1,
// block 16 and external 16 (the IV).
int ssl_suite_overhead(const SSL_CIPHER* suite, std::size_t* mac_overhead,
                       std::size_t* int_overhead, std::size_t* blocksize,
                       std::size_t* ext_overhead) {
  std::size_t mac = 0;
  std::size_t in = 0;
  std::size_t block = 0;
  std::size_t out = 0;
  if ((suite->enc_mask & (SSL_AESGCM | SSL_ARIAGCM | SSL_AES128CCM | SSL_AES256CCM)) != 0) {
    out = 8 + 16;  // explicit nonce and tag
  } else if ((suite->enc_mask & (SSL_AES128CCM8 | SSL_AES256CCM8 | SSL_CHACHA20POLY1305)) != 0) {
    // CCM8 has an 8-byte explicit nonce and an 8-byte tag; ChaCha20-Poly1305 sends no nonce and
    // has a 16-byte tag. Both must be matched before the general AEAD test, which gives up.
    out = 16;
  } else if ((suite->mac_mask & SSL_AEAD) != 0) {
    return 0;
  } else {
    const int mac_row = ssl_mask_row(ssl_digest_table, suite->mac_mask);
    const EVP_MD* md = mac_row < 0 ? nullptr : ssl_md(mac_row);
    if (md == nullptr) return 0;
    mac = static_cast<std::size_t>(EVP_MD_size(md));
    // A suite without encryption adds just its MAC, so the other three values stay 0.
    if (suite->enc_mask != SSL_eNULL) {
      const int enc_row = ssl_mask_row(ssl_cipher_table, suite->enc_mask);
      const EVP_CIPHER* cipher =
          enc_row < 0 ? nullptr : ssl_suite_cipher_record(static_cast<std::size_t>(enc_row));
      // The padding and IV figures below hold for CBC, so a stream cipher such as RC4 is refused.
      if (cipher == nullptr || EVP_CIPHER_mode(cipher) != EVP_CIPH_CBC_MODE) return 0;
      in = 1;  // the padding-length byte
      out = static_cast<std::size_t>(EVP_CIPHER_iv_length(cipher));
      block = static_cast<std::size_t>(EVP_CIPHER_block_size(cipher));
    }
  }
  *mac_overhead = mac;
  *int_overhead = in;
  *blocksize = block;
  *ext_overhead = out;
  return 1;
}
