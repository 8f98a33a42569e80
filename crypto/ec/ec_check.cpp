// The full check of a group: a regular curve, a generator on it, and an
// order that sends the generator to infinity.
#include "crypto/ec/ec_local.h"

namespace {

constexpr const char* source_path = "crypto/ec/ec_check";

}  // namespace

extern "C" int EC_GROUP_check(const EC_GROUP* group, BN_CTX* ctx) {
  constexpr int func = EC_F_EC_GROUP_CHECK;
  if (group->method->flags & EC_FLAGS_CUSTOM_CURVE) return 1;
  ec_scratch scratch(ctx);
  if (!scratch) {
    ec_raise(func, ERR_R_MALLOC_FAILURE, source_path);
    return 0;
  }
  ctx = scratch.get();
  if (!EC_GROUP_check_discriminant(group, ctx)) {
    ec_raise(func, EC_R_DISCRIMINANT_IS_ZERO, source_path);
    return 0;
  }
  if (group->generator == nullptr) {
    ec_raise(func, EC_R_UNDEFINED_GENERATOR, source_path);
    return 0;
  }
  if (EC_POINT_is_on_curve(group, group->generator, ctx) <= 0) {
    ec_raise(func, EC_R_POINT_IS_NOT_ON_CURVE, source_path);
    return 0;
  }
  const BIGNUM* order = EC_GROUP_get0_order(group);
  if (order == nullptr) return 0;
  EC_POINT* point = EC_POINT_new(group);
  if (point == nullptr) return 0;
  int ok = 0;
  if (BN_is_zero(order)) {
    ec_raise(func, EC_R_UNDEFINED_ORDER, source_path);
  } else if (EC_POINT_mul(group, point, order, nullptr, nullptr, ctx)) {
    // The group's own order object takes the wNAF path.
    if (EC_POINT_is_at_infinity(group, point)) {
      ok = 1;
    } else {
      ec_raise(func, EC_R_INVALID_GROUP_ORDER, source_path);
    }
  }
  EC_POINT_free(point);
  return ok;
}
