// The RFC 7919 named groups: keys that share the constant primes, and the
// group a key's parameters are.
#include "crypto/dh/dh_groups.h"
#include "crypto/dh/dh_local.h"

namespace {

constexpr const char source_path[] = "crypto/dh/dh_rfc7919";

struct named_group {
  int nid;
  const BIGNUM* p;
  int length;
};

// The object table's identifiers of ffdhe2048 to ffdhe8192.
constexpr named_group named_groups[] = {
    {1126, &dh_ffdhe2048_p, 225}, {1127, &dh_ffdhe3072_p, 275}, {1128, &dh_ffdhe4096_p, 325},
    {1129, &dh_ffdhe6144_p, 375}, {1130, &dh_ffdhe8192_p, 400},
};

}  // namespace

extern "C" DH* DH_new_by_nid(int nid) {
  for (const named_group& group : named_groups) {
    if (group.nid != nid) continue;
    DH* dh = DH_new();
    if (dh == nullptr) return nullptr;
    // Shared, not copied: release leaves numbers of static data alone.
    dh->p = const_cast<BIGNUM*>(group.p);
    dh->g = const_cast<BIGNUM*>(&dh_generator_2);
    dh->length = group.length;
    return dh;
  }
  dh_raise(DH_F_DH_NEW_BY_NID, DH_R_INVALID_PARAMETER_NID, source_path);
  return nullptr;
}

extern "C" int DH_get_nid(const DH* dh) {
  if (dh->g == nullptr || dh->p == nullptr || !BN_is_word(dh->g, DH_GENERATOR_2)) return 0;
  for (const named_group& group : named_groups) {
    if (BN_cmp(dh->p, group.p) != 0) continue;
    if (dh->q == nullptr) return group.nid;
    BIGNUM* half = BN_dup(dh->p);
    int nid = 0;
    if (half != nullptr && BN_rshift1(half, half) && BN_cmp(dh->q, half) == 0) nid = group.nid;
    BN_free(half);
    return nid;
  }
  return 0;
}
