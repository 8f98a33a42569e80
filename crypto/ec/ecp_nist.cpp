// The prime-field method with the fixed reduction of one of the five NIST
// primes: plain residues, products reduced by word additions.
#include "crypto/ec/ecp_simple_record.h"

namespace {

// Multiplies and squares modulo the NIST primes on plain residues, using a reduction routine
// written for the one prime. Setting the curve looks p up in a table and stores the matching
// routine in the group; each product is then formed at full length and passed through it. The rest
// of the method comes from the simple record. A curve must be set, or copied from a group that has
// one, before the field operations succeed.
constexpr const char* source_path = "crypto/ec/ecp_nist";

int ec_GFp_nist_group_copy(EC_GROUP* dest, const EC_GROUP* src);
int ec_GFp_nist_group_set_curve(EC_GROUP* group, const BIGNUM* p, const BIGNUM* a,
                                const BIGNUM* b, BN_CTX* ctx);
int ec_GFp_nist_field_mul(const EC_GROUP* group, BIGNUM* r, const BIGNUM* a, const BIGNUM* b,
                          BN_CTX* ctx);
int ec_GFp_nist_field_sqr(const EC_GROUP* group, BIGNUM* r, const BIGNUM* a, BN_CTX* ctx);

// Only the slots that touch the reduction pointer are replaced; all others keep the simple
// record's functions.
constexpr EC_METHOD nist_method = [] {
  EC_METHOD m = ec_GFp_simple_record;
  m.group_copy = ec_GFp_nist_group_copy;
  m.group_set_curve = ec_GFp_nist_group_set_curve;
  m.field_mul = ec_GFp_nist_field_mul;
  m.field_sqr = ec_GFp_nist_field_sqr;
  return m;
}();

// Pairs a prime with its reduction. The prime is held as a getter because the table is a
// compile-time constant and the number is obtained through a call.
struct prime_reduction {
  const BIGNUM* (*prime)();
  int (*reduce)(BIGNUM*, const BIGNUM*, const BIGNUM*, BN_CTX*);
};

constexpr prime_reduction nist_primes[] = {
    {BN_get0_nist_prime_192, BN_nist_mod_192}, {BN_get0_nist_prime_224, BN_nist_mod_224},
    {BN_get0_nist_prime_256, BN_nist_mod_256}, {BN_get0_nist_prime_384, BN_nist_mod_384},
    {BN_get0_nist_prime_521, BN_nist_mod_521},
};

// The reduction is a plain function pointer, so both groups can share it and nothing has to be
// freed.
int ec_GFp_nist_group_copy(EC_GROUP* dest, const EC_GROUP* src) {
  dest->field_reduce = src->field_reduce;
  return ec_GFp_simple_group_copy(dest, src);
}

int ec_GFp_nist_group_set_curve(EC_GROUP* group, const BIGNUM* p, const BIGNUM* a,
                                const BIGNUM* b, BN_CTX* ctx) {
  ec_scratch scratch(ctx);
  if (!scratch) return 0;
  for (const auto& candidate : nist_primes) {
    // The comparison is by magnitude and ignores the sign of p. A p that matches no entry leaves
    // the group untouched.
    if (BN_ucmp(candidate.prime(), p) == 0) {
      // Stored before the simple set_curve, so that a product computed from there already finds
      // its reduction.
      group->field_reduce = candidate.reduce;
      return ec_GFp_simple_group_set_curve(group, p, a, b, scratch.get());
    }
  }
  ec_raise(EC_F_EC_GFP_NIST_GROUP_SET_CURVE, EC_R_NOT_A_NIST_PRIME, source_path);
  return 0;
}

int ec_GFp_nist_field_mul(const EC_GROUP* group, BIGNUM* r, const BIGNUM* a, const BIGNUM* b,
                          BN_CTX* ctx) {
  if (group == nullptr || r == nullptr || a == nullptr || b == nullptr) {
    ec_raise(EC_F_EC_GFP_NIST_FIELD_MUL, ERR_R_PASSED_NULL_PARAMETER, source_path);
    return 0;
  }
  // Without a stored curve there is no reduction.
  if (group->field_reduce == nullptr) {
    ec_raise(EC_F_EC_GFP_NIST_FIELD_MUL, EC_R_NOT_INITIALIZED, source_path);
    return 0;
  }
  ec_scratch scratch(ctx);
  // The product has up to twice the length of p, for example 384 bits for the 192-bit prime. It is
  // written to r and then reduced in place, so r is a field element only after both calls succeed.
  return scratch && BN_mul(r, a, b, scratch.get()) &&
         ec_call(group->field_reduce, r, r, group->field, scratch.get());
}

int ec_GFp_nist_field_sqr(const EC_GROUP* group, BIGNUM* r, const BIGNUM* a, BN_CTX* ctx) {
  if (group == nullptr || r == nullptr || a == nullptr) {
    ec_raise(EC_F_EC_GFP_NIST_FIELD_SQR, EC_R_PASSED_NULL_PARAMETER, source_path);
    return 0;
  }
  // The routine is known only once a curve is stored, so squaring needs the same guard as
  // multiplication.
  if (group->field_reduce == nullptr) {
    ec_raise(EC_F_EC_GFP_NIST_FIELD_SQR, EC_R_NOT_INITIALIZED, source_path);
    return 0;
  }
  ec_scratch scratch(ctx);
  return scratch && BN_sqr(r, a, scratch.get()) &&
         ec_call(group->field_reduce, r, r, group->field, scratch.get());
}

}  // namespace

extern "C" const EC_METHOD* EC_GFp_nist_method(void) { return &nist_method; }
