// What the parts of the EC key-encoding record share.
#pragma once

#include "crypto/ec/ec_local.h"

// CMS key agreement with ECDH and the X9.63 derivation: direction 1 the
// recipient side, 0 the originator side (-2 for any other); 0 on failure.
int eckey_cms_envelope(void* recipient_info, long direction);

// The domain parameters of an algorithm identifier: the curve's OID for a
// named group, else the DER of the explicit parameters as a SEQUENCE.
bool eckey_param2type(int* pptype, void** ppval, const EC_KEY* ec);
// A new key with the group of an algorithm identifier's parameter, or
// null.
EC_KEY* eckey_type2param(int ptype, const void* pval);

// The SubjectPublicKeyInfo slots.
int eckey_pub_encode(X509_PUBKEY* pub, const EVP_PKEY* pkey);
int eckey_pub_decode(EVP_PKEY* pkey, X509_PUBKEY* pub);
// The PKCS#8 slots.
int eckey_priv_encode(PKCS8_PRIV_KEY_INFO* p8, const EVP_PKEY* pkey);
int eckey_priv_decode(EVP_PKEY* pkey, const PKCS8_PRIV_KEY_INFO* p8);

// The key printer behind the print slots and EC_KEY_print.
enum class ec_print_kind { private_key, public_key, parameters };
int do_EC_KEY_print(BIO* bp, const EC_KEY* ec, int off, ec_print_kind kind);
