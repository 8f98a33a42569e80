// The binary-field method's slots and its record.
#pragma once

#include "crypto/ec/ec_local.h"

// Declares the functions that make up the simple method for curves over binary fields and gathers
// them in one constant EC_METHOD record. Generic code reaches them through that record, as the
// ladder and the octet conversion do for field arithmetic. The record is filled by position, so
// its entries must stay in the order of EC_METHOD's fields, and a slot without an implementation
// holds nullptr. The order-size, key and ECDH slots take shared functions from outside this
// family.
int ec_GF2m_simple_group_init(EC_GROUP*);
void ec_GF2m_simple_group_finish(EC_GROUP*);
void ec_GF2m_simple_group_clear_finish(EC_GROUP*);
int ec_GF2m_simple_group_copy(EC_GROUP*, const EC_GROUP*);
int ec_GF2m_simple_group_set_curve(EC_GROUP*, const BIGNUM* p, const BIGNUM* a, const BIGNUM* b, BN_CTX*);
int ec_GF2m_simple_group_get_curve(const EC_GROUP*, BIGNUM* p, BIGNUM* a, BIGNUM* b, BN_CTX*);
int ec_GF2m_simple_group_get_degree(const EC_GROUP*);
int ec_GF2m_simple_group_check_discriminant(const EC_GROUP*, BN_CTX*);
int ec_GF2m_simple_point_init(EC_POINT*);
void ec_GF2m_simple_point_finish(EC_POINT*);
void ec_GF2m_simple_point_clear_finish(EC_POINT*);
int ec_GF2m_simple_point_copy(EC_POINT*, const EC_POINT*);
int ec_GF2m_simple_point_set_to_infinity(const EC_GROUP*, EC_POINT*);
int ec_GF2m_simple_point_set_affine_coordinates(const EC_GROUP*, EC_POINT*, const BIGNUM* x, const BIGNUM* y,
                                                BN_CTX*);
int ec_GF2m_simple_point_get_affine_coordinates(const EC_GROUP*, const EC_POINT*, BIGNUM* x, BIGNUM* y, BN_CTX*);
int ec_GF2m_simple_add(const EC_GROUP*, EC_POINT* r, const EC_POINT* a, const EC_POINT* b, BN_CTX*);
int ec_GF2m_simple_dbl(const EC_GROUP*, EC_POINT* r, const EC_POINT* a, BN_CTX*);
// Works in place, so a caller that must keep the original copies it first, as the ladder's last
// stage does with p.
int ec_GF2m_simple_invert(const EC_GROUP*, EC_POINT*, BN_CTX*);
int ec_GF2m_simple_is_at_infinity(const EC_GROUP*, const EC_POINT*);
int ec_GF2m_simple_is_on_curve(const EC_GROUP*, const EC_POINT*, BN_CTX*);
int ec_GF2m_simple_cmp(const EC_GROUP*, const EC_POINT* a, const EC_POINT* b, BN_CTX*);
int ec_GF2m_simple_make_affine(const EC_GROUP*, EC_POINT*, BN_CTX*);
int ec_GF2m_simple_points_make_affine(const EC_GROUP*, size_t num, EC_POINT* points[], BN_CTX*);
int ec_GF2m_simple_points_mul(const EC_GROUP*, EC_POINT* r, const BIGNUM* scalar, size_t num,
                              const EC_POINT* points[], const BIGNUM* scalars[], BN_CTX*);
