// What the DH and DSA key-encoding records share: both carry their
// parameters in the algorithm identifier as the DER of a SEQUENCE, and
// their public value as an INTEGER.
#pragma once

#include "crypto/err/err_raise.h"
#include "tolvane/asn1.h"
#include "tolvane/evp.h"

// The DER that encode(&der) writes, as a string; null on failure.
template <class Encode>
ASN1_STRING* ffc_der_string(Encode encode) {
  ASN1_STRING* str = ASN1_STRING_new();
  if (str == nullptr) return nullptr;
  unsigned char* der = nullptr;
  const int len = encode(&der);
  if (len <= 0) {
    ASN1_STRING_free(str);
    return nullptr;
  }
  ASN1_STRING_set0(str, der, len);
  return str;
}

// The failures of a public-key decoder: the family, the decoder's function
// code, its reasons for bad DER and for a number that does not convert, and
// its source path.
struct ffc_decode_errors {
  int lib;
  int func;
  int decode_error;
  int bn_decode_error;
  const char* path;
};

// Reads the public value (the DER of an INTEGER at p) into key->pub_key and
// hands the key to pkey as type. A null key (its parameters did not
// decode) is a decode error; on any failure the key is freed.
template <class Key>
int ffc_adopt_public_value(EVP_PKEY* pkey, int type, Key* key, void (*free_key)(Key*),
                           const unsigned char* p, int pklen, const ffc_decode_errors& errors) {
  ASN1_INTEGER* public_key = key != nullptr ? d2i_ASN1_INTEGER(nullptr, &p, pklen) : nullptr;
  if (public_key == nullptr) {
    err_raise_at(errors.lib, errors.func, errors.decode_error, errors.path, __LINE__);
  } else if ((key->pub_key = ASN1_INTEGER_to_BN(public_key, nullptr)) == nullptr) {
    err_raise_at(errors.lib, errors.func, errors.bn_decode_error, errors.path, __LINE__);
  } else {
    ASN1_INTEGER_free(public_key);
    if (EVP_PKEY_assign(pkey, type, key)) return 1;
    free_key(key);
    return 0;
  }
  ASN1_INTEGER_free(public_key);
  free_key(key);
  return 0;
}
