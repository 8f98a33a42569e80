// Supported groups: the table of the named groups this library knows, the
// default and Suite B lists, the setters of a group list and the checks that
// an EC key or certificate fits both sides' groups and point formats.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ssl/ssl_local.h"
#include "tolvane/evp.h"
#include "tolvane/x509.h"

// One row of the group table; the row number (from 1) is the group's code
// point on the wire.
struct tls_group_info_st {
  int nid;              // curve object
  int secbits;          // security bits
  std::uint16_t flags;  // kind, in the low two bits
};
typedef struct tls_group_info_st TLS_GROUP_INFO;

inline constexpr std::uint16_t TLS_CURVE_TYPE = 0x3;
inline constexpr std::uint16_t TLS_CURVE_PRIME = 0x0;
inline constexpr std::uint16_t TLS_CURVE_CHAR2 = 0x1;
inline constexpr std::uint16_t TLS_CURVE_CUSTOM = 0x2;

inline constexpr std::size_t TLS_GROUP_COUNT = 30;

// Point formats of the ec_point_formats extension.
inline constexpr unsigned char TLSEXT_ECPOINTFORMAT_uncompressed = 0;
inline constexpr unsigned char TLSEXT_ECPOINTFORMAT_ansiX962_compressed_prime = 1;
inline constexpr unsigned char TLSEXT_ECPOINTFORMAT_ansiX962_compressed_char2 = 2;

// The element collector of a group list string: at most one NID per group.
struct tls_group_accumulator {
  std::size_t nidcnt;
  int nid_arr[TLS_GROUP_COUNT];
};

extern "C" {

// The row of a group id; none for 0 and ids above the table.
const TLS_GROUP_INFO* tls1_group_id_lookup(std::uint16_t group_id);
// The group id of a curve NID, 0 when no row has it.
std::uint16_t tls1_nid2group_id(int nid);
// The group id of an EC key's named curve; 0 for other keys and explicit
// curves.
std::uint16_t tls1_get_group_id(EVP_PKEY* pkey);

// The connection's own group list (Suite B lists first, then its own list,
// then the default list).
void tls1_get_supported_groups(SSL* s, const std::uint16_t** pgroups, std::size_t* pgroupslen);
// The groups the peer sent (count 0 when none).
void tls1_get_peer_groups(SSL* s, const std::uint16_t** pgroups, std::size_t* pgroupslen);

// Whether the security callback allows the group under operation op.
int tls_curve_allowed(SSL* s, std::uint16_t curve, int op);
// Server side: the nmatch-th shared group (from 0), -1 for the count of
// shared groups, -2 for the group to use; 0 when there is none.
std::uint16_t tls1_shared_group(SSL* s, int nmatch);

// Replace *pext by a list built from NIDs or from a ':'-separated string; on
// failure the old list stays. The string form without pext only validates.
int tls1_set_groups(std::uint16_t** pext, std::size_t* pextlen, int* groups,
                    std::size_t ngroups);
int tls1_set_groups_list(std::uint16_t** pext, std::size_t* pextlen, const char* str);
// One element of a group list string into the accumulator arg.
int tls1_parse_group_name(const char* elem, int len, void* arg);

// The connection's own point formats.
void tls1_get_formatlist(SSL* s, const unsigned char** pformats, std::size_t* num_formats);
// Whether the peer accepts the point format of an EC key.
int tls1_check_pkey_comp(SSL* s, EVP_PKEY* pkey);
// Whether a group may be used on this connection.
int tls1_check_group_id(SSL* s, std::uint16_t group_id, int check_own_groups);
// Group, point format and (with check_ee_md) the Suite B signature rule of a
// certificate's EC key.
int tls1_check_cert_param(SSL* s, X509* x, int check_ee_md);
// Whether an ephemeral EC key can be made for the suite cid.
int tls1_check_ec_tmp_key(SSL* s, unsigned long cid);

}  // extern "C"