// The result may be the same object as an operand in the field functions: the ladder squares s->Z
// into itself and multiplies into s->X while reading it, and decompression divides into its own
// divisor. An implementation that writes r before it has finished reading its inputs would break
// them.
int ec_GF2m_simple_field_mul(const EC_GROUP*, BIGNUM* r, const BIGNUM* a, const BIGNUM* b, BN_CTX*);
int ec_GF2m_simple_field_sqr(const EC_GROUP*, BIGNUM* r, const BIGNUM* a, BN_CTX*);
int ec_GF2m_simple_field_div(const EC_GROUP*, BIGNUM* r, const BIGNUM* a, const BIGNUM* b, BN_CTX*);
// The ladder calls this once, on x·Z1·Z2, after handling a zero Z1 or Z2 separately, since zero
// has no inverse.
int ec_GF2m_simple_field_inv(const EC_GROUP*, BIGNUM* r, const BIGNUM* a, BN_CTX*);
// Must run first, with p affine (Z_is_one set), or it returns 0. It leaves r = 2p and s = p, each
// under its own random Z.
int ec_GF2m_simple_ladder_pre(const EC_GROUP*, EC_POINT* r, EC_POINT* s, EC_POINT* p, BN_CTX*);
// Doubles r and puts the sum in s: after the first stage, r = 2p and s = p become 4p and 3p. The
// formula reads only the x of p and holds only while r and s differ by p. The field operations are
// chained and stop at the first failure, so after a 0 return r and s are partly updated and
// unusable.
int ec_GF2m_simple_ladder_step(const EC_GROUP*, EC_POINT* r, EC_POINT* s, EC_POINT* p, BN_CTX*);
// Turns r = kP into affine form, using s = (k+1)P and both coordinates of P to recover y. A zero Z
// in r means the result is infinity; a zero Z in s means (k+1)P is infinity, so the result is -P.
int ec_GF2m_simple_ladder_post(const EC_GROUP*, EC_POINT* r, EC_POINT* s, EC_POINT* p, BN_CTX*);

// The point encoders are called by the conversion front for every group of
// this field type (the record's encoding slots stay empty).
inline constexpr EC_METHOD ec_GF2m_simple_record = {
    EC_FLAGS_DEFAULT_OCT,
    NID_X9_62_characteristic_two_field,
    ec_GF2m_simple_group_init,
    ec_GF2m_simple_group_finish,
    ec_GF2m_simple_group_clear_finish,
    ec_GF2m_simple_group_copy,
    ec_GF2m_simple_group_set_curve,
    ec_GF2m_simple_group_get_curve,
    ec_GF2m_simple_group_get_degree,
    ec_group_simple_order_bits,
    ec_GF2m_simple_group_check_discriminant,
    ec_GF2m_simple_point_init,
    ec_GF2m_simple_point_finish,
    ec_GF2m_simple_point_clear_finish,
    ec_GF2m_simple_point_copy,
    ec_GF2m_simple_point_set_to_infinity,
    nullptr,
    nullptr,
    ec_GF2m_simple_point_set_affine_coordinates,
    ec_GF2m_simple_point_get_affine_coordinates,
    nullptr,
    nullptr,
    nullptr,
    ec_GF2m_simple_add,
    ec_GF2m_simple_dbl,
    ec_GF2m_simple_invert,
    ec_GF2m_simple_is_at_infinity,
    ec_GF2m_simple_is_on_curve,
    ec_GF2m_simple_cmp,
    ec_GF2m_simple_make_affine,
    ec_GF2m_simple_points_make_affine,
    ec_GF2m_simple_points_mul,
    nullptr,
    nullptr,
    ec_GF2m_simple_field_mul,
    ec_GF2m_simple_field_sqr,
    ec_GF2m_simple_field_div,
    ec_GF2m_simple_field_inv,
    nullptr,
    nullptr,
    nullptr,
    ec_key_simple_priv2oct,
    ec_key_simple_oct2priv,
    nullptr,
    ec_key_simple_keygen,
    ec_key_simple_check_key,
    ec_key_simple_keygenpub,
    nullptr,
    nullptr,
    ecdh_simple_compute_key,
    nullptr,
    nullptr,
    ec_GF2m_simple_ladder_pre,
    ec_GF2m_simple_ladder_step,
    ec_GF2m_simple_ladder_post,
};
