// The constant key-slot table: key type and authentication bit of each
// slot of the certificate holder.
#include <array>

#include "ssl/cert_local.h"
#include "ssl/ssl_cipher_local.h"
#include "tolvane/objects.h"

namespace {

// Links key types to the certificate holder's slots. A row's position is its slot index, so the
// rows must stay in the order of the holder's slots. The lookup by key reads the key's NID and
// goes through the lookup by NID, while the lookup by index reads a row directly.
constexpr std::array<SSL_CERT_LOOKUP, SSL_PKEY_NUM> ssl_cert_info = {{
    {NID_rsaEncryption, SSL_aRSA},
    {NID_rsassaPss, SSL_aRSA},
    {NID_dsaEncryption, SSL_aDSS},
    {NID_id_ecPublicKey, SSL_aECDSA},
    {NID_GOST_R_34_10_2001, SSL_aGOST01},
    {NID_GOST_R_34_10_2012_with_256_bit_modulus, SSL_aGOST12},
    {NID_GOST_R_34_10_2012_with_512_bit_modulus, SSL_aGOST12},
    {NID_ED25519, SSL_aECDSA},
    {NID_ED448, SSL_aECDSA},
}};

}  // namespace

extern "C" {

// Writes *pidx only on a match, so a caller must check for 1 before reading it.
int ssl_cert_lookup_by_nid(int nid, std::size_t* pidx) {
  for (std::size_t i = 0; i < ssl_cert_info.size(); ++i) {
    if (ssl_cert_info[i].nid == nid) {
      *pidx = i;
      return 1;
    }
  }
  return 0;
}

const SSL_CERT_LOOKUP* ssl_cert_lookup_by_pkey(const EVP_PKEY* pk, std::size_t* pidx) {
  const int nid = EVP_PKEY_id(pk);
  std::size_t tmpidx = 0;
  if (nid == NID_undef) return nullptr;
  // The NID lookup writes through its pointer on a match, so a null pidx is replaced by the local
  // index.
  if (!ssl_cert_lookup_by_nid(nid, pidx != nullptr ? pidx : &tmpidx)) return nullptr;
  return &ssl_cert_info[pidx != nullptr ? *pidx : tmpidx];
}

const SSL_CERT_LOOKUP* ssl_cert_lookup_by_idx(std::size_t idx) {
  if (idx >= ssl_cert_info.size()) return nullptr;
  return &ssl_cert_info[idx];
}

}  // extern "C"
