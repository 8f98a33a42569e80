// The records of the X9.62 / SEC 1 structures, as the item engine fills
// them.
#pragma once

#include <cstdint>

#include "crypto/ec/ec_local.h"

// These records hold curve parameters and private keys in the shape of their ASN.1 structures,
// linked by pointers from a key down to the basis of its field. Three of them carry a union, and
// the field just before it tells which member is live.
struct X9_62_PENTANOMIAL {
  int32_t k1;
  int32_t k2;
  int32_t k3;
};

struct X9_62_CHARACTERISTIC_TWO {
  int32_t m;
  ASN1_OBJECT* type;
  union {
    char* ptr;
    ASN1_NULL* onBasis;
    ASN1_INTEGER* tpBasis;
    X9_62_PENTANOMIAL* ppBasis;
    ASN1_TYPE* other;
  } p;
};

struct X9_62_FIELDID {
  ASN1_OBJECT* fieldType;
  union {
    char* ptr;
    ASN1_INTEGER* prime;
    X9_62_CHARACTERISTIC_TWO* char_two;
    ASN1_TYPE* other;
  } p;
};

struct X9_62_CURVE {
  ASN1_OCTET_STRING* a;
  ASN1_OCTET_STRING* b;
  ASN1_BIT_STRING* seed;
};

struct ECPARAMETERS_st {
  int32_t version;
  X9_62_FIELDID* fieldID;
  X9_62_CURVE* curve;
  ASN1_OCTET_STRING* base;
  ASN1_INTEGER* order;
  // The standard makes the cofactor optional, so this can be null in a decoded record.
  ASN1_INTEGER* cofactor;
};

struct ecpk_parameters_st {
  int type;  // 0 named curve, 1 explicit parameters, 2 implicitly CA
  union {
    ASN1_OBJECT* named_curve;
    ECPARAMETERS* parameters;
    ASN1_NULL* implicitlyCA;
  } value;
};

struct EC_PRIVATEKEY {
  int32_t version;
  ASN1_OCTET_STRING* privateKey;
  ECPKPARAMETERS* parameters;
  ASN1_BIT_STRING* publicKey;
};
