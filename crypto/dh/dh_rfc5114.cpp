// The RFC 5114 groups: keys holding their own copies of p, q and g.
#include "crypto/dh/dh_groups.h"
#include "crypto/dh/dh_local.h"

namespace {

// Builds a new DH key by duplicating a group's constant p, q and g, so the caller owns the result
// and can free or change it without touching the constants. If one copy fails, DH_free releases
// those already made and the result is null.
DH* group_key(const BIGNUM* p, const BIGNUM* q, const BIGNUM* g) {
  DH* dh = DH_new();
  if (dh == nullptr) return nullptr;
  dh->p = BN_dup(p);
  dh->q = BN_dup(q);
  dh->g = BN_dup(g);
  if (dh->p == nullptr || dh->q == nullptr || dh->g == nullptr) {
    DH_free(dh);
    return nullptr;
  }
  return dh;
}

}  // namespace

extern "C" DH* DH_get_1024_160(void) {
  return group_key(&dh_rfc5114_1024_160_p, &dh_rfc5114_1024_160_q, &dh_rfc5114_1024_160_g);
}

extern "C" DH* DH_get_2048_224(void) {
  return group_key(&dh_rfc5114_2048_224_p, &dh_rfc5114_2048_224_q, &dh_rfc5114_2048_224_g);
}

extern "C" DH* DH_get_2048_256(void) {
  return group_key(&dh_rfc5114_2048_256_p, &dh_rfc5114_2048_256_q, &dh_rfc5114_2048_256_g);
}
