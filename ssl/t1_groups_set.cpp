// Setting a group list from curve NIDs or from a list string such as
// "P-256:X25519". A failure leaves the old list as it was.
#include <cstring>

#include "crypto/err/err_raise.h"
#include "ssl/t1_groups_local.h"
#include "tolvane/conf.h"
#include "tolvane/ec.h"
#include "tolvane/objects.h"

namespace {

// Turns curve NIDs or names into a newly allocated array of group ids, and swaps it in only after
// every entry has passed. For a string, CONF_parse_list feeds the elements to
// tls1_parse_group_name, which gathers NIDs in an accumulator on the stack; tls1_set_groups then
// maps them to ids. A name may thus resolve to a NID and still be refused later because the group
// table has no row for it.
constexpr const char* source_path = "ssl/t1_groups_set";

// Longest element of a list string, terminator included.
constexpr int group_name_max = 20;

}  // namespace

extern "C" int tls1_set_groups(std::uint16_t** pext, std::size_t* pextlen, int* groups,
                               std::size_t ngroups) {
  if (ngroups == 0) {
    err_raise(ERR_LIB_SSL, SSL_F_TLS1_SET_GROUPS, SSL_R_BAD_LENGTH, source_path);
    return 0;
  }
  auto* list = static_cast<std::uint16_t*>(
      CRYPTO_malloc(ngroups * sizeof(std::uint16_t), source_path, __LINE__));
  if (list == nullptr) {
    err_raise(ERR_LIB_SSL, SSL_F_TLS1_SET_GROUPS, ERR_R_MALLOC_FAILURE, source_path);
    return 0;
  }
  // Group ids are at most 30: one bit each finds duplicates.
  std::uint32_t seen = 0;
  for (std::size_t i = 0; i < ngroups; ++i) {
    const std::uint16_t id = tls1_nid2group_id(groups[i]);
    // X25519, id 29, sets bit 29. The mask has room for ids up to 31, so a longer group table
    // needs a wider type.
    const std::uint32_t bit = id == 0 ? 0 : std::uint32_t{1} << id;
    if (id == 0 || (seen & bit) != 0) {
      CRYPTO_free(list, source_path, __LINE__);
      return 0;
    }
    seen |= bit;
    list[i] = id;
  }
  // Nothing can fail from here on, so the old list is released only now. The caller's pointer must
  // be null or own a CRYPTO_malloc block.
  CRYPTO_free(*pext, source_path, __LINE__);
  *pext = list;
  *pextlen = ngroups;
  return 1;
}

extern "C" int tls1_parse_group_name(const char* elem, int len, void* arg) {
  auto* acc = static_cast<tls_group_accumulator*>(arg);
  // A length of 19 is the longest accepted, leaving one byte of name for the terminator.
  if (elem == nullptr || len < 0 || len >= group_name_max) return 0;
  if (acc->nidcnt == TLS_GROUP_COUNT) return 0;
  char name[group_name_max];
  std::memcpy(name, elem, static_cast<std::size_t>(len));
  name[len] = '\0';
  int nid = EC_curve_nist2nid(name);
  if (nid == NID_undef) nid = OBJ_sn2nid(name);
  if (nid == NID_undef) nid = OBJ_ln2nid(name);
  if (nid == NID_undef) return 0;
  // Comparing NIDs rather than text also catches one curve given under two names.
  for (std::size_t i = 0; i < acc->nidcnt; ++i) {
    if (acc->nid_arr[i] == nid) return 0;
  }
  acc->nid_arr[acc->nidcnt++] = nid;
  return 1;
}

extern "C" int tls1_set_groups_list(std::uint16_t** pext, std::size_t* pextlen,
                                    const char* str) {
  tls_group_accumulator acc{};
  if (!CONF_parse_list(str, ':', 1, tls1_parse_group_name, &acc)) return 0;
  if (pext == nullptr) return 1;
  return tls1_set_groups(pext, pextlen, acc.nid_arr, acc.nidcnt);
}
