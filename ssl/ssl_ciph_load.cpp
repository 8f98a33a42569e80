// The cipher and digest records of the suites, loaded once per opener at
// start-up, with the masks of the algorithms this build lacks.
#include <array>

#include "frame/opener_data.h"
#include "ssl/cert_local.h"
#include "ssl/ssl_ciph_nids.h"
#include "ssl/ssl_cipher_local.h"
#include "tolvane/engine.h"
#include "tolvane/evp.h"

namespace {

using cipher_records = std::array<const EVP_CIPHER*, SSL_ENC_NUM_IDX>;
using digest_records = std::array<const EVP_MD*, SSL_MD_NUM_IDX>;
using mac_types = std::array<int, SSL_MD_NUM_IDX>;
using mac_sizes = std::array<std::size_t, SSL_MD_NUM_IDX>;

// Slot i belongs to row i of ssl_cipher_table. It stays null for the SSL_eNULL row and for a
// cipher the library lacks.
OPENER_GLOBAL(cipher_records, ssl_cipher_methods, cipher_records{});
OPENER_GLOBAL(digest_records, ssl_digest_methods, digest_records{});
// The HMAC key type, except for the GOST MACs (found at loading) and the
// digests that are never a suite's MAC.
OPENER_GLOBAL(mac_types, ssl_mac_pkey_id,
              mac_types{{NID_hmac, NID_hmac, NID_hmac, NID_undef, NID_hmac, NID_hmac, NID_hmac,
                         NID_undef, NID_hmac, NID_undef, NID_undef, NID_undef}});
// The digest's output size for rows whose digest was found; the two GOST MACs get a fixed 32
// instead when their key method exists.
OPENER_GLOBAL(mac_sizes, ssl_mac_secret_size, mac_sizes{});
// Bits of missing algorithms, rebuilt by ssl_load_suite_algorithms and handed out by copy.
OPENER_GLOBAL(ssl_disabled_masks, disabled_masks, ssl_disabled_masks{});

// The key type of a public-key method found by name, or 0.
int pkey_type_by_name(const char* name) {
  ENGINE* engine = nullptr;
  int type = NID_undef;
  const EVP_PKEY_ASN1_METHOD* ameth = EVP_PKEY_asn1_find_str(&engine, name, -1);
  // A missing method leaves type at NID_undef; a failed query sets it back in case it was partly
  // filled.
  if (ameth != nullptr &&
      EVP_PKEY_asn1_get0_info(&type, nullptr, nullptr, nullptr, nullptr, ameth) <= 0) {
    type = NID_undef;
  }
  // The engine is released only after the method has been read, as the method may belong to it.
  if (engine != nullptr) ENGINE_finish(engine);
  return type;
}

}  // namespace

