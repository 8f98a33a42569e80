// The group table and the lists a connection offers: its groups and its
// point formats, with the Suite B restrictions.
#include <array>

#include "ssl/t1_groups_local.h"
#include "ssl/t1_groups_suiteb.h"
#include "tolvane/ec.h"
#include "tolvane/objects.h"

namespace {

// Row i holds group id i + 1.
constexpr std::array<TLS_GROUP_INFO, TLS_GROUP_COUNT> group_table{{
    {NID_sect163k1, 80, TLS_CURVE_CHAR2},
    {NID_sect163r1, 80, TLS_CURVE_CHAR2},
    {NID_sect163r2, 80, TLS_CURVE_CHAR2},
    {NID_sect193r1, 80, TLS_CURVE_CHAR2},
    {NID_sect193r2, 80, TLS_CURVE_CHAR2},
    {NID_sect233k1, 112, TLS_CURVE_CHAR2},
    {NID_sect233r1, 112, TLS_CURVE_CHAR2},
    {NID_sect239k1, 112, TLS_CURVE_CHAR2},
    {NID_sect283k1, 128, TLS_CURVE_CHAR2},
    {NID_sect283r1, 128, TLS_CURVE_CHAR2},
    {NID_sect409k1, 192, TLS_CURVE_CHAR2},
    {NID_sect409r1, 192, TLS_CURVE_CHAR2},
    {NID_sect571k1, 256, TLS_CURVE_CHAR2},
    {NID_sect571r1, 256, TLS_CURVE_CHAR2},
    {NID_secp160k1, 80, TLS_CURVE_PRIME},
    {NID_secp160r1, 80, TLS_CURVE_PRIME},
    {NID_secp160r2, 80, TLS_CURVE_PRIME},
    {NID_secp192k1, 80, TLS_CURVE_PRIME},
    {NID_prime192v1, 80, TLS_CURVE_PRIME},
    {NID_secp224k1, 112, TLS_CURVE_PRIME},
    {NID_secp224r1, 112, TLS_CURVE_PRIME},
    {NID_secp256k1, 128, TLS_CURVE_PRIME},
    {NID_prime256v1, 128, TLS_CURVE_PRIME},
    {NID_secp384r1, 192, TLS_CURVE_PRIME},
    {NID_secp521r1, 256, TLS_CURVE_PRIME},
    {NID_brainpoolP256r1, 128, TLS_CURVE_PRIME},
    {NID_brainpoolP384r1, 192, TLS_CURVE_PRIME},
    {NID_brainpoolP512r1, 256, TLS_CURVE_PRIME},
    {NID_X25519, 128, TLS_CURVE_CUSTOM},
    {NID_X448, 224, TLS_CURVE_CUSTOM},
}};

// Must equal the row's position in group_table counted from 1; moving a row changes the id that
// goes on the wire.
constexpr std::uint16_t x25519_id = 29;
constexpr std::uint16_t x448_id = 30;

// Handed out in exactly this order when neither Suite B nor a configured list applies. It is not
// sorted by id or strength: P-521 stands before P-384.
constexpr std::array<std::uint16_t, 5> default_groups{
    x25519_id, tls_group_p256, x448_id, tls_group_p521, tls_group_p384};

// {P-256, P-384}; its suffix is the 192-bit list.
constexpr std::array<std::uint16_t, 2> suiteb_groups{tls_group_p256, tls_group_p384};

// Suite B offers the first two.
constexpr std::array<unsigned char, 3> default_formats{
    TLSEXT_ECPOINTFORMAT_uncompressed, TLSEXT_ECPOINTFORMAT_ansiX962_compressed_prime,
    TLSEXT_ECPOINTFORMAT_ansiX962_compressed_char2};

}  // namespace

// Hands out a pointer into the constant table, so the caller neither frees nor changes it. Id 23
// reads index 22, the prime256v1 row; the range test keeps id 0 from wrapping the index.
extern "C" const TLS_GROUP_INFO* tls1_group_id_lookup(std::uint16_t group_id) {
  if (group_id < 1 || group_id > group_table.size()) return nullptr;
  return &group_table[group_id - 1];
}

// Inverse of tls1_group_id_lookup by linear search: NID_X25519 is found at index 28 and gives 29.
// Since ids start at 1, 0 is free to mean "not found".
extern "C" std::uint16_t tls1_nid2group_id(int nid) {
  for (std::size_t i = 0; i < group_table.size(); ++i) {
    if (group_table[i].nid == nid) return static_cast<std::uint16_t>(i + 1);
  }
  return 0;
}

extern "C" std::uint16_t tls1_get_group_id(EVP_PKEY* pkey) {
  // X25519 and X448 keys have their own key types, so they give 0 here although the table has rows
  // for them.
  if (pkey == nullptr || EVP_PKEY_id(pkey) != EVP_PKEY_EC) return 0;
  // Both get0 calls lend pointers still owned by the key, so nothing is released here.
  const EC_GROUP* group = EC_KEY_get0_group(EVP_PKEY_get0_EC_KEY(pkey));
  if (group == nullptr) return 0;
  const int nid = EC_GROUP_get_curve_name(group);
  // A curve that has a name but no table row also ends as 0.
  return nid == NID_undef ? 0 : tls1_nid2group_id(nid);
}

// The pointer handed out refers to static data or to the connection's own array. The caller must
// not free it or write through it.
extern "C" void tls1_get_supported_groups(SSL* s, const std::uint16_t** pgroups,
                                          std::size_t* pgroupslen) {
  // The case is chosen by the exact combination of the Suite B bits. A match returns before the
  // configured list is looked at, so Suite B overrides whatever groups the application set.
  switch (tls1_suiteb(s)) {
    case SSL_CERT_FLAG_SUITEB_128_LOS:
      *pgroups = suiteb_groups.data();
      *pgroupslen = 2;
      return;
    case SSL_CERT_FLAG_SUITEB_128_LOS_ONLY:
      *pgroups = suiteb_groups.data();
      *pgroupslen = 1;
      return;
    // Starting one element in leaves P-384 alone, which is why suiteb_groups must keep P-256
    // first.
    case SSL_CERT_FLAG_SUITEB_192_LOS:
      *pgroups = suiteb_groups.data() + 1;
      *pgroupslen = 1;
      return;
    default:
      break;
  }
  if (s->ext.supportedgroups == nullptr) {
    *pgroups = default_groups.data();
    *pgroupslen = default_groups.size();
  } else {
    *pgroups = s->ext.supportedgroups;
    *pgroupslen = s->ext.supportedgroups_len;
  }
}

// Unlike the connection's own list there is no default to fall back on, so a caller has to go by
// the count before reading the pointer.
extern "C" void tls1_get_peer_groups(SSL* s, const std::uint16_t** pgroups,
                                     std::size_t* pgroupslen) {
  *pgroups = s->ext.peer_supportedgroups;
  *pgroupslen = s->ext.peer_supportedgroups_len;
}

extern "C" void tls1_get_formatlist(SSL* s, const unsigned char** pformats,
                                    std::size_t* num_formats) {
  // A configured format list wins even in Suite B mode; the mode only shortens the default. There
  // the count of 2 cuts off the last entry, compressed points on characteristic-2 curves, as both
  // Suite B groups are prime curves.
  if (s->ext.ecpointformats != nullptr) {
    *pformats = s->ext.ecpointformats;
    *num_formats = s->ext.ecpointformats_len;
    return;
  }
  *pformats = default_formats.data();
  *num_formats = tls1_suiteb(s) != 0 ? 2 : default_formats.size();
}