// Fills the records and rebuilds the disabled masks from zero, so bits from an earlier run don't
// linger. Returns 0 when a digest reports a negative size or when MD5 or SHA1 is missing; any
// other gap just disables the suites that need it.
int ssl_load_suite_algorithms() {
  ssl_disabled_masks& off = *disabled_masks;
  off.enc = 0;
  ssl_sort_suite_tables();
  for (std::size_t i = 0; i < ssl_cipher_table.size(); ++i) {
    const ssl_mask_nid& row = ssl_cipher_table[i];
    // Without this skip the null cipher would look missing and its suites would be disabled.
    if (row.nid == NID_undef) continue;
    const EVP_CIPHER* cipher = EVP_get_cipherbynid(row.nid);
    (*ssl_cipher_methods)[i] = cipher;
    if (cipher == nullptr) off.enc |= row.mask;
  }

  off.mac = 0;
  for (std::size_t i = 0; i < ssl_digest_table.size(); ++i) {
    const ssl_mask_nid& row = ssl_digest_table[i];
    const EVP_MD* md = EVP_get_digestbynid(row.nid);
    (*ssl_digest_methods)[i] = md;
    if (md == nullptr) {
      // The last three digest rows have mask 0, so their absence disables nothing.
      off.mac |= row.mask;
    } else {
      const int size = EVP_MD_size(md);
      if (size < 0) return 0;
      (*ssl_mac_secret_size)[i] = static_cast<std::size_t>(size);
    }
  }
  if ((*ssl_digest_methods)[SSL_MD_MD5_IDX] == nullptr ||
      (*ssl_digest_methods)[SSL_MD_SHA1_IDX] == nullptr) {
    return 0;
  }

  off.kx = 0;
  off.auth = 0;
  const auto gost_mac = [&](const char* name, int idx, std::uint32_t mask) {
    const int type = pkey_type_by_name(name);
    (*ssl_mac_pkey_id)[static_cast<std::size_t>(idx)] = type;
    // The MAC key method decides here: without it the MAC's bit is disabled even if its digest was
    // found above.
    if (type != NID_undef) {
      (*ssl_mac_secret_size)[static_cast<std::size_t>(idx)] = 32;
    } else {
      off.mac |= mask;
    }
  };
  gost_mac("gost-mac", SSL_MD_GOST89MAC_IDX, SSL_GOST89MAC);
  gost_mac("gost-mac-12", SSL_MD_GOST89MAC12_IDX, SSL_GOST89MAC12);
  // Losing gost2001 turns off both GOST auth kinds, while losing either 2012 method turns off just
  // SSL_aGOST12.
  if (pkey_type_by_name("gost2001") == NID_undef) off.auth |= SSL_aGOST01 | SSL_aGOST12;
  if (pkey_type_by_name("gost2012_256") == NID_undef) off.auth |= SSL_aGOST12;
  if (pkey_type_by_name("gost2012_512") == NID_undef) off.auth |= SSL_aGOST12;
  // GOST key exchange goes only when no GOST authentication is left. With just gost2012_256
  // missing, SSL_aGOST01 still works and SSL_kGOST stays.
  if ((off.auth & (SSL_aGOST01 | SSL_aGOST12)) == (SSL_aGOST01 | SSL_aGOST12)) {
    off.kx |= SSL_kGOST;
  }
  return 1;
}

ssl_disabled_masks ssl_suite_disabled_masks() { return *disabled_masks; }

const EVP_MD* ssl_md(int idx) {
  // Covers the -1 of a failed row search as well as indexes past the table.
  if (idx < 0 || idx >= SSL_MD_NUM_IDX) return nullptr;
  return (*ssl_digest_methods)[static_cast<std::size_t>(idx)];
}

const EVP_MD* ssl_handshake_md(std::uint32_t digest_flags) {
  return ssl_md(static_cast<int>(digest_flags & SSL_HANDSHAKE_MAC_MASK));
}

// One flags word holds two digest indexes: the handshake digest in the low bits and the PRF digest
// TLS1_PRF_DGST_SHIFT bits higher, both cut out with the same mask.
const EVP_MD* ssl_prf_md(std::uint32_t digest_flags) {
  return ssl_md(static_cast<int>((digest_flags >> TLS1_PRF_DGST_SHIFT) & SSL_HANDSHAKE_MAC_MASK));
}

int ssl_auth_type_disabled(std::size_t slot) {
  const SSL_CERT_LOOKUP* row = ssl_cert_lookup_by_idx(slot);
  // A slot without a certificate type counts as disabled.
  if (row == nullptr) return 1;
  return (disabled_masks->auth & row->amask) != 0 ? 1 : 0;
}

// The index is not checked, here or in the two accessors below, so it has to be a row number
// already known to be valid.
const EVP_CIPHER* ssl_suite_cipher_record(std::size_t idx) { return (*ssl_cipher_methods)[idx]; }

std::size_t ssl_suite_mac_secret_size(std::size_t idx) { return (*ssl_mac_secret_size)[idx]; }

int ssl_suite_mac_pkey_type(std::size_t idx) { return (*ssl_mac_pkey_id)[idx]; }
